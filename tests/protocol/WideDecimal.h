#pragma once
// The decimal digits of a 128-bit whole number, worked out without the code
// under test, for comparing big counts against.
#include <string>

namespace kaze::testing {

inline std::string Decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace kaze::testing
