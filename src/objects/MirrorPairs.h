#pragma once
// The mirror-pair declaration beside an object base (name + ".MIR"): which
// object is the mirror image of which, so that a design can pair a figure
// with its mirror image. A text file, one pair a line:
//   FIGURE MIRROR
// the two object names as in the .STR without their padding, separated by
// blanks. Lines beginning with # are comments; blank lines are skipped. Lines
// may end in CR LF or LF. An object belongs to at most one pair.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectBase.h"
#include "platform/BoundedString.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

struct MirrorPair {
  ShortName figure;  // padded to 5 characters, as the base stores names
  ShortName mirror;
  std::size_t line = 0;  // where it was declared, from 1
  friend bool operator==(const MirrorPair&, const MirrorPair&) = default;
};

// The file name of a base's declaration: its first 8 characters and ".MIR".
std::string MirrorFileName(std::string_view base_name);

// The pairs of a declaration's text; an error names the line (and `file`,
// when given) of the first fault.
Expected<std::vector<MirrorPair>, Error> ParseMirrorPairs(std::string_view text, std::string_view file = {});
// The file's pairs (found ignoring case).
Expected<std::vector<MirrorPair>, Error> ReadMirrorPairs(std::string_view file);

// The declaration's text: the comment lines (each given without its "# "),
// then one pair a line, lines ending in CR LF.
std::string FormatMirrorPairs(const std::vector<MirrorPair>& pairs, const std::vector<std::string>& comments);

// Every object the pairs name is a definition of the base; the error names
// the file and the line of the first that is not.
Expected<void, Error> CheckMirrorPairs(const std::vector<MirrorPair>& pairs, const ObjectBase& base,
                                       std::string_view file = {});

}  // namespace kaze
