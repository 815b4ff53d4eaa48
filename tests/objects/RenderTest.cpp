#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "objects/Drawing.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFixtures.h"
#include "objects/Render.h"
#include "support/RecordingCanvas.h"

namespace kaze {
namespace {

using testing::AddDef;
using testing::AddTitle;
using testing::MakeCube;
using testing::MakeDef;
using testing::MakePart;
using testing::RecordingCanvas;
using Kind = RecordingCanvas::Kind;

class RenderTest : public ::testing::Test {
 protected:
  std::vector<std::vector<ScreenPoint>> Polygons() const {
    std::vector<std::vector<ScreenPoint>> polygons;
    for (const auto& call : canvas.Only(Kind::FillPoly)) polygons.push_back(call.points);
    return polygons;
  }

  ObjectBase base;
  RecordingCanvas canvas;
};

using Segment = std::pair<std::pair<int, int>, std::pair<int, int>>;

Segment Unordered(const RecordingCanvas::Call& line) {
  std::pair a{line.x1, line.y1}, b{line.x2, line.y2};
  return a < b ? Segment{a, b} : Segment{b, a};
}

TEST_F(RenderTest, CubeWireframeDrawsEveryEdgeTwiceUnderItsName) {
  const ObjectDef cube = MakeCube();
  double zoom = 0.0;
  Render(canvas, base, cube, kPictureRect, {}, 0.0, zoom);
  EXPECT_EQ(zoom, 147.0);
  const auto& calls = canvas.Calls();
  ASSERT_EQ(calls.size(), 26u);
  EXPECT_EQ(calls[0].kind, Kind::ClearViewPort);
  EXPECT_EQ(calls[1].kind, Kind::OutTextXY);
  EXPECT_EQ(calls[1].text, "cube ");
  EXPECT_EQ(std::pair(calls[1].x1, calls[1].y1), std::pair(1, 1));
  std::map<Segment, int> times;
  for (const auto& line : canvas.Only(Kind::Line)) ++times[Unordered(line)];
  EXPECT_EQ(canvas.Count(Kind::Line), 24u);
  // Seen face on, the 12 edges of the cube fall onto the 4 sides of the square:
  // each side is a front edge, a back edge, and 4 depth edges collapse onto the corners.
  const Segment top{{10, 10}, {304, 10}};
  EXPECT_EQ(times[top], 4);  // front and back top edges, each drawn by two faces
  int depth_edges = 0;
  for (const auto& [segment, count] : times) {
    if (segment.first == segment.second) depth_edges += count;
  }
  EXPECT_EQ(depth_edges, 8);
}

TEST_F(RenderTest, TurnedCubeShowsTwelveDistinctEdgesEachDrawnTwice) {
  double zoom = 0.0;
  Render(canvas, base, MakeCube(), kPictureRect, {30, 40, 0}, 1.0, zoom);
  std::map<Segment, int> times;
  for (const auto& line : canvas.Only(Kind::Line)) ++times[Unordered(line)];
  EXPECT_EQ(times.size(), 12u);
  for (const auto& [segment, count] : times) EXPECT_EQ(count, 2);
}

TEST_F(RenderTest, CubeFilledDrawsSixClosedFacesFrontLast) {
  double zoom = 147.0;
  Render(canvas, base, MakeCube(), kPictureRect, {}, 0.0, zoom);
  EXPECT_EQ(zoom, 147.0);
  EXPECT_EQ(canvas.Calls().front().kind, Kind::ClearViewPort);
  EXPECT_EQ(canvas.Count(Kind::OutTextXY), 0u);
  const auto polygons = Polygons();
  ASSERT_EQ(polygons.size(), 6u);
  for (const auto& polygon : polygons) {
    ASSERT_EQ(polygon.size(), 5u);
    EXPECT_EQ(polygon.front(), polygon.back());
  }
  // Faces reaching Z = -1 first, in list order (the last defined is the head),
  // then the front face: the full square with its outline.
  const std::vector<ScreenPoint> front{{10, 304}, {10, 10}, {304, 10}, {304, 304}, {10, 304}};
  EXPECT_EQ(polygons.back(), front);
  const std::vector<ScreenPoint> top{{10, 10}, {10, 10}, {304, 10}, {304, 10}, {10, 10}};
  EXPECT_EQ(polygons.front(), top);  // the head of the list: the top face
}

TEST_F(RenderTest, FilledOrderFollowsTheFarthestPoint) {
  // Three squares at different depths, defined near to far: drawn far to near.
  const ObjectDef layers = MakeDef("layer",
                                   {{0, 0, 1},
                                    {1, 0, 1},
                                    {1, 1, 1},  // near
                                    {0, 0, -3},
                                    {2, 0, -3},
                                    {2, 2, -3},  // far
                                    {0, 0, -1},
                                    {3, 0, -1},
                                    {3, 3, -1}},  // middle
                                   {1, 2, 3, 1, 4, 5, 6, 4, 7, 8, 9, 7});
  double zoom = 10.0;
  Render(canvas, base, layers, kPictureRect, {}, 0.0, zoom);
  const auto polygons = Polygons();
  ASSERT_EQ(polygons.size(), 3u);
  // The widths (2, 3, 1 units) tell the layers apart.
  auto width = [](const std::vector<ScreenPoint>& p) {
    auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](auto a, auto b) { return a.x < b.x; });
    return hi->x - lo->x;
  };
  EXPECT_EQ(width(polygons[0]), 20);
  EXPECT_EQ(width(polygons[1]), 30);
  EXPECT_EQ(width(polygons[2]), 10);
}

