// The window layout, title line, frames and picture capture of the Screen.
#include <gtest/gtest.h>

#include "objects/Render.h"
#include "support/WorkstationBench.h"

namespace kaze {
namespace {

using testing::kEmptyDirectory;
using testing::WorkstationBench;

// Checks the Screen by drawing into a framebuffer and comparing window frames, viewports, and
// pixels or characters read back from it. A test builds its own WorkstationBench, so it starts
// with the layout drawn and window `2` selected, then selects windows, sets colours or draws
// through the same Graphics that the Screen uses. FrameCase gives the outer corners of one window,
// both inclusive, and the layout test derives the viewport and window size from them.
struct FrameCase {
  char id;
  int x1, y1, x2, y2;
};

TEST(ScreenTest, WindowFramesAreTheVgaLayout) {
  WorkstationBench s("", kEmptyDirectory);
  const FrameCase cases[] = {{'t', 0, 0, 639, 12},     {'M', 1, 15, 638, 478},  {'m', 3, 17, 524, 158},
                             {'l', 526, 17, 636, 158}, {'1', 3, 160, 318, 476}, {'2', 320, 160, 636, 476}};
  for (const FrameCase& c : cases) {
    const WindowFrame f = s.screen.FrameOf(c.id);
    EXPECT_EQ((std::array{f.x1, f.y1, f.x2, f.y2}), (std::array{c.x1, c.y1, c.x2, c.y2})) << c.id;
    s.screen.SelectWindow(c.id, true);
    // The viewport lies one pixel inside the frame on each side: `t`, framed 0,0 to 639,12, gets
    // 1,1 to 638,11.
    EXPECT_EQ(s.graphics.GetViewSettings(), (ViewPort{c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1, true}));
    // WindowWidth is the last x inside the viewport, not a pixel count: for `t` it is 639 - 0 - 2
    // = 637, though 638 columns are visible.
    EXPECT_EQ(s.screen.WindowWidth, c.x2 - c.x1 - 2) << c.id;
    EXPECT_EQ(s.screen.WindowHeight, c.y2 - c.y1 - 2) << c.id;
  }
}

TEST(ScreenTest, ConstructorDrawsLayoutAndLeavesWindowTwoCurrent) {
  WorkstationBench s("", kEmptyDirectory);
  EXPECT_EQ(s.screen.CellHeight, 10);
  EXPECT_EQ(s.screen.CellWidth, 8);
  // 636 - 320 - 2 = 314 belongs to window `2`; window `1` would give 313, so the width tells which
  // one is current.
  EXPECT_EQ(s.screen.WindowWidth, 314);
  EXPECT_EQ(s.screen.WindowHeight, 314);
  EXPECT_EQ(s.Lines('2').front(), "Retrieving default file...");
  EXPECT_EQ(testing::ReadCells(s.frame, 2, 2, 79), "LumiveraKAZE 1.1: Hello ! Welcome to :LumiveraKAZE v1.1");
}

// Every picture is drawn in one fixed rectangle: 10 pixels in from each side
// of window `2` as the Screen starts (window `1`, one pixel narrower, draws in
// the same rectangle).
TEST(ScreenTest, ThePictureRectIsTenPixelsInsideWindowTwo) {
  WorkstationBench s("", kEmptyDirectory);
  for (const bool selected : {false, true}) {  // as the constructor leaves it, then selected again
    if (selected) s.screen.SelectWindow('2');
    // With both sizes at 314 the rectangle runs from 10 to 304 on both axes. The casts are needed
    // because subtracting from an int16 gives an int, which braces refuse to narrow.
    EXPECT_EQ((std::array{kPictureRect.Left, kPictureRect.Right, kPictureRect.Top, kPictureRect.Bottom}),
              (std::array<std::int16_t, 4>{10, static_cast<std::int16_t>(s.screen.WindowWidth - 10), 10,
                                           static_cast<std::int16_t>(s.screen.WindowHeight - 10)}))
        << selected;
  }
}

TEST(ScreenTest, ShowTitleRestoresViewportWithClippingButKeepsTitleSizes) {
  WorkstationBench s("", kEmptyDirectory);
  s.screen.SelectWindow('m', false);
  s.screen.Title = "Testing";
  s.screen.ShowTitle();
  EXPECT_EQ(s.graphics.GetViewSettings(), (ViewPort{4, 18, 523, 157, true}));
  // The viewport is back on `m`, but the sizes are still those of the title line, so code that
  // needs the sizes of `m` must select it again.
  EXPECT_EQ(s.screen.WindowWidth, s.screen.MaxX - 2);
  EXPECT_EQ(s.screen.WindowHeight, s.screen.CellHeight);
  EXPECT_EQ(testing::ReadCells(s.frame, 2, 2, 79), "LumiveraKAZE 1.1: Testing");
}

TEST(ScreenTest, FrameTakesTheCurrentColourAndTextTheForeColour) {
  WorkstationBench s("", kEmptyDirectory);
  // The colour has to be set before SelectWindow, which draws the frame in it and leaves 15 as the
  // colour for text.
  s.graphics.SetColor(4);
  s.screen.SelectWindow('m');
  EXPECT_EQ(s.frame.At(3, 17), 4);
  EXPECT_EQ(s.frame.At(524, 158), 4);
  s.graphics.OutTextXY(1, 1, "W");
  EXPECT_EQ(s.graphics.GetColor(), 15);
  // Position 1,1 in the viewport of `m`, whose origin is 4,18, is pixel 5,19 of the screen.
  EXPECT_EQ(testing::ReadCell(s.frame, 5, 19), 'W');
}

TEST(ScreenTest, CapturedPictureComesBackInTheOtherWindow) {
  WorkstationBench s("", kEmptyDirectory);
  s.screen.SelectWindow('1');
  s.screen.ClearWindow();
  s.graphics.Line(10, 10, 304, 304);
  s.graphics.SetColor(12);
  s.graphics.Rectangle(40, 50, 200, 100);
  const PictureBlock block = s.screen.CaptureImage('1');
  ASSERT_EQ(block.size(), kPictureBlockSize);
  s.screen.ShowImage('2', block);
  const WindowFrame left = s.screen.FrameOf('1'), right = s.screen.FrameOf('2');
  int differences = 0;
  for (int y = 10; y <= 304; ++y)
    for (int x = 10; x <= 304; ++x)
      differences += s.frame.At(left.x1 + 1 + x, left.y1 + 1 + y) != s.frame.At(right.x1 + 1 + x, right.y1 + 1 + y);
  EXPECT_EQ(differences, 0);
  // Two blank windows would compare equal as well; the rectangle's corner in colour 12 proves that
  // a picture arrived.
  EXPECT_EQ(s.frame.At(right.x1 + 1 + 40, right.y1 + 1 + 50), 12);
}

}  // namespace
}  // namespace kaze
