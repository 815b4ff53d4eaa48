#pragma once
// The one formatting helper for numbers written as text (screen and files).
#include <cstdint>
#include <string>

namespace kaze {

// Decimal integer, no leading spaces or zeros, minus sign when negative.
std::string FormatInteger(std::int64_t value);

// The same, right-aligned with blanks in a field of `width` characters (wider
// when the number needs more).
std::string FormatInteger(std::int64_t value, int width);

// A number of at least `digits` digits, filled with leading zeros (7 in two
// digits gives 07); a minus sign goes in front of the digits.
std::string FormatDigits(std::int64_t value, int digits);

// Fixed point with `decimals` decimals, right-aligned in a field of `width`
// characters (wider when the number needs more).
std::string FormatFixed(double value, int width, int decimals);

// A zoom or perspective as the menus show it: two decimals right-aligned in 5
// characters, cut to its first 5 (9.9694... is " 9.97", 123.456 is "123.4").
std::string FormatShortReal(double value);

}  // namespace kaze
