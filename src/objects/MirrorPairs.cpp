/*
 * Turns the text of a mirror-pair declaration into a list of pairs and back, and checks such a
 * list against an object base. Reading a file ends in the text parser, which works line by line
 * and gives up at the first fault, so a caller gets either the whole list or one error. Parsing
 * knows nothing of the base: whether the named objects exist is a separate check, which uses the
 * line number kept in each pair for its message.
 */
#include "objects/MirrorPairs.h"

#include <algorithm>
#include <map>
#include <string>

#include "objects/ObjectModel.h"
#include "platform/AtomicWrite.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"
#include "platform/PrintableText.h"

namespace kaze {

namespace {

constexpr std::size_t kFileNameLength = 8;
constexpr std::string_view kBlanks = " \t";

Error LineError(std::string_view file, std::size_t line, std::string reason) {
  return Error{std::string(file), line, std::move(reason), 0, 0};
}

// The blank-separated words of a line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = line.find_first_not_of(kBlanks);
  while (at != std::string_view::npos) {
    // The last word has no blank after it, so the search gives npos and the line's size stands in;
    // the next search then starts at the end and stops the loop.
    const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    words.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(kBlanks, end);
  }
  return words;
}

std::string Shown(std::string_view name) { return "\"" + Printable(name) + "\""; }

// The name as the declaration writes it: without its padding.
std::string Trimmed(const ShortName& name) {
  const std::string& s = name.str();
  // For a name of blanks only, npos + 1 wraps to 0 and the result is empty.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace

std::string MirrorFileName(std::string_view base_name) {
  return std::string(base_name.substr(0, kFileNameLength)) + ".MIR";
}

Expected<std::vector<MirrorPair>, Error> ParseMirrorPairs(std::string_view text, std::string_view file) {
  std::vector<MirrorPair> pairs;
  std::map<std::string, std::size_t> declared;  // each object's line
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without LF has end == size, and end + 1 would remove more than is left.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words.front().starts_with('#')) continue;
    if (words.size() != 2)
      return Unexpected(LineError(file, number, "a pair is two object names, FIGURE MIRROR, not " +
                                                    std::to_string(words.size())));
    for (std::string_view name : words) {
      // Checked before padding, which cuts to 5 characters: a longer name would otherwise pass for
      // another object.
      if (name.size() > ShortName::kMaxLength)
        return Unexpected(LineError(file, number, Shown(name) + " is longer than an object name (5 characters)"));
      // emplace leaves an existing entry alone, so at->second is the line of the first use. This
      // also refuses an object paired with itself.
      const auto [at, added] = declared.emplace(std::string(name), number);
      if (!added)
        return Unexpected(LineError(file, number, Shown(name) + " is already in the pair of line " +
                                                      std::to_string(at->second)));
    }
    pairs.push_back({PaddedName(words[0]), PaddedName(words[1]), number});
  }
  return pairs;
}

Expected<std::vector<MirrorPair>, Error> ReadMirrorPairs(std::string_view file) {
  const auto bytes = files::ReadWhole(file);
  if (!bytes) return Unexpected(bytes.error());
  const auto found = files::FindIgnoringCase(file);
  const std::string shown = found ? found->string() : std::string(file);
  return ParseMirrorPairs(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), shown);
}

std::string FormatMirrorPairs(const std::vector<MirrorPair>& pairs, const std::vector<std::string>& comments) {
  std::string text;
  for (const std::string& comment : comments) text += "# " + comment + "\r\n";
  for (const MirrorPair& pair : pairs) text += Trimmed(pair.figure) + " " + Trimmed(pair.mirror) + "\r\n";
  return text;
}

Expected<void, Error> CheckMirrorPairs(const std::vector<MirrorPair>& pairs, const ObjectBase& base,
                                       std::string_view file) {
  for (const MirrorPair& pair : pairs) {
    for (const ShortName& name : {pair.figure, pair.mirror}) {
      // PositionOf gives Count() for an unknown name. It compares exactly, so the names must still
      // have their padding here.
      if (base.PositionOf(name) >= base.Count())
        return Unexpected(LineError(file, pair.line, Shown(Trimmed(name)) + " is no object of the base"));
    }
  }
  return {};
}

}  // namespace kaze
