/*
 * Copies printable ASCII unchanged, the backslash included, and writes any other byte as two
 * uppercase hex digits: a line feed becomes \x0A.
 */
#include "platform/PrintableText.h"

namespace kaze {

std::string Printable(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  return shown;
}

}  // namespace kaze
