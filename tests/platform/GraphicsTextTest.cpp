// Text: the 8x8 font, the stroked Gothic font, sizes and justification.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "platform/Fonts.h"
#include "platform/Graphics.h"

namespace kaze {
namespace {

// Starts inside out, so the first pixel sets all four edges through min and max. Until then left
// is greater than right, which is what Empty tests; Width and Height mean something only for a box
// that isn't empty.
struct InkBox {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool Empty() const { return left > right; }
};

// The bounding box of the pixels that differ from `background`.
InkBox Ink(const Framebuffer& frame, int background = 0) {
  InkBox box;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (frame.At(x, y) == background) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Compares whole rows and stops at the first that differs.
bool SameFrame(const Framebuffer& a, const Framebuffer& b) {
  for (int y = 0; y < kScreenHeight; ++y)
    if (!std::equal(a.Row(y), a.Row(y) + kScreenWidth, b.Row(y))) return false;
  return true;
}

class GraphicsTextTest : public ::testing::Test {
 protected:
  Framebuffer frame;
  Graphics graphics{frame};
};

TEST_F(GraphicsTextTest, DefaultFontCellIsEightByEight) {
  EXPECT_EQ(graphics.TextHeight("Y"), 8);
  EXPECT_EQ(graphics.TextWidth("Y"), 8);
  // Ten characters of 8 pixels. The size multiplies both directions, so at size 2 the three
  // letters of "Yes" take 3 * 16 = 48.
  EXPECT_EQ(graphics.TextWidth("Retrieving"), 80);
  EXPECT_EQ(graphics.TextWidth(""), 0);
  graphics.SetTextStyle(Font::Default, 2);
  EXPECT_EQ(graphics.TextHeight("Y"), 16);
  EXPECT_EQ(graphics.TextWidth("Yes"), 48);
}

// Glyph bits are drawn in the drawing colour; the rest of the cell keeps
// whatever was there.
TEST_F(GraphicsTextTest, GlyphAtOneOneMatchesTheConsoleFontBits) {
  // The clear has to come while the viewport is still the full screen. It gives the text a
  // background other than 0, so a cell painted with black would be noticed.
  graphics.SetBkColor(6);
  graphics.ClearViewPort();
  graphics.SetViewPort(320, 160, 636, 476, false);
  graphics.SetColor(14);
  graphics.OutTextXY(1, 1, "Ag");
  for (int cell = 0; cell < 2; ++cell) {
    const auto& glyph = ConsoleGlyph(static_cast<unsigned char>("Ag"[cell]));
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The highest bit of a glyph byte is the leftmost column: 0x80 is column 0 and 0x01 column
        // 7.
        const bool set = glyph[row] & (0x80 >> column);
        EXPECT_EQ(frame.At(321 + 8 * cell + column, 161 + row), set ? 14 : 6)
            << "cell " << cell << " row " << row << " column " << column;
      }
    }
  }
  // Two cells starting at (321,161) end at (336,168). The checks are inequalities because a glyph
  // may leave the rim of its cell blank.
  const InkBox box = Ink(frame, 6);
  EXPECT_GE(box.left, 321);
  EXPECT_LE(box.right, 336);
  EXPECT_GE(box.top, 161);
  EXPECT_LE(box.bottom, 168);
}

TEST_F(GraphicsTextTest, LargerSizesScaleEachGlyphPixel) {
  graphics.SetTextStyle(Font::Default, 3);
  graphics.OutTextXY(10, 20, "K");
  const auto& glyph = ConsoleGlyph('K');
  // Each glyph bit becomes a 3 by 3 block, so 8 bits make 24 pixels and dividing by 3 leads back
  // to the bit. Pixel (7,4) comes from row 1, column 2.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(frame.At(10 + x, 20 + y), (glyph[y / 3] & (0x80 >> (x / 3))) ? 15 : 0) << x << "," << y;
}

// The two characters stand in neighbouring cells, and one pixel of difference is enough.
TEST_F(GraphicsTextTest, GraveAccentIsNotAnApostrophe) {
  graphics.OutTextXY(0, 0, "`");
  graphics.OutTextXY(8, 0, "'");
  bool differs = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) differs |= frame.At(x, y) != frame.At(8 + x, y);
  EXPECT_TRUE(differs);
}

struct JustifyCase {
  HorizontalJustify h;
  VerticalJustify v;
  // Centred is 1 and right or bottom is 2; the value is multiplied by the size and then halved.
  int shift_x_halves, shift_y_halves;  // box offset in halves of its width/height
};

