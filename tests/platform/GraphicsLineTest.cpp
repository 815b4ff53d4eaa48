// Lines, rectangles, viewports and clipping of the graphics layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/Graphics.h"

namespace kaze {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Gives screen coordinates, not viewport ones, so expected sets must have the viewport origin
// added. As a set it ignores drawing order and pixels drawn twice: two lines are equal when they
// light the same places.
PixelSet PixelsOfColour(const Framebuffer& frame, int colour) {
  PixelSet found;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = frame.Row(y);
    // Each search starts one past the last hit. A hit lies before the row's end, so the step after
    // it can reach the end but not pass it.
    for (const std::uint8_t* at = row; (at = std::find(at, row + kScreenWidth, colour)) != row + kScreenWidth; ++at)
      found.insert({static_cast<int>(at - row), y});
  }
  return found;
}

// The pixels of a line by its definition: along the longer axis, one pixel per
// step, at the position of the exact line rounded to nearest with halves
// rounded away from the end point with the smaller major coordinate.
PixelSet ReferenceLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  PixelSet pixels;
  // A line at exactly 45 degrees counts as x-major; both choices give the same pixels there.
  const bool x_major = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  // Steep lines are mirrored so that x is the longer axis from here on; the pixel is mirrored back
  // before it is stored.
  if (!x_major) std::swap(x1, y1), std::swap(x2, y2);
  // Starting at the smaller major coordinate makes the result the same for both directions. It
  // must follow the mirroring, since only then is x the major axis.
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  const std::int64_t length = x2 - x1, rise = y2 - y1;
  for (std::int64_t i = 0; i <= length; ++i) {
    std::int64_t offset = 0;
    // A single point has length 0 and would divide by zero below; its offset stays 0.
    if (length > 0) {
      // Integer form of i * |rise| / length + 1/2, rounded down. For (0,0)-(2,1) at i = 1 it is (2
      // + 2) / 4 = 1, so the halfway point moves away from the start. The sign is applied after
      // rounding, which keeps falling lines the mirror image of rising ones.
      const std::int64_t num = 2 * i * std::llabs(rise) + length;
      offset = num / (2 * length) * (rise < 0 ? -1 : 1);
    }
    const std::int64_t major = x1 + i, minor = y1 + offset;
    const std::int64_t x = x_major ? major : minor, y = x_major ? minor : major;
    // Only the storing is limited to the screen; the loop still walks the whole length. That is
    // affordable for coordinates up to some hundred thousand, not for those near the limits of
    // int.
    if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight)
      pixels.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  return pixels;
}

// All four edges are inclusive, like the corners given to SetViewPort.
PixelSet Inside(const PixelSet& pixels, int x1, int y1, int x2, int y2) {
  PixelSet kept;
  for (auto [x, y] : pixels)
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) kept.insert({x, y});
  return kept;
}

// The frame is declared before the graphics object that draws into it, because members are
// initialised in that order. Tests that loop over cases make a fresh pair instead, so that one
// case's pixels don't show up in the next.
class GraphicsLineTest : public ::testing::Test {
 protected:
  Framebuffer frame;
  Graphics graphics{frame};
};

TEST_F(GraphicsLineTest, StartsWithTheFullScreenViewportAndWhiteOnBlack) {
  EXPECT_EQ(graphics.GetMaxX(), 639);
  EXPECT_EQ(graphics.GetMaxY(), 479);
  EXPECT_EQ(graphics.GetViewSettings(), (ViewPort{0, 0, 639, 479, true}));
  EXPECT_EQ(graphics.GetColor(), 15);
}

TEST_F(GraphicsLineTest, ViewSettingsAreThoseLastSet) {
  graphics.SetViewPort(3, 160, 318, 476, false);
  EXPECT_EQ(graphics.GetViewSettings(), (ViewPort{3, 160, 318, 476, false}));
}

struct LineCase {
  int x1, y1, x2, y2;
  std::vector<Pixel> pixels;
};

