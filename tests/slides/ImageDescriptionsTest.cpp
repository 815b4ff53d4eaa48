// Description lines of image description files: the number field, the six
// words split on blanks only, and numbers that are no numbers read as 0.
#include "slides/ImageDescriptions.h"

#include <gtest/gtest.h>

#include <string>

namespace kaze {
namespace {

// Checks how a line of an image description file becomes an ImageDesc, first line by line and then
// for a whole file. A line that describes starts with a digit, gives its first three characters to
// a number field, and goes on with up to six words: object, zoom, perspective and three rotations.
// Missing or malformed numbers become 0 and do not refuse the line. Expected holds the six values
// without the line number, and ExpectDesc compares them field by field, quoting the line in each
// failure.
struct Expected {
  std::string object;
  double zoom, perspective;
  std::int16_t x, y, z;
};

void ExpectDesc(const std::optional<ImageDesc>& desc, const Expected& e, std::string_view line) {
  // Has to be an ASSERT, since the lines below dereference desc; it ends this helper and not the
  // calling test.
  ASSERT_TRUE(desc.has_value()) << '"' << line << '"';
  EXPECT_EQ(desc->Object, e.object) << '"' << line << '"';
  EXPECT_DOUBLE_EQ(desc->Zoom, e.zoom) << '"' << line << '"';
  EXPECT_DOUBLE_EQ(desc->Perspective, e.perspective) << '"' << line << '"';
  EXPECT_EQ(desc->RotX, e.x) << '"' << line << '"';
  EXPECT_EQ(desc->RotY, e.y) << '"' << line << '"';
  EXPECT_EQ(desc->RotZ, e.z) << '"' << line << '"';
}

TEST(ImageDescriptions, TheNumberFieldIsThreeCharactersWhateverTheyAre) {
  const Expected block{"BLOCK", 0, 10, 45, -45, 0};
  for (const char* line : {"1  BLOCK 0 10 45 -45 0", "12 BLOCK 0 10 45 -45 0", "123BLOCK 0 10 45 -45 0",
                           "01 BLOCK 0 10 45 -45 0", "9xyBLOCK 0 10 45 -45 0"}) {
    ExpectDesc(ParseDescriptionLine(line), block, line);
  }
  // With one blank after the digit the field takes "1 B", and the object begins at the fourth
  // character.
  ExpectDesc(ParseDescriptionLine("1 BLOCK 0 10 45 -45 0"), {"LOCK", 0, 10, 45, -45, 0}, "1 BLOCK");
}

TEST(ImageDescriptions, WordsAreSplitOnBlanksOnlyAndCutToFiveCharacters) {
  // The cut to five characters comes before the conversion: "10.555" becomes "10.55". A whole
  // number too large for 16 bits stops at 32767. A tab that joins two words moves the later ones
  // forward, so "cube", tab, "2 1 45" reads 1 as zoom and 45 as perspective.
  const struct {
    std::string line;
    Expected desc;
  } cases[] = {
      {"1     cube    2.5   0.5  10 20   30   ", {"cube", 2.5, 0.5, 10, 20, 30}},
      {"1  BLOCKS 10.555 1 45 -45 0", {"BLOCK", 10.55, 1, 45, -45, 0}},
      {"1  cube\t2 1 45 -45 0", {"cube\t", 1, 45, -45, 0, 0}},  // a tab belongs to a word
      {"1  cube 2\t1 45 -45 0", {"cube", 0, 45, -45, 0, 0}},    // "2\t1" is no number
      {"1  cube x 1.5.2 1e1 abc 7 8 9 10",
       {"cube", 0, 0, 0, 0, 7}},  // 1e1 is no whole number; seventh word on: not read
      {"1  cube 2", {"cube", 2, 0, 0, 0, 0}},
      {"1  cube 2 1 99999 -99999 +5", {"cube", 2, 1, 32767, -9999, 5}},  // -99999 cut to -9999
      {"1", {"", 0, 0, 0, 0, 0}},
      {"12", {"", 0, 0, 0, 0, 0}},
      {"123", {"", 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) ExpectDesc(ParseDescriptionLine(c.line), c.desc, c.line);
}

TEST(ImageDescriptions, OnlyLinesBeginningWithADigitDescribe) {
  // The digit must be the very first character; a blank, tab, sign or # before it makes the line
  // plain text.
  for (const char* line : {"", " 1 cube 2 1 0 0 0", "a  cube", "# 1 cube", "\t1 cube", "-1 cube"}) {
    EXPECT_FALSE(ParseDescriptionLine(line).has_value()) << '"' << line << '"';
  }
}

TEST(ImageDescriptions, TheRestOfALineIsReadUpTo255Characters) {
  // The 255 characters count from behind the number field: 250 blanks, "cube" and one blank fill
  // them, so the 2 is no longer read.
  const std::string far = "1  " + std::string(250, ' ') + "cube 2 1 45 45 45";
  ExpectDesc(ParseDescriptionLine(far), {"cube", 0, 0, 0, 0, 0}, "far");
}

TEST(ImageDescriptions, AFileGivesItsDescriptionLinesInOrderWithTheirLineNumbers) {
  const std::string dos =
      "Heading: the cube from three sides\r\n"
      "1  cube 0 10 45 -45 0\r\n"
      "\r\n"
      "2  cube 12.5 1 90 0 0\r\n"
      "comment\r\n"
      "3  BLOCK 0 0.5 0 0 180";  // the last line without its end
  // The same text with LF alone must give the same descriptions and line numbers.
  std::string linux_text = dos;
  std::erase(linux_text, '\r');
  for (const std::string& text : {dos, linux_text}) {
    const std::vector<ImageDesc> descs = ParseImageDescriptions(text);
    ASSERT_EQ(descs.size(), 3u);
    // Headings, blank lines and comments count as lines too, so the numbers match what an editor
    // shows.
    EXPECT_EQ(descs[0].Line, 2u);
    EXPECT_EQ(descs[1].Line, 4u);
    EXPECT_EQ(descs[2].Line, 6u);
    ExpectDesc(descs[0], {"cube", 0, 10, 45, -45, 0}, "line 2");
    ExpectDesc(descs[1], {"cube", 12.5, 1, 90, 0, 0}, "line 4");
    ExpectDesc(descs[2], {"BLOCK", 0, 0.5, 0, 0, 180}, "line 6");
  }
  EXPECT_TRUE(ParseImageDescriptions("").empty());
  EXPECT_EQ(ImageDescriptionFileName("EXP1"), "EXP1.IDF");
  EXPECT_EQ(ImageDescriptionFileName("ABCDEFGHIJ"), "ABCDEFGH.IDF");
}

}  // namespace
}  // namespace kaze
