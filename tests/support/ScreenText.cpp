#include "support/ScreenText.h"

#include <array>
#include <cstdint>
#include <map>

#include "platform/Fonts.h"

namespace kaze::testing {

namespace {

using Pattern = std::array<std::uint8_t, 8>;

const std::map<Pattern, char>& GlyphTable() {
  static const std::map<Pattern, char> table = [] {
    std::map<Pattern, char> built;
    for (int c = 126; c >= 32; --c) built[ConsoleGlyph(static_cast<unsigned char>(c))] = static_cast<char>(c);
    built[Pattern{}] = ' ';
    return built;
  }();
  return table;
}

Pattern CellPattern(const Framebuffer& frame, int x, int y) {
  Pattern pattern{};
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (frame.At(x + column, y + row) != 0) pattern[row] |= static_cast<std::uint8_t>(0x80 >> column);
    }
  }
  return pattern;
}

}  // namespace

char ReadCell(const Framebuffer& frame, int x, int y) {
  const auto& table = GlyphTable();
  const auto found = table.find(CellPattern(frame, x, y));
  return found == table.end() ? kUnknownGlyph : found->second;
}

std::string ReadCells(const Framebuffer& frame, int x, int y, int cells) {
  // Scans pixel by pixel rather than on a fixed grid: after a wrapped word the
  // prompt writer puts the next words one pixel left of the first one's grid.
  // The blank run between two glyphs gives the number of spaces, rounded.
  std::string text;
  const int end = x + 8 * cells;
  int next_free = x;  // where the previous glyph ended
  for (int at = x; at + 8 <= end;) {
    const char c = ReadCell(frame, at, y);
    if (c == ' ' || c == kUnknownGlyph) {
      ++at;
      continue;
    }
    text.append(static_cast<std::size_t>((at - next_free + 4) / 8), ' ');
    text += c;
    at += 8;
    next_free = at;
  }
  return text;
}

std::vector<std::string> WindowLines(const Framebuffer& frame, int left, int top, int width, int height, int first_y,
                                     int cell_height) {
  std::vector<std::string> lines;
  const int cells = width / 8;
  for (int y = first_y; y + 8 <= height; y += cell_height) {
    lines.push_back(ReadCells(frame, left, top + y, cells));
  }
  return lines;
}

}  // namespace kaze::testing

#include "platform/Png.h"

namespace kaze::testing {

bool LoadSnapshot(const std::filesystem::path& path, Framebuffer& frame) {
  const auto indices = ReadPngIndices(path);
  if (!indices || indices->size() != static_cast<std::size_t>(kScreenWidth * kScreenHeight)) return false;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, (*indices)[static_cast<std::size_t>(y * kScreenWidth + x)]);
  }
  return true;
}

}  // namespace kaze::testing