// The first case traced: length 5, rise 2, so the offsets are (4i + 5) / 10 = 0, 0, 1, 1, 2, 2 for
// i = 0 to 5. The second is the same line mirrored into the steep half.
TEST_F(GraphicsLineTest, DrawsBresenhamPixelsWithBothEndPoints) {
  const std::vector<LineCase> cases = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {5, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
      {10, 10, 14, 6, {{10, 10}, {11, 9}, {12, 8}, {13, 7}, {14, 6}}},
      {2, 7, 6, 7, {{2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}}},
      {4, 9, 4, 6, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}},
      {3, 3, 3, 3, {{3, 3}}},
      // halfway points round away from the end with the smaller major coordinate
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 4, 1, 0, {{1, 0}, {1, 1}, {0, 2}, {0, 3}, {0, 4}}},
  };
  for (const auto& c : cases) {
    Framebuffer fresh;
    Graphics g(fresh);
    g.Line(c.x1, c.y1, c.x2, c.y2);
    // 15 is the colour a new Graphics draws with, so no SetColor is needed.
    EXPECT_EQ(PixelsOfColour(fresh, 15), PixelSet(c.pixels.begin(), c.pixels.end()))
        << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsLineTest, ALineAndItsReverseAreTheSamePixels) {
  // The fixed seed repeats the same lines on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(0, 639), y(0, 479);
  for (int n = 0; n < 200; ++n) {
    const int x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
    Framebuffer forward, backward;
    Graphics(forward).Line(x1, y1, x2, y2);
    Graphics(backward).Line(x2, y2, x1, y1);
    ASSERT_EQ(PixelsOfColour(forward, 15), PixelsOfColour(backward, 15));
  }
}

// Point (0,0) of the line has to land on the viewport's corner, (100,50) on the screen.
TEST_F(GraphicsLineTest, UsesTheDrawingColourAndTheViewportOrigin) {
  graphics.SetViewPort(100, 50, 200, 150, true);
  graphics.SetColor(4);
  graphics.Line(0, 0, 3, 0);
  EXPECT_EQ(PixelsOfColour(frame, 4), (PixelSet{{100, 50}, {101, 50}, {102, 50}, {103, 50}}));
}

TEST_F(GraphicsLineTest, RectangleIsItsFourSides) {
  graphics.SetViewPort(10, 20, 100, 100, true);
  graphics.SetColor(2);
  graphics.Rectangle(2, 3, 6, 8);
  PixelSet expected;
  // Screen positions of the sides: x 2 and 6 become 12 and 16, y 3 and 8 become 23 and 28.
  for (int x = 12; x <= 16; ++x) expected.insert({x, 23}), expected.insert({x, 28});
  for (int y = 23; y <= 28; ++y) expected.insert({12, y}), expected.insert({16, y});
  EXPECT_EQ(PixelsOfColour(frame, 2), expected);
  // Two sides of 5 and two of 6 pixels share 4 corners: 10 + 12 - 4 = 18.
  EXPECT_EQ(expected.size(), 18u);
}

// A line that leaves the viewport: with clip on it stops at the viewport's
// edge, with clip off it goes on to the edge of the screen.
TEST_F(GraphicsLineTest, ClipOnStopsAtTheViewportClipOffAtTheScreen) {
  for (bool clip : {true, false}) {
    Framebuffer fresh;
    Graphics g(fresh);
    g.SetViewPort(100, 100, 199, 149, clip);
    g.Line(-150, 20, 700, 30);
    // The same line with the origin (100,100) added to both ends. The slope has to come from these
    // full ends: a line redrawn between rounded clipping points could take other pixels.
    const PixelSet full = ReferenceLine(-50, 120, 800, 130);
    const PixelSet expected = clip ? Inside(full, 100, 100, 199, 149) : full;
    EXPECT_EQ(PixelsOfColour(fresh, 15), expected) << "clip " << clip;
  }
}

// Lines from the middle of the viewport to just beyond each of its edges and corners.
TEST_F(GraphicsLineTest, LinesEndingJustOutsideTheViewportStopAtItsEdge) {
  // The viewport is 100 by 50, so 0 to 99 and 0 to 49 are inside, and -1, 100 and 50 are the first
  // positions outside. Two ends, {0, 50} and {150, 49}, leave over one edge while the other
  // coordinate is still on its last inside value or far past it.
  const int ends[][2] = {{-1, 25},  {100, 25}, {50, -1}, {50, 50},  {-1, -1},  {100, 50},
                         {-1, 50},  {100, -1}, {0, 50},  {99, -1},  {130, 50}, {-30, -1},
                         {60, 100}, {40, -51}, {-2, 51}, {101, -2}, {-51, 0},  {150, 49}};
  for (const auto& end : ends) {
    Framebuffer fresh;
    Graphics g(fresh);
    g.SetViewPort(100, 100, 199, 149, true);
    g.Line(50, 25, end[0], end[1]);
    EXPECT_EQ(PixelsOfColour(fresh, 15),
              Inside(ReferenceLine(150, 125, 100 + end[0], 100 + end[1]), 100, 100, 199, 149))
        << "to " << end[0] << "," << end[1];
  }
}

