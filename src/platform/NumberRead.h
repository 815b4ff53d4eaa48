#pragma once
// The one reader of numbers typed by the user or written by hand in a
// description file: leading blanks are skipped; a text that is not entirely a
// decimal number (an empty text included) reads as 0.
#include <cstdint>
#include <string_view>

namespace kaze {

// A whole decimal number ([+|-]digits). Outside -32768..32767 it is brought to
// the nearest end of that range.
std::int16_t ReadInteger16(std::string_view text);

// A decimal real ([sign] digits [. digits] [exponent], or . digits). A value
// too large for a double reads as 0, like any other text that is no number.
double ReadReal(std::string_view text);

}  // namespace kaze
