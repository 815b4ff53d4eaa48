// The shipped mental-rotation set: the object base workspace/MROT.STR and its
// image descriptions workspace/MROT.IDF. The objects are chains of ten cubes
// whose partners cannot be turned into them, and every one of the 80 views is
// drawn right by the farthest-first filled drawing and lies inside the picture,
// with no sliver of a hidden face sticking out past an outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "objects/CubeFigures.h"
#include "objects/Drawing.h"
#include "objects/Flattening.h"
#include "objects/Geometry.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/Graphics.h"
#include "platform/ReadFile.h"
#include "protocol/MirrorPairs.h"
#include "slides/ImageDescriptions.h"
#include "support/RecordingCanvas.h"
#include "support/ScanningFill.h"

namespace kaze {
namespace {

std::string Shipped(const char* name) {
  const auto bytes = files::ReadWhole((std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / name).string());
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

ObjectList ShippedObjects(const char* name) {
  auto parsed = ParseObjectFile(Shipped(name));
  EXPECT_TRUE(parsed.has_value());
  return parsed ? std::move(*parsed) : ObjectList{};
}

void LoadShippedBase(ObjectBase& base) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace");
  EXPECT_TRUE(LoadObjectBase(base, "MROT"));
  std::filesystem::current_path(previous);
}

// The cubes of one of the shipped objects, which are made of nothing else.
CubeArm Cells(const ObjectDef& def) {
  const auto cells = CubeCells(def);
  EXPECT_TRUE(cells.has_value()) << def.Name.str() << " is not made of unturned cubes at whole-unit origins";
  return cells.value_or(CubeArm{});
}

TEST(ShippedExperiment, TitleAndCubeFirstThenEightObjectsInImageOrder) {
  const ObjectList objects = ShippedObjects("MROT.STR");
  const ObjectList deflt = ShippedObjects("DEFLT.STR");
  ASSERT_EQ(objects.size(), 10u);
  EXPECT_EQ(*objects[0], *deflt[0]);
  EXPECT_EQ(*objects[1], *deflt[1]);
  EXPECT_EQ(objects[1]->Name, "cube ");
  for (int n = 0; n < 8; ++n) {
    const ObjectDef& def = *objects[2 + n];
    EXPECT_EQ(def.Name, "ob" + std::to_string(101 + n));
    EXPECT_TRUE(def.Vertices.empty() && def.Surfaces.empty());
    EXPECT_EQ(def.Parts.size(), 10u);
  }
  EXPECT_EQ(FormatObjectFile(objects), Shipped("MROT.STR"));  // written as the program writes it
}

TEST(ShippedExperiment, EachObjectIsABentChainOfTenCubesAndItsPartnerItsMirror) {
  const ObjectList objects = ShippedObjects("MROT.STR");
  ASSERT_EQ(objects.size(), 10u);
  std::vector<CubeArm> cells;
  for (int n = 0; n < 8; ++n) cells.push_back(Cells(*objects[2 + n]));
  for (int n = 0; n < 8; ++n) {
    const CubeArm& c = cells[n];
    SCOPED_TRACE(objects[2 + n]->Name.str());
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(ArmFault(c), std::nullopt);  // one chain, each cube touching only its neighbours
    EXPECT_EQ(Bends(c), 3);
    EXPECT_EQ(ArmAxes(c), 3);  // the arms do not lie in one plane
  }
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(cells[n + 4], Mirrored(cells[n])) << "ob" << 105 + n << " mirrors ob" << 101 + n;
    EXPECT_FALSE(SomeTurnMaps(cells[n], cells[n + 4])) << "ob" << 101 + n << " turns into its partner";
    EXPECT_TRUE(SomeTurnMaps(cells[n], cells[n]));  // the check itself finds the identity
    for (int m = n + 1; m < 4; ++m) {
      EXPECT_FALSE(SomeTurnMaps(cells[n], cells[m])) << n << " " << m;
      EXPECT_FALSE(SomeTurnMaps(cells[n], cells[m + 4])) << n << " " << m;
    }
  }
}

// The declared mirror pairs beside the base are the partners above.
TEST(ShippedExperiment, TheMirrorPairsAreDeclaredBesideTheBase) {
  const auto pairs = ParseMirrorPairs(Shipped("MROT.MIR"), "MROT.MIR");
  ASSERT_TRUE(pairs.has_value()) << pairs.error().Message();
  ObjectBase base;
  LoadShippedBase(base);
  ASSERT_EQ(pairs->size(), 4u);
  for (int n = 0; n < 4; ++n) {
    const std::string figure = "ob" + std::to_string(101 + n);
    const std::string mirror = "ob" + std::to_string(105 + n);
    EXPECT_EQ(pairs->MirrorOf(figure), mirror);
    EXPECT_EQ(Cells(*base.At(base.PositionOf(PaddedName(mirror)))),
              Mirrored(Cells(*base.At(base.PositionOf(PaddedName(figure))))));
  }
}

ImageDesc Description(const std::vector<ImageDesc>& all, int image) { return all[static_cast<std::size_t>(image - 1)]; }

TEST(ShippedExperiment, EightyDescriptionsOfTenViewsEachWithOneZoomAndPerspective) {
  const std::vector<ImageDesc> all = ParseImageDescriptions(Shipped("MROT.IDF"));
  ASSERT_EQ(all.size(), 80u);
  for (int image = 1; image <= 80; ++image) {
    const ImageDesc d = Description(all, image);
    SCOPED_TRACE(image);
    EXPECT_EQ(d.Object, "ob" + std::to_string(101 + (image - 1) / 10));
    // Ten views 20 degrees apart, 5 degrees off the axes so that no face is seen edge on.
    EXPECT_EQ(d.RotY, -5 + 20 * ((image - 1) % 10));
    EXPECT_EQ(d.Zoom, all[0].Zoom);
    EXPECT_EQ(d.Perspective, all[0].Perspective);
    EXPECT_EQ(d.RotX, all[0].RotX);
    EXPECT_EQ(d.RotZ, 0);
  }
  EXPECT_NE(all[0].Zoom, 0.0);  // a fixed zoom: no fitting per view
  EXPECT_NE(all[0].RotX, 0);    // a tilt that shows the tops of the arms
}

// One surface as drawn: its mapped corners and their depths, in drawing order.
struct DrawnSurface {
  std::vector<std::array<double, 3>> corners;  // screen x, y and the depth Z
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  void Add(const std::array<double, 3>& corner) {
    corners.push_back(corner);
    left = std::min(left, corner[0]), right = std::max(right, corner[0]);
    top = std::min(top, corner[1]), bottom = std::max(bottom, corner[1]);
  }
  double Area() const {
    double twice = 0.0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % corners.size()];
      twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::abs(twice) / 2.0;
  }
  bool Covers(double x, double y) const {
    if (x < left || x > right || y < top || y > bottom) return false;
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const auto& a = corners[i];
      const auto& b = corners[j];
      if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) inside = !inside;
    }
    return inside;
  }
  // The depth of the plane through the corners at a screen point (parallel projection).
  double DepthAt(double x, double y) const {
    const auto& a = corners[0];
    const auto& b = corners[1];
    const auto& c = corners[2];
    const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    const double u = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
    const double v = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
    return a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2]);
  }
};

