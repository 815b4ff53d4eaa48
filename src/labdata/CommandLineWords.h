#pragma once
// What kaze-data says of a command line it cannot use, in plain words: the
// nearest command to a misspelt one, and why a number option's value is not
// taken (a word that is no number, or a number out of its range).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaze::labdata {

// The commands `typed` may have meant: those one or two edits (a letter
// added, dropped, changed, or two swapped) from it, the nearest only; else
// those it begins or is one hyphenated part of ("bids": export-bids). In the
// order of `commands`.
std::vector<std::string> NearestCommands(std::string_view typed, const std::vector<std::string>& commands);

// "unknown command X; did you mean A?" (or "A or B?"), or when nothing is
// near, the commands there are.
std::string UnknownCommandMessage(std::string_view typed, const std::vector<std::string>& commands);

// The values a number option takes: from `low` (itself allowed or not) up to
// `high` when there is one; whole numbers only or any decimal number.
struct NumberRange {
  double low = 0;
  bool low_allowed = true;
  std::optional<double> high;
  bool whole = false;
};

inline NumberRange AtLeast(double low) { return NumberRange{low, true, std::nullopt, false}; }
inline NumberRange MoreThan(double low) { return NumberRange{low, false, std::nullopt, false}; }
inline NumberRange Between(double low, double high) { return NumberRange{low, true, high, false}; }
inline NumberRange WholeBetween(int low, int high) {
  return NumberRange{static_cast<double>(low), true, static_cast<double>(high), true};
}

// Why `text` is not a value of the range ("\"abc\" is not a number",
// "-1 is not more than 0", "17 is not from 1 to 16"), or nothing.
std::optional<std::string> NumberProblem(std::string_view text, const NumberRange& range);

// The range in words for the help ("1 to 16", "more than 0", "0 or more").
std::string RangeWords(const NumberRange& range);

}  // namespace kaze::labdata
