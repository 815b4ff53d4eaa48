#pragma once
// The one reader of numbers typed by the user or written by hand in a
// description file: leading blanks are skipped; a text that is not entirely a
// decimal number (an empty text included) reads as 0.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kaze {

// A whole decimal number ([+|-]digits). Outside -32768..32767 it is brought to
// the nearest end of that range.
std::int16_t ReadInteger16(std::string_view text);

// A decimal real ([sign] digits [. digits] [exponent], or . digits). A value
// too large for a double reads as 0, like any other text that is no number.
double ReadReal(std::string_view text);

// The same forms, strict, for a number token of a data file, where a text that
// is no number is an error rather than 0: nullopt when the token (no blanks
// around it) is not one. A whole number beyond the range of int64 is brought
// to the nearest end of that range, so that the caller's range check sees it.
std::optional<std::int64_t> ParseInteger(std::string_view token);
std::optional<double> ParseReal(std::string_view token);

}  // namespace kaze
