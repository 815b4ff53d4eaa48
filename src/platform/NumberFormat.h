#pragma once
// The one formatting helper for numbers written as text (screen and files).
#include <cstddef>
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

// A count of bytes in at most `max_length` characters: in bytes when that
// fits (and always when negative, the mark of an unknown size), otherwise in
// units of 1000 (k, M, G, T, P, E), one decimal below 100: 21716254720 is
// "21.7G", 829001564160 "829G". The scaled form takes at most 5 characters.
std::string FormatByteCount(std::int64_t bytes, std::size_t max_length);

}  // namespace kaze