// The X of the first point of the first surface filled (zoom 1, no
// perspective): surfaces are told apart by their first points' X.
double FirstFilledX(std::vector<Vertex> points) {
  RecordingCanvas canvas;
  const DrawingRect rect{10, 304, 10, 304};
  double min_x = points.front().X, max_x = min_x;
  for (const Vertex& p : points) min_x = std::min(min_x, p.X), max_x = std::max(max_x, p.X);
  FillSurfaces(canvas, points, 0.0, 1.0, rect);
  return canvas.Only(Kind::FillPoly).at(0).points.at(0).x - rect.CentreX() + (min_x + max_x) / 2;
}

TEST(FarthestSurface, TiesGoToTheSurfaceMetFirstAndFirstPointsAreNotCompared) {
  // Surfaces as they lie in the list, each closed by its first point again.
  EXPECT_EQ(FirstFilledX({{0, 0, 0}, {1, 0, -2}, {0, 0, 0}, {5, 0, 0}, {6, 0, -2}, {5, 0, 0}}), 0.0);
  EXPECT_EQ(FirstFilledX({{0, 0, 0}, {1, 0, -2}, {0, 0, 0}, {5, 0, 0}, {6, 0, -3}, {5, 0, 0}}), 5.0);
  // The second surface's first point is the farthest, but only its closing copy
  // counts, and that is compared like any other point.
  EXPECT_EQ(FirstFilledX({{0, 0, 0}, {1, 0, -2}, {0, 0, 0}, {5, 0, -9}, {6, 0, 0}, {5, 0, -9}}), 5.0);
  // The head's own Z seeds the search: its surface comes first unless a later
  // point lies strictly farther than the head.
  EXPECT_EQ(FirstFilledX({{0, 0, -9}, {1, 0, -1}, {0, 0, -9}, {5, 0, 0}, {6, 0, -5}, {5, 0, 0}}), 0.0);
  EXPECT_EQ(FirstFilledX({{0, 0, -4}, {1, 0, -1}, {0, 0, -4}, {5, 0, 0}, {6, 0, -5}, {5, 0, 0}}), 5.0);
}

TEST_F(RenderTest, NegativeZoomMirrorsAboutTheCentre) {
  const ObjectDef triangle = MakeDef("tri  ", {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {1, 2, 3, 1});
  double zoom = 10.0;
  Render(canvas, base, triangle, kPictureRect, {}, 0.0, zoom);
  const auto upright = Polygons().at(0);
  canvas.Forget();
  zoom = -10.0;
  Render(canvas, base, triangle, kPictureRect, {}, 0.0, zoom);
  const auto mirrored = Polygons().at(0);
  EXPECT_EQ(zoom, -10.0);
  ASSERT_EQ(mirrored.size(), upright.size());
  for (std::size_t i = 0; i < upright.size(); ++i) {
    EXPECT_EQ(mirrored[i].x, 314 - upright[i].x);
    EXPECT_EQ(mirrored[i].y, 314 - upright[i].y);
  }
}

TEST_F(RenderTest, PerspectiveNeverChoosesTheKind) {
  for (const double perspective : {0.0, 1.0, -1.0, 10.0}) {
    canvas.Forget();
    double zoom = 0.0;
    Render(canvas, base, MakeCube(), kPictureRect, {20, 30, 0}, perspective, zoom);
    EXPECT_EQ(canvas.Count(Kind::Line), 24u) << perspective;
    canvas.Forget();
    Render(canvas, base, MakeCube(), kPictureRect, {20, 30, 0}, perspective, zoom);
    EXPECT_EQ(canvas.Count(Kind::FillPoly), 6u) << perspective;
    EXPECT_EQ(canvas.Count(Kind::Line), 0u) << perspective;
  }
}

ObjectDef Ring(std::size_t distinct) {
  ObjectDef def;
  def.Name = "ring ";
  for (std::size_t i = 0; i < distinct; ++i) {
    def.Vertices.push_back({static_cast<double>(i % 4), static_cast<double>(i / 4), 0.0});
    def.Surfaces.push_back({static_cast<std::int16_t>(i + 1)});
  }
  def.Surfaces.push_back({1});
  return def;
}

TEST_F(RenderTest, FourteenEntriesAreFilledAsOnePolygon) {
  double zoom = 10.0;
  Render(canvas, base, Ring(13), kPictureRect, {}, 0.0, zoom);
  const auto polygons = Polygons();
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].size(), 14u);
  EXPECT_EQ(polygons[0].front(), polygons[0].back());
}

