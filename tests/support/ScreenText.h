#pragma once
// Reads back the text that the 8x8 font drew on the screen, so tests can assert
// on what the user sees. Cells are recognised glyph by glyph: a pixel counts as
// ink when it differs from the background colour 0.
#include <string>
#include <vector>

#include "platform/Framebuffer.h"

namespace kaze::testing {

// The character whose glyph fills the cell with top-left corner (x, y) in
// screen coordinates: ' ' for an empty cell, kUnknownGlyph when no glyph matches.
constexpr char kUnknownGlyph = '\x1A';
char ReadCell(const Framebuffer& frame, int x, int y);

// The text drawn in the band of `cells` character widths from (x, y) rightwards,
// leading blanks as spaces, trailing blanks removed; unrecognised ink is skipped.
std::string ReadCells(const Framebuffer& frame, int x, int y, int cells);

// The lines of a window whose viewport's top-left corner is (left, top), of
// the given size: line k is read from viewport (0, first_y + k * cell_height).
std::vector<std::string> WindowLines(const Framebuffer& frame, int left, int top, int width, int height,
                                     int first_y = 1, int cell_height = 10);

}  // namespace kaze::testing

#include <filesystem>

namespace kaze::testing {

// Loads a PNG snapshot written by the program into `frame`; false when it cannot be read.
bool LoadSnapshot(const std::filesystem::path& path, Framebuffer& frame);

}  // namespace kaze::testing
