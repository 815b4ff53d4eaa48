/*
 * Checks how flattened edges and points are scaled and moved into a pixel window, and how the
 * resulting doubles become 16-bit pixels. FitAndMap measures a list of edges, works out the zoom,
 * hands it back through its reference argument and rewrites the edges in place. FilledMapping
 * instead takes the zoom from its caller and gives back a mapping that leaves the points alone.
 * Both put the middle of the extent on the window's centre and flip Y, so larger object Y is
 * higher on the screen.
 */
#include "objects/Fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectFixtures.h"

namespace kaze {
namespace {

constexpr DrawingRect kWindow{10, 304, 10, 304};

// The sum is halved as a real number, so an odd sum keeps its half: 10 + 305 = 315 gives 157.5,
// not 157.
TEST(DrawingRect, CentreIsTheHalvedIntegerSum) {
  EXPECT_EQ(kWindow.CentreX(), 157.0);
  EXPECT_EQ(kWindow.CentreY(), 157.0);
  EXPECT_EQ((DrawingRect{10, 305, 10, 305}).CentreX(), 157.5);
}

// The cube spans -1 to 1 on both axes, so a coordinate lands on 157 - 147 = 10 or 157 + 147 = 304
// and nowhere between.
TEST(FitAndMap, CubeFillsTheWindow) {
  ObjectBase base;
  auto edges = FlattenEdges(base, testing::MakeCube(), {}, 0.0);
  double zoom = 0.0;
  FitAndMap(edges, zoom, kWindow);
  EXPECT_EQ(zoom, 147.0);  // 294 pixels over 2 units
  bool corner_top_right = false, corner_bottom_left = false;
  for (const EdgeNode& e : edges) {
    // Both ends are checked, because FitAndMap has to map the second end of an edge as well as the
    // first.
    for (const auto& [x, y] : {std::pair{e.X1, e.Y1}, std::pair{e.X2, e.Y2}}) {
      EXPECT_TRUE((x == 10 || x == 304) && (y == 10 || y == 304)) << x << "," << y;
      corner_top_right |= x == 304 && y == 10;    // object (1, 1)
      corner_bottom_left |= x == 10 && y == 304;  // object (-1, -1)
    }
  }
  EXPECT_TRUE(corner_top_right);
  EXPECT_TRUE(corner_bottom_left);
}

// The smaller zoom wins, so the picture fits both ways: zx = 294 / 4 = 73.5 against zy = 294 / 2 =
// 147.
TEST(FitAndMap, WidePictureFitsItsWidthAndCentresItsHeight) {
  std::vector<EdgeNode> edges{{-2, -1, 2, 1}, {2, 1, -2, -1}};
  double zoom = 0.0;
  FitAndMap(edges, zoom, kWindow);
  EXPECT_EQ(zoom, 73.5);  // zx = 294 / 4, half of zy
  EXPECT_EQ(edges[0], (EdgeNode{10, 157 + 73.5, 304, 157 - 73.5}));
}

// An axis without extent would mean a division by zero, so it takes kFlatZoom and the other axis
// decides. When both are flat, kFlatZoom itself is the result and the point lands on the centre.
TEST(FitAndMap, FlatAxisTakesTheFlatZoom) {
  std::vector<EdgeNode> vertical{{3, -1, 3, 1}, {3, 1, 3, -1}};
  double zoom = 0.0;
  FitAndMap(vertical, zoom, kWindow);
  EXPECT_EQ(zoom, 147.0);  // zx = FlatZoom, so zy
  EXPECT_EQ(vertical[0], (EdgeNode{157, 304, 157, 10}));

  std::vector<EdgeNode> point{{5, 7, 5, 7}};
  FitAndMap(point, zoom, kWindow);
  EXPECT_EQ(zoom, kFlatZoom);
  EXPECT_EQ(point[0], (EdgeNode{157, 157, 157, 157}));
}

// The first ends span -1 to 1, which gives 147. The far end at 50 has no say and is mapped well
// outside the window, to 157 + 7350 = 7507, without being clamped.
TEST(FitAndMap, MeasuresOnlyTheFirstEnds) {
  std::vector<EdgeNode> edges{{-1, -1, 50, 50}, {1, 1, -1, -1}};
  double zoom = 0.0;
  FitAndMap(edges, zoom, kWindow);
  EXPECT_EQ(zoom, 147.0);
  EXPECT_EQ(edges[0].X2, 157 + 147.0 * 50);
}

TEST(FitAndMap, EmptyListLeavesTheZoom) {
  std::vector<EdgeNode> none;
  double zoom = 3.25;
  FitAndMap(none, zoom, kWindow);
  EXPECT_EQ(zoom, 3.25);
}

// X runs from -1 to 3 and Y from 0 to 4, so the middle is (1, 2). At zoom 10, X = 3 maps to 157 +
// 2 * 10 = 177 and Y = 4 to 157 - 2 * 10 = 137.
TEST(FilledMapping, CentresTheExtentAtTheCallersZoom) {
  const std::vector<Vertex> points{{-1, 0, 5}, {3, 2, 0}, {1, 4, 0}};
  const ScreenMapping map = FilledMapping(points, 10.0, kWindow);
  EXPECT_EQ(map.X(1), 157.0);  // midX = 1
  EXPECT_EQ(map.Y(2), 157.0);  // midY = 2
  EXPECT_EQ(map.X(3), 177.0);
  EXPECT_EQ(map.Y(4), 137.0);  // Y flipped
}

struct PixelCase {
  double mapped;
  std::int16_t rounded, truncated;
};

class PixelRounding : public ::testing::TestWithParam<PixelCase> {};

// Halves go to the even neighbour when rounding (157.5 to 158, 156.5 to 156), while truncation
// drops the fraction towards zero (-3.7 to -3). Out-of-range values stop at the 16-bit limits and
// NaN gives 0.
TEST_P(PixelRounding, WireframeRoundsToEvenFilledTruncates) {
  const PixelCase& c = GetParam();
  EXPECT_EQ(RoundToPixel(c.mapped), c.rounded);
  EXPECT_EQ(TruncateToPixel(c.mapped), c.truncated);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Worked, PixelRounding,
                         ::testing::Values(PixelCase{157.5, 158, 157}, PixelCase{156.5, 156, 156},
                                           PixelCase{-3.7, -4, -3}, PixelCase{-0.5, 0, 0}, PixelCase{2.5000001, 3, 2},
                                           // beyond 16 bits: clamped, never wrapped
                                           PixelCase{32767.4, 32767, 32767}, PixelCase{40000.0, 32767, 32767},
                                           PixelCase{-32768.6, -32768, -32768}, PixelCase{-1e12, -32768, -32768},
                                           PixelCase{kInf, 32767, 32767}, PixelCase{-kInf, -32768, -32768},
                                           PixelCase{std::nan(""), 0, 0}));

}  // namespace
}  // namespace kaze