TEST_F(RenderTest, LongerSurfaceFillsFourteenPointsAndLeavesTheRest) {
  double zoom = 10.0;
  Render(canvas, base, Ring(14), kPictureRect, {}, 0.0, zoom);
  const auto polygons = Polygons();
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].size(), 14u);
  EXPECT_EQ(polygons[1].size(), 1u);
  EXPECT_EQ(polygons[1][0], polygons[0][0]);  // the closing copy stayed behind
}

TEST_F(RenderTest, UnclosedSurfacesStopAtTheEndOfTheList) {
  const ObjectDef open = MakeDef("open ", {{0, 0, 0}, {1, 0, 0}, {1, 1, -1}, {0, 1, 0}}, {1, 2, 3, 1, 2, 3, 4});
  double zoom = 10.0;
  Render(canvas, base, open, kPictureRect, {}, 0.0, zoom);
  std::size_t points = 0;
  for (const auto& polygon : Polygons()) points += polygon.size();
  EXPECT_EQ(points, 7u);  // every point drawn once, the list emptied
  zoom = 0.0;
  canvas.Forget();
  Render(canvas, base, open, kPictureRect, {}, 0.0, zoom);
  EXPECT_EQ(canvas.Count(Kind::Line), 5u);  // 1-2, 2-3, 3-1, then 2-3, 3-4 of the open run
}

TEST_F(RenderTest, HalfPixelCentreRoundsToEvenInTheWireframeAndTruncatesWhenFilled) {
  // A single point lands on the centre of the drawing rectangle.
  const ObjectDef dot = MakeDef("dot  ", {{3, 4, 0}}, {1, 1});
  const struct {
    std::int16_t right_bottom;
    int wire, filled;
  } cases[] = {{305, 158, 157}, {303, 156, 156}, {304, 157, 157}};
  for (const auto& c : cases) {
    DrawingRect rect = kPictureRect;
    rect.Right = rect.Bottom = c.right_bottom;
    canvas.Forget();
    double zoom = 0.0;
    Render(canvas, base, dot, rect, {}, 0.0, zoom);
    ASSERT_EQ(canvas.Count(Kind::Line), 1u);
    const auto line = canvas.Only(Kind::Line)[0];
    EXPECT_EQ(std::vector<int>({line.x1, line.y1, line.x2, line.y2}), std::vector<int>(4, c.wire));
    canvas.Forget();
    Render(canvas, base, dot, rect, {}, 0.0, zoom);
    EXPECT_EQ(Polygons().at(0), (std::vector<ScreenPoint>(
                                    2, {static_cast<std::int16_t>(c.filled), static_cast<std::int16_t>(c.filled)})));
  }
}

TEST_F(RenderTest, NothingToDraw) {
  const ObjectDef empty = MakeDef("void ", {}, {});
  double zoom = 0.0;
  Render(canvas, base, empty, kPictureRect, {}, 1.0, zoom);
  EXPECT_EQ(zoom, 0.0);
  ASSERT_EQ(canvas.Calls().size(), 2u);
  EXPECT_EQ(canvas.Calls()[1].text, "void ");
  canvas.Forget();
  zoom = 5.0;
  Render(canvas, base, empty, kPictureRect, {}, 1.0, zoom);
  ASSERT_EQ(canvas.Calls().size(), 1u);
  EXPECT_EQ(canvas.Calls()[0].kind, Kind::ClearViewPort);
}

TEST_F(RenderTest, SameArgumentsSamePicture) {
  AddTitle(base);
  AddDef(base, MakeCube());
  const ObjectDef pair = MakeDef("pair ", {}, {}, {MakePart("cube "), MakePart("cube ", {10, 20, 30}, {3, 0, 0})});
  for (const double zoom_in : {0.0, 25.0}) {
    RecordingCanvas first, second;
    double zoom1 = zoom_in, zoom2 = zoom_in;
    Render(first, base, pair, kPictureRect, {45, -45, 0}, 10.0, zoom1);
    Render(second, base, pair, kPictureRect, {45, -45, 0}, 10.0, zoom2);
    EXPECT_EQ(zoom1, zoom2);
    ASSERT_EQ(first.Calls().size(), second.Calls().size());
    for (std::size_t i = 0; i < first.Calls().size(); ++i) {
      EXPECT_EQ(first.Calls()[i].points, second.Calls()[i].points);
      EXPECT_EQ(Unordered(first.Calls()[i]), Unordered(second.Calls()[i]));
    }
  }
}

