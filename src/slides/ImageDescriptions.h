#pragma once
// Image description files (name + ".IDF"), written by hand: every line that
// begins with a digit describes one image, every other line (headings,
// comments, empty lines) is skipped. A description line is
//   a number field of three characters, for the human reader only ("1  ",
//   "01 ", "123"), taken whatever they are;
//   then up to 255 characters holding six words separated by blanks (runs of
//   blanks count as one, a tab belongs to a word), each cut to 5 characters:
//   object name, zoom (0: fit the object), perspective, rotation about X, Y, Z.
// A missing word, or one that is not a number, reads as 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BoundedString.h"

namespace kaze {

struct ImageDesc {
  std::size_t Line = 0;  // 1-based line of the file, for messages
  ShortName Object;      // as written, not padded
  double Zoom = 0.0;
  double Perspective = 0.0;
  std::int16_t RotX = 0;
  std::int16_t RotY = 0;
  std::int16_t RotZ = 0;
};

// The file name of a description file: its first 8 characters and ".IDF".
std::string ImageDescriptionFileName(std::string_view base_name);

// One line without its line end: the description, or nothing when the line
// does not begin with a digit. Line stays 0.
std::optional<ImageDesc> ParseDescriptionLine(std::string_view line);

// Every description line of a file, in file order. Lines end with CR LF or a
// lone LF.
std::vector<ImageDesc> ParseImageDescriptions(std::string_view text);

}  // namespace kaze
