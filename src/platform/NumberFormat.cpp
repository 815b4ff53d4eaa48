/*
 * Writes integers, fixed-point reals and byte counts as text. The integer forms pad what
 * FormatInteger returns, the real forms go through snprintf in FormatFixed, and FormatByteCount
 * uses both. A width is a minimum, so a longer number is not cut, except by FormatShortReal.
 */
#include "platform/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace kaze {

std::string FormatInteger(std::int64_t value) { return std::to_string(value); }

std::string FormatInteger(std::int64_t value, int width) {
  std::string text = FormatInteger(value);
  // Compared as signed numbers, so a zero or negative width adds nothing.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string FormatDigits(std::int64_t value, int digits) {
  const bool negative = value < 0;
  std::string text = FormatInteger(value);
  // The sign is cut from the text, not the value negated, because the smallest int64 has no
  // positive counterpart.
  if (negative) text.erase(0, 1);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return negative ? "-" + text : text;
}

std::string FormatFixed(double value, int width, int decimals) {
  char buffer[512];
  int length = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  if (length < 0) return {};
  // snprintf returns the length without the terminating zero, so a length equal to the buffer size
  // is already cut.
  if (static_cast<std::size_t>(length) >= sizeof buffer) {
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%*.*f", width, decimals, value);
    big.resize(static_cast<std::size_t>(length));
    return big;
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string FormatShortReal(double value) { return FormatFixed(value, 5, 2).substr(0, 5); }

std::string FormatByteCount(std::int64_t bytes, std::size_t max_length) {
  std::string exact = FormatInteger(bytes);
  if (exact.size() <= max_length || bytes < 0) return exact;
  constexpr std::string_view kUnits = "kMGTPE";
  double scaled = static_cast<double>(bytes);
  for (const char unit : kUnits) {
    scaled /= 1000.0;
    // Rounded first, so that 99.96 shows as 100 and 999.6 moves to the next unit.
    if (std::round(scaled * 10.0) < 1000.0) return FormatFixed(scaled, 0, 1) + unit;
    // 999600 is 999.6 in k, which rounds to 1000 and fails both tests; the next pass makes it
    // "1.0M".
    if (std::round(scaled) < 1000.0) return FormatInteger(std::llround(scaled)) + unit;
  }
  return exact;  // not reached: the largest 64-bit count is 9.2E
}

}  // namespace kaze
