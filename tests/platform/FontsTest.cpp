// The embedded fonts: the 8x8 console font and the Hershey Gothic font.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Fonts.h"

namespace kaze {
namespace fonts {
// Checks the glyph accessors against the raw font bytes they are built from. The two spans are
// declared here so that the tests can reach the embedded data directly and read it by their own
// simple rules, without going through the code under test. The console tests compare bitmaps with
// bytes at computed offsets; the Gothic tests parse the stroke font again into records and compare
// margins, point counts and stroke counts.
extern const std::span<const unsigned char> kConsoleFontData;
extern const std::span<const unsigned char> kGothicFontData;
}  // namespace fonts

namespace {

bool Blank(const std::array<std::uint8_t, 8>& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(ConsoleFontTest, SpaceIsBlankAndEveryOtherPrintableCharacterHasItsOwnGlyph) {
  EXPECT_TRUE(Blank(ConsoleGlyph(' ')));
  std::set<std::array<std::uint8_t, 8>> seen;
  for (int c = 33; c < 127; ++c) {
    const auto& glyph = ConsoleGlyph(static_cast<unsigned char>(c));
    EXPECT_FALSE(Blank(glyph)) << "character " << c;
    EXPECT_TRUE(seen.insert(glyph).second) << "character " << c << " repeats another glyph";
  }
}

// This font's unicode table maps ASCII to the glyph of the same number: the
// glyph of character c is the 8 bytes at 4 + 8c, after the PSF1 header.
TEST(ConsoleFontTest, GlyphsComeFromTheEmbeddedPsf) {
  const auto data = fonts::kConsoleFontData;
  // The header and 256 glyphs of 8 bytes need 2052 bytes; the fatal assertion keeps the reads
  // below in bounds.
  ASSERT_GE(data.size(), 4u + 256 * 8);
  ASSERT_EQ(data[0], 0x36);
  ASSERT_EQ(data[3], 8);  // 8 bytes a glyph
  for (unsigned char c : std::string_view("A`z~")) {
    const auto& glyph = ConsoleGlyph(c);
    // For 'A' (65) the glyph starts at byte 4 + 65 * 8 = 524.
    EXPECT_TRUE(std::equal(glyph.begin(), glyph.end(), data.begin() + 4 + c * 8)) << c;
  }
}

// The grave accent (character 96) runs down to the right from its top-left.
TEST(ConsoleFontTest, GraveAccentIsAGraveAccent) {
  const auto& glyph = ConsoleGlyph('`');
  std::vector<int> first_column;
  for (std::uint8_t row : glyph) {
    // A blank row has no set bit, so the search for its leftmost pixel would not end.
    if (row == 0) continue;
    int column = 0;
    while (!(row & (0x80 >> column))) ++column;
    first_column.push_back(column);
  }
  ASSERT_GE(first_column.size(), 2u);
  EXPECT_TRUE(std::is_sorted(first_column.begin(), first_column.end()));
  // Sorted order alone would also accept a vertical bar; the last row must start further right
  // than the first.
  EXPECT_LT(first_column.front(), first_column.back());
  EXPECT_NE(glyph, ConsoleGlyph('\''));
}

// An independent reading of the embedded .jhf text: one record a line here.
struct JhfRecord {
  int vertices = 0;
  int left = 0, right = 0;
  int pen_ups = 0;
};
std::vector<JhfRecord> ReadJhfRecords() {
  const auto data = fonts::kGothicFontData;
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  std::vector<JhfRecord> records;
  while (!text.empty()) {
    // Without a final newline, find gives npos; both min calls then stop at the end of the text.
    const auto end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() < 10) continue;
    JhfRecord record;
    record.vertices = std::stoi(std::string(line.substr(5, 3)));
    // Coordinates are letters counted from 'R': 'M' gives 77 - 82 = -5.
    record.left = line[8] - 'R';
    record.right = line[9] - 'R';
    // The pair " R" lifts the pen and is no point. An odd last character is not read as a pair.
    for (std::size_t at = 10; at + 1 < line.size(); at += 2) record.pen_ups += line[at] == ' ' && line[at + 1] == 'R';
    records.push_back(record);
  }
  return records;
}

TEST(GothicFontTest, GlyphsFollowTheFontFileInAsciiOrder) {
  const auto records = ReadJhfRecords();
  ASSERT_GE(records.size(), 95u);
  for (int c = 32; c < 127; ++c) {
    const JhfRecord& record = records[static_cast<std::size_t>(c - 32)];
    const StrokeGlyph& glyph = GothicGlyph(static_cast<unsigned char>(c));
    EXPECT_EQ(glyph.left, record.left) << "character " << c;
    EXPECT_EQ(glyph.right, record.right) << "character " << c;
    std::size_t points = 0;
    for (const auto& stroke : glyph.strokes) points += stroke.size();
    // The file's count includes the margin pair, hence the + 1: 7 points and 1 pen-up make a count
    // of 9.
    EXPECT_EQ(points + static_cast<std::size_t>(record.pen_ups) + 1, static_cast<std::size_t>(record.vertices))
        << "character " << c;
    // One pen-up separates two strokes, so strokes number one more than pen-ups, except for the
    // space.
    EXPECT_EQ(glyph.strokes.size(), c == ' ' ? 0u : static_cast<std::size_t>(record.pen_ups) + 1) << "character " << c;
  }
}

// Points are measured from the glyph's left edge and its centre line.
TEST(GothicFontTest, PointsLieWithinTheGlyphBox) {
  for (int c = 33; c < 127; ++c) {
    const StrokeGlyph& glyph = GothicGlyph(static_cast<unsigned char>(c));
    const int advance = glyph.right - glyph.left;
    for (const auto& stroke : glyph.strokes) {
      for (auto p : stroke) {
        EXPECT_GE(p.x, -2) << "character " << c;
        EXPECT_LE(p.x, advance + 2) << "character " << c;
        EXPECT_GE(p.y, -16) << "character " << c;
        EXPECT_LE(p.y, 16) << "character " << c;
      }
    }
  }
}

TEST(GothicFontTest, CharactersOutsidePrintableAsciiAreSpaces) {
  for (unsigned char c : {0, 10, 13, 127, 200, 255}) {
    // Comparing addresses shows that the very same glyph is returned, not just an equal one.
    EXPECT_EQ(&GothicGlyph(c), &GothicGlyph(' ')) << static_cast<int>(c);
  }
  EXPECT_TRUE(GothicGlyph(' ').strokes.empty());
  EXPECT_GT(GothicGlyph(' ').right - GothicGlyph(' ').left, 0);
}

}  // namespace
}  // namespace kaze
