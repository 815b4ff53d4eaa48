#include "platform/CellText.h"

namespace kaze {

namespace {

bool IsFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], at least one digit before the exponent.
bool IsNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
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
    const std::size_t exponent = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == exponent) return false;
  }
  return at == text.size();
}

// Apostrophes, then one of the four.
bool StartsAsFormula(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && IsFormulaStart(text[first]);
}

}  // namespace

std::string NeutralisedCell(std::string_view text) {
  if (!StartsAsFormula(text) || IsNumber(text)) return std::string(text);
  return "'" + std::string(text);
}

std::string_view OriginalCell(std::string_view cell) {
  if (cell.size() > 1 && cell[0] == '\'' && StartsAsFormula(cell)) return cell.substr(1);
  return cell;
}

std::string TsvCell(std::string_view text) {
  std::string cell = NeutralisedCell(text);
  for (char& c : cell)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return cell;
}

}  // namespace kaze
