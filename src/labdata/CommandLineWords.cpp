/*
 * Finds the commands a misspelt word may have meant, and words the refusal of an unknown command
 * or an unusable number. UnknownCommandMessage builds its question from NearestCommands, which
 * goes by edit distance and turns to hyphenated parts only when no command is close enough.
 * NumberProblem parses the text, checks it against the range and ends a range message with
 * RangeWords, so help and errors describe a range alike.
 */
#include "labdata/CommandLineWords.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "labdata/CommandNames.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"

namespace kaze::labdata {

namespace {

// Edits from one word to the other: letters added, dropped, changed, and two
// neighbours swapped (optimal string alignment).
std::size_t Edits(std::string_view a, std::string_view b) {
  // d[i][j] is the fewest edits from the first i letters of a to the first j of b; row 0 and
  // column 0 are plain additions and drops.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // A swap of neighbours counts once: "chekc" reaches "check" as d[3][3] + 1 = 1, where two
      // changes would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Whether `typed` begins the command or is one of its hyphenated parts.
bool PartOf(std::string_view typed, std::string_view command) {
  // starts_with is true for an empty word, which would then match each command.
  if (typed.empty()) return false;
  if (command.starts_with(typed)) return true;
  // "export-bids" gives "export" (0 to 6), then "bids" (7 to the end, 11); from becomes 12 and the
  // loop ends.
  for (std::size_t from = 0; from <= command.size();) {
    const std::size_t hyphen = std::min(command.find('-', from), command.size());
    if (command.substr(from, hyphen - from) == typed) return true;
    from = hyphen + 1;
  }
  return false;
}

// "a", "a or b", "a, b or c".
std::string OneOf(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

std::string Number(double value) {
  // Below 1e15 a whole double converts to int64 without loss.
  if (value == std::floor(value) && std::abs(value) < 1e15) return FormatInteger(static_cast<std::int64_t>(value));
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

}  // namespace

std::vector<std::string> NearestCommands(std::string_view typed, const std::vector<std::string>& commands) {
  constexpr std::size_t kMostEdits = 2;
  // Starting one above the limit, nearest stays 3 when nothing is near, which selects PartOf
  // below.
  std::size_t nearest = kMostEdits + 1;
  for (const std::string& command : commands) nearest = std::min(nearest, Edits(typed, command));
  std::vector<std::string> found;
  for (const std::string& command : commands) {
    const bool near = nearest <= kMostEdits ? Edits(typed, command) == nearest : PartOf(typed, command);
    if (near) found.push_back(command);
  }
  return found;
}

std::string UnknownCommandMessage(std::string_view typed, const std::vector<std::string>& commands) {
  const std::string start = std::string(kProgramName) + ": unknown command " + std::string(typed) + "; ";
  const std::vector<std::string> near = NearestCommands(typed, commands);
  if (!near.empty()) return start + "did you mean " + OneOf(near) + "?";
  std::string listed;
  for (const std::string& command : commands) listed += (listed.empty() ? "" : ", ") + command;
  return start + "the commands: " + listed + " (" + std::string(kProgramName) + " --help)";
}

std::optional<std::string> NumberProblem(std::string_view text, const NumberRange& range) {
  const std::optional<double> value = ParseReal(text);
  if (!value) return "\"" + std::string(text) + "\" is not a number";
  const bool whole = ParseInteger(text).has_value();
  // With MoreThan(0), "0" equals low and low is not allowed, so it is refused; high itself is
  // accepted.
  const bool below = *value < range.low || (*value == range.low && !range.low_allowed);
  if ((range.whole && !whole) || below || (range.high && *value > *range.high))
    return std::string(text) + " is not " + (range.whole ? "a whole number " : "") + (range.high ? "from " : "") +
           RangeWords(range);
  return std::nullopt;
}

std::string RangeWords(const NumberRange& range) {
  // The header's builders pair a high bound only with an allowed low one, so "to" includes both
  // ends.
  if (range.high) return Number(range.low) + " to " + Number(*range.high);
  return range.low_allowed ? Number(range.low) + " or more" : "more than " + Number(range.low);
}

}  // namespace kaze::labdata