TEST_F(RenderTest, SelfIncludingObjectIsDrawnOnce) {
  AddTitle(base);
  ObjectDef cube = MakeCube();
  cube.Parts.push_back(MakePart("cube ", {0, 0, 45}, {1, 0, 0}));
  AddDef(base, std::move(cube));
  double zoom = 0.0;
  Render(canvas, base, *base.At(1), kPictureRect, {}, 0.0, zoom);
  EXPECT_EQ(canvas.Count(Kind::Line), 24u);
  zoom = 10.0;
  canvas.Forget();
  Render(canvas, base, *base.At(1), kPictureRect, {}, 0.0, zoom);
  EXPECT_EQ(canvas.Count(Kind::FillPoly), 6u);
}

TEST_F(RenderTest, HugeCoordinatesAreClampedNotWrapped) {
  const ObjectDef far = MakeDef("far  ", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, {1, 2, 3, 1});
  double zoom = 1e7;
  Render(canvas, base, far, kPictureRect, {}, 0.0, zoom);
  const auto polygon = Polygons().at(0);
  for (const ScreenPoint p : polygon) {
    EXPECT_TRUE(p.x == -32768 || p.x == 32767) << p.x;
    EXPECT_TRUE(p.y == -32768 || p.y == 32767) << p.y;
  }
  // (1, 1) lies up and to the right: the largest x, the smallest y.
  EXPECT_TRUE(std::any_of(polygon.begin(), polygon.end(), [](ScreenPoint p) { return p.x == 32767 && p.y == -32768; }));
}

TEST_F(RenderTest, PointsAtTheEyeDoNotBreakTheDrawing) {
  const ObjectDef through = MakeDef("eye  ", {{1, 1, 0}, {2, 1, 300}, {1, 2, 400}}, {1, 2, 3, 1});
  double zoom = 0.0;
  Render(canvas, base, through, kPictureRect, {}, 1.0, zoom);
  EXPECT_EQ(canvas.Count(Kind::Line), 3u);
  EXPECT_TRUE(std::isfinite(zoom));
  canvas.Forget();
  zoom = 10.0;
  Render(canvas, base, through, kPictureRect, {}, 1.0, zoom);
  ASSERT_EQ(canvas.Count(Kind::FillPoly), 1u);
  EXPECT_EQ(Polygons()[0].size(), 4u);
}

// 2^22 cubes, about 125 million points: past the budget, so nothing is
// flattened, both kinds say so in the viewport, and the next object draws.
TEST_F(RenderTest, ObjectPastTheBudgetIsNamedInsteadOfDrawn) {
  testing::AddDoublingLevels(base, 22);
  const ObjectDef& huge = *base.At(1);
  for (const double zoom_in : {0.0, 10.0}) {
    canvas.Forget();
    double zoom = zoom_in;
    EXPECT_TRUE(Render(canvas, base, huge, kPictureRect, {45, -45, 0}, 10.0, zoom).too_complex);
    EXPECT_EQ(zoom, zoom_in);
    const auto& calls = canvas.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::ClearViewPort);
    EXPECT_EQ(calls[1].text, "l0   ");
    EXPECT_EQ(std::pair(calls[1].x1, calls[1].y1), std::pair(1, 1));
    EXPECT_EQ(calls[2].text, "too complex to draw");
    EXPECT_EQ(std::pair(calls[2].x1, calls[2].y1), std::pair(1, 10));  // the next 8-pixel line
  }
  canvas.Forget();
  double zoom = 0.0;
  EXPECT_FALSE(Render(canvas, base, *base.At(20), kPictureRect, {}, 0.0, zoom).too_complex);  // 2^3 cubes
  EXPECT_EQ(canvas.Count(Kind::Line), 8u * 24u);
}

TEST_F(RenderTest, LargeObjectWithinTheBudgetIsDrawn) {
  // 2^12 cubes, 24,576 faces: far more than any object of the program.
  testing::AddDoublingLevels(base, 12);
  double zoom = 5.0;
  EXPECT_FALSE(Render(canvas, base, *base.At(1), kPictureRect, {}, 0.0, zoom).too_complex);
  EXPECT_EQ(canvas.Count(Kind::FillPoly), 4096u * 6u);
}

}  // namespace
}  // namespace kaze
