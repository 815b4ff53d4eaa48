/*
 * Reads image descriptions from text, one for each line that begins with a digit.
 * ParseImageDescriptions walks the lines and adds the line number; ParseDescriptionLine drops the
 * number field, splits the rest into words and converts them by position.
 */
#include "slides/ImageDescriptions.h"

#include <array>

#include "platform/BaseFileName.h"
#include "platform/NumberRead.h"
#include "slides/TextCursor.h"

namespace kaze {

namespace {

constexpr std::size_t kNumberFieldLength = 3;
constexpr std::size_t kRestLength = 255;
constexpr std::size_t kWordCount = 6;
constexpr std::size_t kWordLength = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using Words = std::array<std::string, kWordCount>;

// Only the blank separates; a word longer than 5 characters is cut, and words
// after the sixth are not read.
Words SplitWords(std::string_view rest) {
  Words words;
  std::size_t current = 0;
  for (const char c : rest) {
    if (c == ' ') {
      // Moves on only from a word that has characters, so leading and repeated blanks open no
      // empty word. Stopping at kWordCount keeps `current` inside the array.
      if (!words[current].empty() && ++current == kWordCount) break;
    } else if (words[current].size() < kWordLength) {
      words[current] += c;
    }
  }
  return words;
}

}  // namespace

std::string ImageDescriptionFileName(std::string_view base_name) { return BaseFileName(base_name, ".IDF"); }

std::optional<ImageDesc> ParseDescriptionLine(std::string_view line) {
  if (line.empty() || !IsDigit(line.front())) return std::nullopt;
  // The min keeps substr from throwing on a line shorter than the number field: "7" leaves an
  // empty rest, and the description has an empty object name.
  const std::string_view rest = line.substr(std::min(line.size(), kNumberFieldLength)).substr(0, kRestLength);
  const Words words = SplitWords(rest);
  ImageDesc desc;
  desc.Object = words[0];
  desc.Zoom = ReadReal(words[1]);
  desc.Perspective = ReadReal(words[2]);
  desc.RotX = ReadInteger16(words[3]);
  desc.RotY = ReadInteger16(words[4]);
  desc.RotZ = ReadInteger16(words[5]);
  return desc;
}

std::vector<ImageDesc> ParseImageDescriptions(std::string_view text) {
  std::vector<ImageDesc> descriptions;
  TextCursor cursor(text);
  while (!cursor.AtEnd()) {
    // Taken before TakeLine moves the cursor past the line.
    const std::size_t line_number = cursor.Line();
    if (std::optional<ImageDesc> desc = ParseDescriptionLine(cursor.TakeLine())) {
      desc->Line = line_number;
      descriptions.push_back(std::move(*desc));
    }
  }
  return descriptions;
}

}  // namespace kaze
