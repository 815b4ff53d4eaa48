// FillPoly: even-odd fill at pixel centres, then the outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "platform/Graphics.h"

namespace kaze {
namespace {

using Polygon = std::vector<ScreenPoint>;

// Even-odd rule by a ray to the right from the pixel centre (px, py); an edge
// counts for the scanlines from its upper end up to, not including, its lower end.
bool InsideEvenOdd(const Polygon& polygon, std::int64_t px, std::int64_t py) {
  bool inside = false;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ScreenPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    // Skips edges with both ends on the same side of the scanline, horizontal ones included, so
    // den is not zero below. A vertex shared by a rising and a falling edge is thus counted
    // consistently.
    if ((a.y > py) == (b.y > py)) continue;
    const std::int64_t den = std::int64_t{b.y} - a.y;
    // num / den is the distance from px to the crossing, kept as a fraction to avoid rounding. For
    // the edge (0,0) to (10,10) and the pixel (2,4), den is 10 and num is -20 + 40 = 20, so the
    // crossing lies 2 to the right. The product needs 64 bits for far-apart vertices.
    const std::int64_t num = (a.x - px) * den + (py - a.y) * (std::int64_t{b.x} - a.x);
    // A crossing exactly at px does not count. A pixel on a left edge therefore still sees the
    // right edge and is inside, while one on the right edge is outside, which lets neighbours
    // share an edge without overlap.
    if ((num > 0) == (den > 0) && num != 0) inside = !inside;  // crossing right of px
  }
  return inside;
}

// Tells whether a pixel centre lies exactly on a side: a zero cross product puts it on the side's
// line, and the bounds keep it between the ends. Unlike the even-odd test it adds no closing side,
// so the polygon must repeat its first vertex at the end.
bool OnOutline(const Polygon& polygon, std::int64_t px, std::int64_t py) {
  for (std::size_t i = 0; i + 1 < polygon.size(); ++i) {
    const ScreenPoint a = polygon[i], b = polygon[i + 1];
    const std::int64_t cross = (std::int64_t{b.x} - a.x) * (py - a.y) - (std::int64_t{b.y} - a.y) * (px - a.x);
    if (cross == 0 && px >= std::min(a.x, b.x) && px <= std::max(a.x, b.x) && py >= std::min(a.y, b.y) &&
        py <= std::max(a.y, b.y))
      return true;
  }
  return false;
}

// Moves between viewport and screen coordinates. The sums are narrowed to 16 bits, so they must
// fit that range.
Polygon Offset(const Polygon& polygon, int dx, int dy) {
  Polygon moved;
  for (auto p : polygon) moved.push_back({static_cast<std::int16_t>(p.x + dx), static_cast<std::int16_t>(p.y + dy)});
  return moved;
}

// Repeats the first vertex at the end so that the outline has its last side. The polygon must not
// be empty.
Polygon Closed(Polygon polygon) {
  polygon.push_back(polygon.front());
  return polygon;
}

// Gives 3 to 14 vertices with coordinates from lo to hi inclusive. Sides may cross and vertices
// may coincide, and the caller's fixed seed makes a failure repeatable.
Polygon RandomPolygon(std::mt19937& random, int lo, int hi) {
  std::uniform_int_distribution<int> count(3, 14), coordinate(lo, hi);
  Polygon polygon(static_cast<std::size_t>(count(random)));
  for (auto& p : polygon)
    p = {static_cast<std::int16_t>(coordinate(random)), static_cast<std::int16_t>(coordinate(random))};
  return polygon;
}

// The convex hull (counter-clockwise, no collinear points) of random points.
Polygon RandomConvexPolygon(std::mt19937& random, int lo, int hi) {
  Polygon points = RandomPolygon(random, lo, hi);
  std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  auto cross = [](ScreenPoint o, ScreenPoint a, ScreenPoint b) {
    return (std::int64_t{a.x} - o.x) * (b.y - o.y) - (std::int64_t{a.y} - o.y) * (b.x - o.x);
  };
  // The two passes append at most n and n - 1 points, so 2n slots are enough.
  Polygon hull(2 * points.size());
  std::size_t k = 0;
  // Builds one side of the hull from left to right, dropping the last kept point while it makes no
  // strict left turn. For the corners of a 4 by 4 square, (0,4) is dropped when (4,0) arrives, as
  // the cross product is -16.
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // Comes back from right to left for the other side, starting at the last point but one. The
  // bound t protects the finished first side from being popped.
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The way back ends on the starting point, which is stored twice; the second copy is dropped.
  hull.resize(k - 1);
  return hull;
}

// The two polygons on either side of the chord from vertex 0 to vertex k.
std::pair<Polygon, Polygon> SplitAtChord(const Polygon& polygon, std::size_t k) {
  // Both parts contain vertices 0 and k, so each has the chord as a side. With 5 vertices and k =
  // 2 they are 0,1,2 and 2,3,4,0.
  Polygon first(polygon.begin(), polygon.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  Polygon second(polygon.begin() + static_cast<std::ptrdiff_t>(k), polygon.end());
  second.push_back(polygon.front());
  return {first, second};
}

// Gives one byte per screen pixel, row after row, so index i is the pixel (i % kScreenWidth, i /
// kScreenWidth). The outline is left out because two parts would both paint their shared chord.
std::vector<std::uint8_t> FillMask(const Polygon& polygon) {
  Framebuffer frame;
  Graphics graphics(frame);
  graphics.SetViewPort(0, 0, 639, 479, false);
  graphics.SetFillStyle(FillStyle::Solid, 1);
  graphics.FillPolyInterior(polygon);
  std::vector<std::uint8_t> mask;
  for (int y = 0; y < kScreenHeight; ++y) mask.insert(mask.end(), frame.Row(y), frame.Row(y) + kScreenWidth);
  return mask;
}

int CountColour(const Framebuffer& frame, int colour) {
  std::ptrdiff_t count = 0;
  for (int y = 0; y < kScreenHeight; ++y) count += std::count(frame.Row(y), frame.Row(y) + kScreenWidth, colour);
  return static_cast<int>(count);
}

// Starts from a screen of colour 5, so that untouched pixels differ from both a fill in colour 0
// and the outline in colour 15.
class GraphicsFillPolyTest : public ::testing::Test {
 protected:
  GraphicsFillPolyTest() {
    graphics.SetBkColor(5);
    graphics.ClearViewPort();
    graphics.SetBkColor(0);
    graphics.SetFillStyle(FillStyle::Solid, 0);
  }
  Framebuffer frame;
  Graphics graphics{frame};
};

TEST_F(GraphicsFillPolyTest, SquareHasItsInteriorInTheFillColourAndItsOutlineInTheDrawingColour) {
  graphics.SetViewPort(10, 10, 100, 100, true);
  const Polygon square{{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
  graphics.FillPoly(square);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // The viewport starts at 10, so vertices at 2 and 8 land on screen at 12 and 18, leaving 13
      // to 17 as interior.
      const bool border = (x == 12 || x == 18) && y >= 12 && y <= 18;
      const bool border_h = (y == 12 || y == 18) && x >= 12 && x <= 18;
      const bool interior = x > 12 && x < 18 && y > 12 && y < 18;
      const int expected = border || border_h ? 15 : interior ? 0 : 5;
      ASSERT_EQ(frame.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(GraphicsFillPolyTest, FillIsTheEvenOddRuleAtPixelCentres) {
  std::mt19937 random(3);
  for (int n = 0; n < 60; ++n) {
    const Polygon polygon = RandomPolygon(random, -40, 200);
    Framebuffer fresh;
    Graphics g(fresh);
    g.SetViewPort(30, 40, 300, 300, false);
    g.SetFillStyle(FillStyle::Solid, 1);
    g.FillPolyInterior(polygon);
    // The viewport's origin is added so that the reference works in screen coordinates. Polygons
    // then reach at most x 230 and y 240, within the 250 by 250 scan.
    const Polygon on_screen = Offset(polygon, 30, 40);
    int inside_count = 0;
    for (int y = 0; y < 250; ++y) {
      for (int x = 0; x < 250; ++x) {
        const bool inside = InsideEvenOdd(on_screen, x, y);
        inside_count += inside;
        ASSERT_EQ(fresh.At(x, y) == 1, inside) << "polygon " << n << " pixel " << x << "," << y;
      }
    }
    // Counting over the whole screen also catches pixels painted beyond the scanned part.
    EXPECT_EQ(CountColour(fresh, 1), inside_count);
  }
}

// A clip that cuts the polygons: edges then start below their upper ends, on
// the clip's first row, often one or two rows down.
TEST_F(GraphicsFillPolyTest, ClippedFillIsTheEvenOddRuleInsideTheViewport) {
  std::mt19937 random(9);
  std::uniform_int_distribution<int> corner(0, 60), size(0, 80);
  for (int n = 0; n < 400; ++n) {
    const Polygon polygon = n % 2 ? RandomPolygon(random, 0, 120) : RandomConvexPolygon(random, 0, 120);
    // A size of 0 gives a viewport one pixel wide or high, since both corners belong to it.
    const int x1 = corner(random), y1 = corner(random), x2 = x1 + size(random), y2 = y1 + size(random);
    Framebuffer fresh;
    Graphics g(fresh);
    g.SetViewPort(x1, y1, x2, y2, true);
    g.SetFillStyle(FillStyle::Solid, 1);
    // Drawing coordinates are relative to the viewport, so its origin is taken off first and the
    // polygon stays in place on screen wherever the clip lies.
    g.FillPolyInterior(Offset(polygon, -x1, -y1));
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 160; ++x) {
        const bool in_view = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(fresh.At(x, y) == 1, in_view && InsideEvenOdd(polygon, x, y))
            << "polygon " << n << " pixel " << x << "," << y;
      }
  }
}

// Two convex polygons on either side of a chord: every pixel of the whole is
// filled by exactly one of them, so there is neither a gap nor an overlap.
TEST_F(GraphicsFillPolyTest, AdjacentPolygonsLeaveNoGapAndDoNotOverlap) {
  std::mt19937 random(5);
  int tested = 0;
  for (int n = 0; n < 200 && tested < 60; ++n) {
    const Polygon whole = RandomConvexPolygon(random, -30, 500);
    // A triangle has no diagonal, and size - 3 would make the modulus below zero.
    if (whole.size() < 4) continue;
    ++tested;
    // k runs from 2 to size - 2: for 5 vertices, 2 or 3.
    const std::size_t k = 2 + random() % (whole.size() - 3);  // a diagonal, not a side
    const auto [left, right] = SplitAtChord(whole, k);
    const auto a = FillMask(left), b = FillMask(right), c = FillMask(whole);
    for (std::size_t i = 0; i < c.size(); ++i) {
      // A pixel passes when the parts do not both fill it and their union agrees with the whole.
      if (!(a[i] && b[i]) && (a[i] || b[i]) == (c[i] != 0)) continue;
      FAIL() << (a[i] && b[i] ? "overlap" : "gap") << " at " << i % kScreenWidth << "," << i / kScreenWidth;
    }
  }
  // Guards against the loop running out of draws with too few polygons tested.
  EXPECT_EQ(tested, 60);
}

// For any polygon, even self-intersecting, cut along a chord, the even-odd
// fills of the two parts differ exactly by the fill of the whole.
TEST_F(GraphicsFillPolyTest, PartsOfAnyPolygonCombineExactly) {
  std::mt19937 random(9);
  for (int n = 0; n < 40; ++n) {
    Polygon whole = RandomPolygon(random, -60, 600);
    // A fourth vertex keeps the modulus below from being zero.
    if (whole.size() < 4) whole.push_back({100, 100});
    const std::size_t k = 2 + random() % (whole.size() - 3);
    const auto [first, second] = SplitAtChord(whole, k);
    const auto a = FillMask(first), b = FillMask(second), c = FillMask(whole);
    for (std::size_t i = 0; i < c.size(); ++i) {
      // The chord is a side of both parts, so its crossings cancel. Unlike convex halves, these
      // parts may overlap, and where both fill a pixel the whole must leave it empty.
      if ((a[i] != b[i]) == (c[i] != 0)) continue;
      FAIL() << "polygon " << n << " at " << i % kScreenWidth << "," << i / kScreenWidth;
    }
  }
}

// Fill and outline together paint every pixel whose centre lies inside or on
// the polygon, and nothing else but the outline's own pixels.
TEST_F(GraphicsFillPolyTest, FillAndOutlineCoverTheClassicalPixels) {
  std::mt19937 random(13);
  for (int n = 0; n < 60; ++n) {
    const Polygon polygon = Closed(RandomPolygon(random, 0, 220));
    Framebuffer filled, outline;
    Graphics g(filled), lines(outline);
    g.SetFillStyle(FillStyle::Solid, 1);
    g.SetColor(2);
    g.FillPoly(polygon);
    // The same sides drawn alone on a second screen show which pixels belong to the outline.
    for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
      lines.Line(polygon[i].x, polygon[i].y, polygon[i + 1].x, polygon[i + 1].y);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 240; ++x) {
        const bool classical = InsideEvenOdd(polygon, x, y) || OnOutline(polygon, x, y);
        const int got = filled.At(x, y);
        // The outline is drawn over the fill, so its colour is expected first, even where the
        // pixel is inside.
        const int expected = outline.At(x, y) ? 2 : classical ? 1 : 0;
        ASSERT_EQ(got, expected) << "polygon " << n << " pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsFillPolyTest, FourteenPointSurfaceIsFilledWithAllItsPoints) {
  Polygon polygon;
  for (int i = 0; i < 13; ++i) {
    const double angle = 2 * std::numbers::pi * i / 13;
    polygon.push_back({static_cast<std::int16_t>(std::lround(150 + 100 * std::cos(angle))),
                       static_cast<std::int16_t>(std::lround(150 + 100 * std::sin(angle)))});
  }
  polygon = Closed(polygon);
  // Thirteen distinct vertices and the repeated first one.
  ASSERT_EQ(polygon.size(), 14u);
  graphics.SetViewPort(320, 160, 636, 476, false);
  graphics.SetFillStyle(FillStyle::Solid, 3);
  graphics.FillPoly(polygon);
  for (auto p : polygon) EXPECT_EQ(frame.At(320 + p.x, 160 + p.y), 15);
  EXPECT_EQ(frame.At(320 + 150, 160 + 150), 3);
  // The top vertex, at i = 10, rounds to y 51, so y 45 is clear of the outline.
  EXPECT_EQ(frame.At(320 + 150, 160 + 45), 5);  // above the top vertex
  const Polygon on_screen = Offset(polygon, 320, 160);
  for (int y = 160; y < 420; ++y)
    for (int x = 320; x < 580; ++x)
      if (frame.At(x, y) != 15) {
        ASSERT_EQ(frame.At(x, y) == 3, InsideEvenOdd(on_screen, x, y)) << x << "," << y;
      }
}

TEST_F(GraphicsFillPolyTest, DegeneratePolygonsDrawOnlyTheirPoints) {
  graphics.SetFillStyle(FillStyle::Solid, 1);
  graphics.FillPoly({});
  EXPECT_EQ(CountColour(frame, 5), kScreenWidth * kScreenHeight);

  const Polygon one{{20, 30}};
  graphics.FillPoly(one);
  EXPECT_EQ(frame.At(20, 30), 15);
  EXPECT_EQ(CountColour(frame, 15), 1);

  const Polygon two{{40, 40}, {50, 45}};
  graphics.FillPoly(two);
  // Counts add up, as the screen is not cleared between shapes. This line spans x 40 to 50 and
  // takes one pixel per column, 11 in all.
  EXPECT_EQ(CountColour(frame, 15), 1 + 11);

  const Polygon flat{{60, 60}, {70, 70}, {80, 80}, {60, 60}};
  graphics.FillPoly(flat);
  // The vertices lie on one diagonal from 60 to 80, so going back over it adds nothing to its 21
  // pixels.
  EXPECT_EQ(CountColour(frame, 15), 1 + 11 + 21);
  EXPECT_EQ(CountColour(frame, 1), 0);
}

// A polygon partly outside the viewport: with clip on its part inside is what
// the unclipped drawing puts there, and nothing lands outside.
TEST_F(GraphicsFillPolyTest, ClipOnKeepsThePolygonInsideTheViewport) {
  const Polygon polygon{{-50, -20}, {150, 10}, {60, 200}, {-50, -20}};
  Framebuffer clipped, unclipped;
  Graphics on(clipped), off(unclipped);
  for (Graphics* g : {&on, &off}) {
    g->SetFillStyle(FillStyle::Solid, 1);
    g->SetViewPort(100, 100, 199, 199, g == &on);
    g->FillPoly(polygon);
  }
  int outside = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool in_view = x >= 100 && x <= 199 && y >= 100 && y <= 199;
      ASSERT_EQ(clipped.At(x, y), in_view ? unclipped.At(x, y) : 0) << x << "," << y;
      outside += !in_view && unclipped.At(x, y) != 0;
    }
  }
  // Without this, the comparison could pass on a polygon that needed no clipping.
  EXPECT_GT(outside, 1000);  // without clipping it reaches beyond the viewport
}

TEST_F(GraphicsFillPolyTest, ExtremeCoordinatesFillTheScreenPartOnly) {
  // The vertices sit at the ends of the 16-bit range, so differences reach 65535 and their
  // products exceed 32 bits. At row 0 the polygon spans about -16384 to 16383, far wider than the
  // screen, so no outline shows.
  const Polygon huge{{-32768, -32768}, {32767, -32768}, {0, 32767}, {-32768, -32768}};
  graphics.SetViewPort(0, 0, 639, 479, false);
  graphics.SetFillStyle(FillStyle::Solid, 2);
  graphics.FillPoly(huge);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(frame.At(x, y), 2) << x << "," << y;
}

}  // namespace
}  // namespace kaze