// The surfaces in the order the filled drawing takes them (farthest first),
// mapped as it maps them around the picture's centre at the given zoom.
std::vector<DrawnSurface> DrawingOrder(const ObjectBase& base, const ObjectDef& def, const ImageDesc& d) {
  std::vector<Vertex> points = FlattenPoints(base, def, {d.RotX, d.RotY, d.RotZ});
  std::vector<Vertex> projected;
  for (const Vertex& p : points) projected.push_back(Project(p, d.Perspective));
  double min_x = projected[0].X, max_x = min_x, min_y = projected[0].Y, max_y = min_y;
  for (const Vertex& p : projected) {
    min_x = std::min(min_x, p.X), max_x = std::max(max_x, p.X);
    min_y = std::min(min_y, p.Y), max_y = std::max(max_y, p.Y);
  }
  const double centre = (10 + 304) / 2.0, mid_x = (min_x + max_x) / 2, mid_y = (min_y + max_y) / 2;
  std::vector<DrawnSurface> order;
  while (!points.empty()) {
    const std::size_t first = testing::FarthestSurfacePosition(points) - 1;
    std::size_t end = first + 1;
    while (end < points.size() && !SameVertex(points[end], points[first])) ++end;
    DrawnSurface surface;
    for (std::size_t i = first; i < end; ++i) {
      const Vertex p = Project(points[i], d.Perspective);
      surface.Add({centre + d.Zoom * (p.X - mid_x), centre - d.Zoom * (p.Y - mid_y), points[i].Z});
    }
    order.push_back(std::move(surface));
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(first),
                 points.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, points.size())));
  }
  return order;
}