// Justified text is the left/top text moved by half or all of its box.
TEST_F(GraphicsTextTest, JustificationMovesTheTextBox) {
  const JustifyCase cases[] = {
      {HorizontalJustify::Left, VerticalJustify::Top, 0, 0},
      {HorizontalJustify::Center, VerticalJustify::Top, 1, 0},
      {HorizontalJustify::Right, VerticalJustify::Top, 2, 0},
      {HorizontalJustify::Left, VerticalJustify::Center, 0, 1},
      {HorizontalJustify::Center, VerticalJustify::Center, 1, 1},
      {HorizontalJustify::Right, VerticalJustify::Bottom, 2, 2},
  };
  for (Font font : {Font::Default, Font::Gothic}) {
    for (const auto& c : cases) {
      Framebuffer justified, reference;
      Graphics g(justified), r(reference);
      g.SetTextStyle(font, font == Font::Gothic ? 7 : 1);
      r.SetTextStyle(font, font == Font::Gothic ? 7 : 1);
      g.SetTextJustify(c.h, c.v);
      const std::string_view text = "Buddy";
      g.OutTextXY(300, 200, text);
      // In the default font "Buddy" is 40 wide and 8 high, so centred text starts at 300 - 20 =
      // 280 and 200 - 4 = 196, right-aligned text at 260. An odd size is halved downwards. The
      // style has to be set before the measuring, since width and height depend on it.
      r.OutTextXY(300 - g.TextWidth(text) * c.shift_x_halves / 2, 200 - g.TextHeight(text) * c.shift_y_halves / 2,
                  text);
      EXPECT_TRUE(SameFrame(justified, reference))
          << "font " << static_cast<int>(font) << " h " << static_cast<int>(c.h) << " v " << static_cast<int>(c.v);
    }
  }
}

TEST_F(GraphicsTextTest, TextIsClippedToTheViewportWithClipOn) {
  graphics.SetViewPort(100, 100, 119, 103, true);
  // The five cells cover x 96 to 135 and y 98 to 105 on the screen, so they stick out of the
  // viewport on all four sides.
  graphics.OutTextXY(-4, -2, "WWWWW");
  const InkBox box = Ink(frame);
  // An empty box would pass the four comparisons below, because its edges start at the opposite
  // extremes.
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.left, 100);
  EXPECT_LE(box.right, 119);
  EXPECT_GE(box.top, 100);
  EXPECT_LE(box.bottom, 103);
}

TEST_F(GraphicsTextTest, TextFarOffTheScreenDrawsNothing) {
  // With clip off the viewport's edges can't be what hides the text. The positions are so near the
  // limits of int that adding glyph offsets in int would overflow.
  graphics.SetViewPort(0, 0, 639, 479, false);
  graphics.OutTextXY(INT_MAX - 10, 5, "far away");
  graphics.OutTextXY(5, INT_MIN + 3, "far away");
  graphics.SetTextStyle(Font::Gothic, 9);
  graphics.OutTextXY(INT_MIN, INT_MAX, "far away");
  EXPECT_TRUE(Ink(frame).Empty());
}

// The logo: Gothic size 9, centred in window 1 (viewport 313 x 314).
TEST_F(GraphicsTextTest, GothicLogoFillsMostOfWindowOne) {
  graphics.SetViewPort(4, 161, 317, 475, false);
  graphics.SetTextStyle(Font::Gothic, 9);
  const int width = graphics.TextWidth("Lumivera");
  EXPECT_GE(width, 250);
  EXPECT_LE(width, 300);
  EXPECT_GT(graphics.TextHeight("Lumivera"), 25);
  // Justification is set after the measuring and moves only where the text starts. The ink is then
  // checked apart from TextWidth, as strokes need not fill the text box.
  graphics.SetTextJustify(HorizontalJustify::Center, VerticalJustify::Center);
  graphics.OutTextXY(313 / 2, 314 / 2 - 20, "Lumivera");
  const InkBox box = Ink(frame);
  EXPECT_GE(box.Width(), 240);
  EXPECT_LE(box.Width(), 300);
  // 313 / 2 is 156 in integers, so the centre is expected at x = 160, and at y = 161 + 157 - 20 =
  // 298. The tolerance allows for blank space around the strokes.
  EXPECT_NEAR((box.left + box.right) / 2.0, 4 + 313 / 2, 6);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 161 + 314 / 2 - 20, 6);
}

// The farewell: Gothic size 7 centred in window M's viewport (2,16)-(637,477).
TEST_F(GraphicsTextTest, GothicFarewellFitsTheWorkArea) {
  graphics.SetViewPort(2, 16, 637, 477, false);
  graphics.SetTextStyle(Font::Gothic, 7);
  graphics.SetTextJustify(HorizontalJustify::Center, VerticalJustify::Center);
  // Measured on a scratch object, so that the size 7 style of the fixture's graphics stays in
  // force.
  const int logo_size_width = [&] {
    Framebuffer scratch;
    Graphics g(scratch);
    g.SetTextStyle(Font::Gothic, 9);
    return g.TextWidth("So long, buddy !");
  }();
  EXPECT_LT(graphics.TextWidth("So long, buddy !"), logo_size_width);
  graphics.OutTextXY(639 / 2, 479 / 2, "So long, buddy !");
  const InkBox box = Ink(frame);
  // With clip off nothing is cut at the viewport, so these bounds show that the text itself fits.
  EXPECT_GE(box.left, 2);
  EXPECT_LE(box.right, 637);
  EXPECT_GT(box.Width(), 636 / 2);
}

TEST_F(GraphicsTextTest, GothicTextIsDrawnInTheDrawingColourOnly) {
  graphics.SetTextStyle(Font::Gothic, 7);
  graphics.SetColor(10);
  graphics.OutTextXY(10, 10, "Lumivera");
  int ink = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Strokes have no intermediate shades: a pixel is either untouched or exactly the drawing
      // colour. The minimum count below keeps a blank screen from passing.
      ASSERT_TRUE(frame.At(x, y) == 0 || frame.At(x, y) == 10);
      ink += frame.At(x, y) == 10;
    }
  }
  EXPECT_GT(ink, 500);
}

}  // namespace
}  // namespace kaze