TEST_F(GraphicsLineTest, ClippedLinesAreTheUnclippedPixelsInsideTheViewport) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> near(-300, 900), far(-100000, 100000), corner(0, 400);
  // The order of the random draws is part of the test data: moving or adding one changes all the
  // cases after it.
  for (int n = 0; n < 300; ++n) {
    // Every fourth line gets far coordinates, which make clipping points fall between pixels at
    // very flat or steep slopes. Those n are even, so these lines have clip on.
    auto coordinate = [&] { return n % 4 == 0 ? far(random) : near(random); };
    const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    const int vx = corner(random), vy = corner(random);
    // The size may be 0, which is a viewport one pixel wide or high. Corner plus size can reach
    // 600, so the lower edge may lie below the screen, and then the screen is the limit.
    const int vw = corner(random) / 2, vh = corner(random) / 2;
    const bool clip = n % 2 == 0;
    Framebuffer fresh;
    Graphics g(fresh);
    g.SetViewPort(vx, vy, vx + vw, vy + vh, clip);
    g.Line(x1, y1, x2, y2);
    const PixelSet full = ReferenceLine(x1 + vx, y1 + vy, x2 + vx, y2 + vy);
    const PixelSet expected = clip ? Inside(full, vx, vy, vx + vw, vy + vh) : full;
    ASSERT_EQ(PixelsOfColour(fresh, 15), expected)
        << "line " << x1 << "," << y1 << " - " << x2 << "," << y2 << " viewport " << vx << "," << vy << " " << vw << "x"
        << vh << " clip " << clip;
  }
}

// Coordinates far beyond 16 bits cost only the visible part of the line.
TEST_F(GraphicsLineTest, HugeCoordinatesAreClippedArithmetically) {
  // The origin puts y = -100 on screen row 0. The first line spans more than an int can hold, so
  // differences of its coordinates need a wider type.
  graphics.SetViewPort(100, 100, 300, 300, false);
  graphics.Line(INT_MIN, -100, INT_MAX, -100);                      // screen row 0
  graphics.Line(-2000000000, -2000000000, 2000000000, 2000000000);  // the diagonal
  graphics.Line(INT_MAX, INT_MAX, INT_MAX, INT_MIN);                // off the screen
  PixelSet expected;
  for (int x = 0; x < kScreenWidth; ++x) expected.insert({x, 0});
  // The diagonal leaves through the bottom at (479,479). Its first pixel, (0,0), is shared with
  // the horizontal line and counts once in the set.
  for (int t = 0; t < kScreenHeight; ++t) expected.insert({t, t});
  EXPECT_EQ(PixelsOfColour(frame, 15), expected);
}

TEST_F(GraphicsLineTest, HugeRectangleWithClipOnDrawsOnlyItsSidesInTheViewport) {
  graphics.SetViewPort(10, 10, 20, 20, true);
  // The left side falls on screen column 5, outside the viewport, and the top and bottom are far
  // away. What remains is the right side at 10 + 5 = 15, on rows 10 to 20.
  graphics.Rectangle(-5, INT_MIN, 5, INT_MAX);
  PixelSet expected;
  for (int y = 10; y <= 20; ++y) expected.insert({15, y});
  EXPECT_EQ(PixelsOfColour(frame, 15), expected);
}

TEST_F(GraphicsLineTest, ClearViewPortFillsTheViewportWithTheBackgroundWhateverTheClip) {
  for (bool clip : {true, false}) {
    Framebuffer fresh;
    Graphics g(fresh);
    // The whole screen is first filled with colour 1, so that a fill reaching past the smaller
    // viewport overwrites a known colour.
    g.SetViewPort(0, 0, 639, 479, true);
    g.SetBkColor(1);
    g.ClearViewPort();
    g.SetViewPort(4, 161, 317, 475, clip);
    g.SetBkColor(6);
    g.ClearViewPort();
    // Both corners belong to the viewport: 317 - 4 + 1 = 314 columns and 475 - 161 + 1 = 315 rows.
    EXPECT_EQ(PixelsOfColour(fresh, 6).size(), 314u * 315u);
    EXPECT_EQ(fresh.At(4, 161), 6);
    EXPECT_EQ(fresh.At(317, 475), 6);
    EXPECT_EQ(fresh.At(3, 161), 1);
    EXPECT_EQ(fresh.At(318, 475), 1);
    EXPECT_EQ(fresh.At(317, 476), 1);
  }
}

TEST_F(GraphicsLineTest, ViewportReachingOffTheScreenClearsOnlyTheScreen) {
  graphics.SetViewPort(600, 450, 5000, 5000, true);
  graphics.SetBkColor(3);
  graphics.ClearViewPort();
  // From (600,450) to the screen's last pixel (639,479) there are 40 columns and 30 rows.
  EXPECT_EQ(PixelsOfColour(frame, 3).size(), 40u * 30u);
}

}  // namespace
}  // namespace kaze