TEST(ShippedExperiment, EveryViewLiesInThePictureAndNoFarFaceIsPaintedOverANearOne) {
  ObjectBase base;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace");
  ASSERT_TRUE(LoadObjectBase(base, "MROT"));
  std::filesystem::current_path(previous);
  const std::vector<ImageDesc> all = ParseImageDescriptions(Shipped("MROT.IDF"));
  ASSERT_EQ(all.size(), 80u);
  ASSERT_EQ(all[0].Perspective, 0.0);  // the depth test below takes a parallel projection
  for (int image = 1; image <= 80; ++image) {
    SCOPED_TRACE("image " + std::to_string(image));
    const ImageDesc d = Description(all, image);
    const ObjectDef& def = *base.At(base.PositionOf(d.Object.str()));
    const std::vector<DrawnSurface> order = DrawingOrder(base, def, d);
    ASSERT_EQ(order.size(), 60u);
    for (const DrawnSurface& s : order)
      for (const auto& corner : s.corners) {
        EXPECT_GE(corner[0], 10.0);
        EXPECT_LT(corner[0], 305.0);
        EXPECT_GE(corner[1], 10.0);
        EXPECT_LT(corner[1], 305.0);
      }
    // At every pixel the surface drawn last must be the nearest one there.
    // Surfaces seen edge on cover no pixel; their outline falls on true edges.
    std::vector<const DrawnSurface*> drawn;
    for (const DrawnSurface& s : order)
      if (s.Area() >= 1.0) drawn.push_back(&s);
    int wrong = 0;
    for (int py = 10; py <= 304; ++py) {
      for (int px = 10; px <= 304; ++px) {
        const double x = px + 0.5, y = py + 0.5;
        double nearest = -1e9, last = 0.0;
        bool covered = false;
        for (const DrawnSurface* s : drawn) {
          if (!s->Covers(x, y)) continue;
          const double depth = s->DepthAt(x, y);
          nearest = std::max(nearest, depth);
          last = depth;
          covered = true;
        }
        wrong += covered && last < nearest - 0.05;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The polygons of the filled drawing of one view, in drawing order, as the
// renderer hands them to the canvas.
std::vector<std::vector<ScreenPoint>> DrawnPolygons(const ObjectBase& base, const ImageDesc& d) {
  testing::RecordingCanvas canvas;
  double zoom = d.Zoom;
  Render(canvas, base, *base.At(base.PositionOf(d.Object.str())), kPictureRect, {d.RotX, d.RotY, d.RotZ}, d.Perspective,
         zoom);
  std::vector<std::vector<ScreenPoint>> polygons;
  for (const auto& call : canvas.Only(testing::RecordingCanvas::Kind::FillPoly)) polygons.push_back(call.points);
  return polygons;
}

// Which polygon was drawn last over each pixel (-1: none).
using Owners = std::vector<int>;

Owners PaintOwners(const std::vector<std::vector<ScreenPoint>>& polygons) {
  Owners owner(std::size_t{kScreenWidth} * kScreenHeight, -1);
  Framebuffer alone;  // one polygon on its own, to see which pixels it sets
  Graphics graphics(alone);
  graphics.SetViewPort(0, 0, kScreenWidth - 1, kScreenHeight - 1, true);
  graphics.SetFillStyle(FillStyle::Solid, 1);  // the interior counts as well as the outline
  graphics.SetColor(15);
  for (int k = 0; k < static_cast<int>(polygons.size()); ++k) {
    const auto& polygon = polygons[static_cast<std::size_t>(k)];
    graphics.FillPoly(polygon);
    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    for (const ScreenPoint& p : polygon) {
      left = std::min(left, std::max(0, int{p.x})), right = std::max(right, std::min(kScreenWidth - 1, int{p.x}));
      top = std::min(top, std::max(0, int{p.y})), bottom = std::max(bottom, std::min(kScreenHeight - 1, int{p.y}));
    }
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        if (alone.At(x, y) == 0) continue;
        owner[static_cast<std::size_t>(y) * kScreenWidth + x] = k;
        alone.Set(x, y, 0);
      }
  }
  return owner;
}

// A face that shows nowhere two pixels wide, yet lines the outside of the
// picture along this many pixels or more, is a sliver sticking out past the
// object's outline. The tip of a hidden face may show a pixel or a few where
// two outlines meet in a corner; a line along an edge is longer.
constexpr int kSliverLine = 5;

// The pixels of the slivers of one drawing. A face owns the pixels it was drawn
// over last; it shows two pixels wide when it owns some 2x2 square, and it
// lines the outside with the pixels it owns next to one that nothing covers.
int SliverPixels(const std::vector<std::vector<ScreenPoint>>& polygons) {
  const Owners owners = PaintOwners(polygons);
  auto owner = [&](int x, int y) {
    const bool on_screen = x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight;
    return on_screen ? owners[static_cast<std::size_t>(y) * kScreenWidth + x] : -1;
  };
  std::map<int, bool> wide;
  std::map<int, int> outside;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int k = owner(x, y);
      if (k < 0) continue;
      wide[k] = wide[k] || (owner(x + 1, y) == k && owner(x, y + 1) == k && owner(x + 1, y + 1) == k);
      outside[k] += owner(x - 1, y) < 0 || owner(x + 1, y) < 0 || owner(x, y - 1) < 0 || owner(x, y + 1) < 0;
    }
  int slivers = 0;
  for (const auto& [k, is_wide] : wide)
    if (!is_wide && outside[k] >= kSliverLine) slivers += outside[k];
  return slivers;
}

TEST(ShippedExperiment, NoViewShowsASliverOfAHiddenFacePastTheOutline) {
  ObjectBase base;
  LoadShippedBase(base);
  const std::vector<ImageDesc> all = ParseImageDescriptions(Shipped("MROT.IDF"));
  ASSERT_EQ(all.size(), 80u);
  std::string found;
  for (int image = 1; image <= 80; ++image) {
    const int slivers = SliverPixels(DrawnPolygons(base, Description(all, image)));
    if (slivers > 0) found += " image " + std::to_string(image) + ": " + std::to_string(slivers) + " pixels;";
  }
  EXPECT_EQ(found, "");
}

// The check itself, on a square in front of a hidden face: the hidden face
// peeping out by one pixel along the square's left edge is found; one that
// stays inside, or shows only a tip at a corner, is not.
TEST(ShippedExperiment, TheSliverCheckFindsAHiddenFacePeepingOutByOnePixel) {
  const std::vector<ScreenPoint> front{{100, 100}, {100, 150}, {150, 150}, {150, 100}, {100, 100}};
  const std::vector<ScreenPoint> peeping{{99, 110}, {99, 130}, {120, 130}, {120, 110}, {99, 110}};
  const std::vector<ScreenPoint> inside{{100, 110}, {100, 130}, {120, 130}, {120, 110}, {100, 110}};
  const std::vector<ScreenPoint> tip{{99, 99}, {99, 120}, {120, 120}, {120, 99}, {99, 99}};
  EXPECT_EQ(SliverPixels({peeping, front}), 21);  // the column x = 99, y = 110..130
  EXPECT_EQ(SliverPixels({front, peeping}), 0);   // drawn last, it is a face in front
  EXPECT_EQ(SliverPixels({inside, front}), 0);
  EXPECT_EQ(SliverPixels({front}), 0);
  // Shown along x = 99 and y = 99 for 22 pixels each, a corner two lines long is found...
  EXPECT_EQ(SliverPixels({tip, front}), 43);
  // ...and a tip of three pixels at the corner is not.
  const std::vector<ScreenPoint> corner{{99, 99}, {99, 100}, {100, 100}, {100, 99}, {99, 99}};
  EXPECT_EQ(SliverPixels({corner, front}), 0);
}

}  // namespace
}  // namespace kaze
