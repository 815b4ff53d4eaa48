/*
 * Reads decimal numbers in two ways. ParseInteger and ParseReal check the form of the whole token
 * themselves and leave only the conversion to from_chars; a bad form gives nullopt. ReadInteger16
 * and ReadReal skip leading blanks, call these parsers and turn nullopt into 0.
 */
#include "platform/NumberRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kaze {

namespace {

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars takes no '+': it is dropped here, so "+5" reads like "5" (and
// "+-5" stays no number).
std::string_view WithoutPlus(std::string_view text) {
  if (!text.starts_with('+')) return text;
  text.remove_prefix(1);
  // A lone "+" fails the checks of both parsers, whereas the remaining "-5" would have been read
  // as a number.
  return text.starts_with('-') ? std::string_view("+") : text;
}

// from_chars would also take "inf", "nan" and hexadecimal forms: only plain
// decimal text counts as a number.
bool IsPlainReal(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." does
  // not.
  std::size_t digits = 0;
  while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent_start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    // "1e" and "1e+" are refused here; from_chars would read the 1 and leave the rest.
    if (at == exponent_start) return false;
  }
  return at == text.size();
}

}  // namespace

std::optional<std::int64_t> ParseInteger(std::string_view token) {
  const std::string_view number = WithoutPlus(token);
  const bool negative = number.starts_with('-');
  const std::string_view digits = negative ? number.substr(1) : number;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Overflow is the only error left once the digits are checked. from_chars then leaves value
  // untouched, so without this branch the result would be 0.
  if (error == std::errc::result_out_of_range) {
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return value;
}

std::optional<double> ParseReal(std::string_view token) {
  const std::string_view number = WithoutPlus(token);
  if (!IsPlainReal(number)) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::int16_t ReadInteger16(std::string_view text) {
  const std::int64_t value = ParseInteger(WithoutLeadingBlanks(text)).value_or(0);
  // Clamped while still 64 bits wide: 40000 becomes 32767, where a bare cast would wrap it to
  // -25536. Trailing blanks are not skipped, so "5 " reads as 0.
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

double ReadReal(std::string_view text) { return ParseReal(WithoutLeadingBlanks(text)).value_or(0.0); }

}  // namespace kaze
