/*
 * Keeps each declared pair as two entries of a sorted map, one under either name, so a question
 * about either object is one lookup. Parsing fills such a table from one text and Merge joins two
 * tables. The reading functions differ in which files they choose, and each file goes through
 * ReadMirrorPairsFile to the parser. Every entry carries the file and line that declared it, which
 * lets a conflict name both places. Errors are returned as values, and the first one ends the
 * reading.
 */
#include "protocol/MirrorPairs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "objects/ObjectFile.h"
#include "platform/BoundedString.h"
#include "platform/ByteText.h"
#include "platform/DirectoryListing.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"

namespace kaze {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  // A text of blanks alone must leave here, since substr from npos would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The words of a line, split at runs of blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  // Trimming anew each round ends the loop at trailing blanks, so no word is ever empty;
  // ParseMirrorPairs counts on that when it looks at a word's first character.
  while (!(line = Trimmed(line)).empty()) {
    // The last word has no blank after it: npos becomes the line's length, which remove_prefix can
    // take.
    const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return words;
}

std::string Place(const std::string& file, std::size_t line) {
  const std::string number = "line " + FormatInteger(static_cast<std::int64_t>(line));
  return file.empty() ? number : file + " " + number;
}

}  // namespace

std::string FormatMirrorPairs(const std::vector<NamedMirrorPair>& pairs, const std::vector<std::string>& comments) {
  std::string text;
  for (const std::string& comment : comments) text += "# " + comment + "\r\n";
  for (const NamedMirrorPair& pair : pairs) text += pair.figure + " " + pair.mirror + "\r\n";
  return text;
}

std::string MirrorPairsFileName(std::string_view object_base) {
  std::string name = ObjectFileName(object_base);
  // Counts on ObjectFileName ending the name in a three-letter extension.
  name.replace(name.size() - 3, 3, "MIR");
  return name;
}

bool MirrorPairs::AreMirrors(std::string_view a, std::string_view b) const {
  const auto partner = MirrorOf(a);
  return partner && *partner == b;
}

// The view points into the map's own entry. Merge leaves it valid, as adding to a std::map moves
// no entries.
std::optional<std::string_view> MirrorPairs::MirrorOf(std::string_view name) const {
  const auto found = partners_.find(name);
  if (found == partners_.end()) return std::nullopt;
  return std::string_view(found->second.name);
}

Expected<void, Error> MirrorPairs::Merge(const MirrorPairs& other) {
  // All names are checked before the first is added, so a refused merge leaves this table as it
  // was. With A-B here and B-C in `other`, C is unknown and passes, but B is found paired with A
  // and is refused.
  for (const auto& [name, partner] : other.partners_) {
    const auto known = partners_.find(name);
    if (known == partners_.end() || known->second.name == partner.name) continue;
    return Unexpected(Error{partner.file, partner.line,
                            name + " is paired with " + partner.name + " here and with " + known->second.name + " in " +
                                Place(known->second.file, known->second.line)});
  }
  // A name already known keeps its entry, and with it the place of its first declaration.
  for (const auto& [name, partner] : other.partners_) partners_.emplace(name, partner);
  return {};
}

Expected<MirrorPairs, Error> ParseMirrorPairs(std::string_view text, std::string file) {
  MirrorPairs pairs;
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view content = text.substr(0, end);
    // A last line without a line end has `end` at the text's size, so one more would be past it.
    text.remove_prefix(std::min(end + 1, text.size()));
    // CR is not among the blanks and would otherwise stay on the second name.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::vector<std::string_view> words = Words(content);
    if (words.empty() || words.front().front() == '#') continue;
    const auto fault = [&](std::string reason) { return Unexpected(Error{file, line, std::move(reason)}); };
    if (words.size() != 2)
      return fault("not a mirror pair: a line holds two object names, the figure's and its mirror's (FIGURE MIRROR)");
    for (const std::string_view name : words) {
      if (name.size() > ShortName::kMaxLength)
        return fault(std::string(name) + " is longer than an object name (at most " +
                     FormatInteger(static_cast<std::int64_t>(ShortName::kMaxLength)) + " characters)");
      // Names entered as mirrors are found too, so "A B" followed by "B A" is refused within one
      // file, while Merge accepts a pair repeated across files.
      if (const auto known = pairs.partners_.find(name); known != pairs.partners_.end())
        return fault(std::string(name) + " is paired twice: with " + known->second.name + " in " +
                     Place(known->second.file, known->second.line));
    }
    // Equal names would make one map entry instead of two, and size() halves the number of
    // entries.
    if (words[0] == words[1]) return fault(std::string(words[0]) + " is paired with itself");
    pairs.partners_.emplace(std::string(words[0]), MirrorPairs::Partner{std::string(words[1]), file, line});
    pairs.partners_.emplace(std::string(words[1]), MirrorPairs::Partner{std::string(words[0]), file, line});
  }
  return pairs;
}

Expected<MirrorPairs, Error> ReadMirrorPairsFile(std::string_view file) {
  const auto bytes = files::ReadWhole(file);
  if (!bytes) return Unexpected(bytes.error());
  return ParseMirrorPairs(AsText(*bytes), std::string(file));
}

Expected<MirrorPairs, Error> ReadMirrorPairsOf(std::string_view object_base) {
  auto pairs = ReadMirrorPairsFile(MirrorPairsFileName(object_base));
  // Only a missing file means no pairs; any other failure reaches the caller.
  if (!pairs && pairs.error().Missing()) return MirrorPairs{};
  return pairs;
}

Expected<MirrorPairs, Error> ReadMirrorPairsOfFolder() {
  MirrorPairs all;
  const auto names = files::ListMatching("*.mir");
  if (!names) return all;
  for (const std::string& name : *names) {
    const auto pairs = ReadMirrorPairsFile(name);
    if (!pairs) return Unexpected(pairs.error());
    // Files join one by one, so a conflict is reported at the later file of the listing, with the
    // earlier one as the other place.
    if (auto merged = all.Merge(*pairs); !merged) return Unexpected(merged.error());
  }
  return all;
}

}  // namespace kaze
