#pragma once
// The mirror pairs of an object base, declared in NAME.MIR beside NAME.STR:
// which object is the mirror image of which. Two different objects are a
// mirror pair only when declared so; any other two are simply different.
//
// The file is text, one pair a line: the figure's name and its mirror's, as
// the .STR names them, separated by blanks ("ob101 ob105"). Blanks around the
// names do not count; a line whose first character other than a blank is "#"
// is a comment; blank lines are allowed. A line of anything but two names, a
// name longer than an object name, a name paired with itself or a name paired
// twice is refused with the file and line.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// "MROT" -> "MROT.MIR", the spelling the program writes (reading ignores case).
std::string MirrorPairsFileName(std::string_view object_base);

class MirrorPairs {
 public:
  // Whether a and b are declared mirror images of each other (in either order).
  bool AreMirrors(std::string_view a, std::string_view b) const;
  // The declared mirror of `name`, if any.
  std::optional<std::string_view> MirrorOf(std::string_view name) const;
  // The number of pairs.
  std::size_t size() const { return partners_.size() / 2; }
  bool empty() const { return partners_.empty(); }

  // Adds the pairs of `other`. A pair declared in both is one pair; a name
  // paired differently in the two is an error naming both places.
  Expected<void, Error> Merge(const MirrorPairs& other);

  friend Expected<MirrorPairs, Error> ParseMirrorPairs(std::string_view text, std::string file);

 private:
  struct Partner {
    std::string name;
    std::string file;
    std::size_t line = 0;
  };
  // Both directions of each pair.
  std::map<std::string, Partner, std::less<>> partners_;
};

// One declared pair, the names as the .STR spells them without padding.
struct NamedMirrorPair {
  std::string figure;
  std::string mirror;
};

// A .MIR file's text: the comment lines (each given without its "# "), then
// one pair a line, lines ending in CR LF.
std::string FormatMirrorPairs(const std::vector<NamedMirrorPair>& pairs, const std::vector<std::string>& comments);

// The pairs of a .MIR file's text; `file` names it in errors.
Expected<MirrorPairs, Error> ParseMirrorPairs(std::string_view text, std::string file = {});
// The pairs of one file (found ignoring case).
Expected<MirrorPairs, Error> ReadMirrorPairsFile(std::string_view file);
// The pairs of the object base NAME (NAME.MIR); a base without the file declares none.
Expected<MirrorPairs, Error> ReadMirrorPairsOf(std::string_view object_base);
// The pairs of every .MIR file of the working directory, together: an image
// names its object but not the base it came from, so every declaration
// counts. None without a file.
Expected<MirrorPairs, Error> ReadMirrorPairsOfFolder();

}  // namespace kaze
