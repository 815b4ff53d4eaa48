#include "platform/CellText.h"

#include "platform/NumberRead.h"

namespace kaze {

namespace {

// A number as the data files write one ("-5", "+1.5e3"): never a formula.
bool IsPlainNumber(std::string_view text) { return ParseReal(text).has_value(); }

bool IsFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// Apostrophes, then one of the four.
bool StartsAsFormula(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && IsFormulaStart(text[first]);
}

}  // namespace

std::string NeutralisedCell(std::string_view text) {
  if (!StartsAsFormula(text) || IsPlainNumber(text)) return std::string(text);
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
