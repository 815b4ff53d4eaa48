#pragma once
// The two fonts, embedded at build time: the 8x8 console font and the stroked
// Hershey Gothic font.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kaze {

// The 8 rows of the 8x8 glyph of a character (bit 7 is the leftmost pixel).
const std::array<std::uint8_t, 8>& ConsoleGlyph(unsigned char c);

// One stroked glyph: strokes of points in font units (y down, origin at the
// glyph's left edge on its centre line), and its advance width.
struct StrokeGlyph {
  struct Point {
    int x, y;
  };
  std::vector<std::vector<Point>> strokes;
  int left = 0, right = 0;  // extent relative to the centre, as in the font file
};
// The Gothic glyph of a printable ASCII character (a space glyph for others).
const StrokeGlyph& GothicGlyph(unsigned char c);

}  // namespace kaze
