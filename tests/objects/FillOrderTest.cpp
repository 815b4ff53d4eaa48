// The filled drawing against the scanning reference (ScanningFill.h): on
// thousands of random point lists and objects, degenerate ones included, the
// same FillPoly calls with the same points in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "objects/Drawing.h"
#include "objects/Flattening.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFixtures.h"
#include "objects/Render.h"
#include "platform/Graphics.h"
#include "platform/Sha256.h"
#include "support/RecordingCanvas.h"
#include "support/ScanningFill.h"
#include "support/WavySheet.h"

namespace kaze {
namespace {

using testing::RecordingCanvas;
using Kind = RecordingCanvas::Kind;
using Polygons = std::vector<std::vector<ScreenPoint>>;

constexpr DrawingRect kRect{10, 304, 10, 304};

Polygons FillPolyCalls(const RecordingCanvas& canvas) {
  Polygons polygons;
  for (const auto& call : canvas.Only(Kind::FillPoly)) polygons.push_back(call.points);
  return polygons;
}

struct Drawn {
  Polygons fast, reference;
};

// fill, when given, is kept from earlier drawings, as a drawing loop keeps it.
Drawn DrawBoth(const std::vector<Vertex>& points, double perspective, double zoom, FillBuffers* fill = nullptr) {
  RecordingCanvas fast, reference;
  std::vector<Vertex> a = points, b = points;
  if (fill != nullptr) {
    FillSurfaces(fast, a, perspective, zoom, kRect, *fill);
  } else {
    FillSurfaces(fast, a, perspective, zoom, kRect);
  }
  testing::ScanningFillSurfaces(reference, b, perspective, zoom, kRect);
  EXPECT_TRUE(a.empty());
  return {FillPolyCalls(fast), FillPolyCalls(reference)};
}

// A small pool of points, so that points repeat, close surfaces early and share
// depths; now and then with -0, infinities and values that are not numbers.
std::vector<Vertex> Pool(std::mt19937& random) {
  std::uniform_int_distribution<int> size(1, 12), coordinate(-3, 3), odd(0, 19);
  const double kOdd[] = {-0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e300};
  std::vector<Vertex> pool(static_cast<std::size_t>(size(random)));
  for (Vertex& v : pool) {
    double* xyz[] = {&v.X, &v.Y, &v.Z};
    for (double* c : xyz) {
      const int pick = odd(random);
      *c = pick < static_cast<int>(std::size(kOdd)) && odd(random) == 0 ? kOdd[pick] : coordinate(random) * 0.5;
    }
  }
  return pool;
}

// Surfaces of 1 to 20 points, mostly closed by their first point again; some
// lists are points in no order at all.
std::vector<Vertex> Scene(std::mt19937& random) {
  const std::vector<Vertex> pool = Pool(random);
  std::uniform_int_distribution<std::size_t> any(0, pool.size() - 1), length(1, 20), surfaces(0, 30);
  std::bernoulli_distribution closed(0.8), shapeless(0.1);
  std::vector<Vertex> points;
  if (shapeless(random)) {
    const std::size_t count = length(random) * 3;
    for (std::size_t i = 0; i < count; ++i) points.push_back(pool[any(random)]);
    return points;
  }
  for (std::size_t s = surfaces(random); s > 0; --s) {
    const Vertex first = pool[any(random)];
    points.push_back(first);
    for (std::size_t k = length(random); k > 1; --k) points.push_back(pool[any(random)]);
    if (closed(random)) points.push_back(first);
  }
  return points;
}

TEST(FillOrder, RandomPointListsMatchTheScan) {
  const double perspectives[] = {0.0, 1.0, 10.0, -1.0};
  const double zooms[] = {1.0, 10.0, -7.5, 1e7};
  std::size_t polygons = 0;
  for (std::uint32_t seed = 0; seed < 4000; ++seed) {
    std::mt19937 random(seed);
    const std::vector<Vertex> points = Scene(random);
    const Drawn drawn = DrawBoth(points, perspectives[seed % 4], zooms[(seed / 4) % 4]);
    ASSERT_EQ(drawn.fast, drawn.reference) << "scene " << seed << " of " << points.size() << " points";
    polygons += drawn.fast.size();
  }
  EXPECT_GT(polygons, 4000u * 5);  // the scenes were not all empty
}

TEST(FillOrder, DegenerateListsMatchTheScan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<Vertex>> lists = {
      {{1, 2, 3}},                                          // a single point
      {{1, 2, 3}, {1, 2, 3}},                               // one closed at once
      std::vector<Vertex>(40, Vertex{0, 0, 0}),             // one point again and again
      {{0, 0, nan}, {1, 0, -5}, {0, 0, nan}, {2, 0, 1}},    // a head that is not a number
      {{0, 0, 0}, {0, 0, -0.0}, {1, 1, -1}, {-0.0, 0, 0}},  // 0 and -0 are the same point
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const Drawn drawn = DrawBoth(lists[i], 1.0, 10.0);
    EXPECT_EQ(drawn.fast, drawn.reference) << "list " << i;
  }
}

// Long surfaces, never or late closed: taking the first 14 points out cuts
// everything after them again, over and over.
TEST(FillOrder, LongSurfacesCutTheRestAgainLikeTheScan) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, 6), length(15, 60);
    std::vector<Vertex> points;
    for (int s = 0; s < 12; ++s) {
      const Vertex first{static_cast<double>(coordinate(random)), 0, static_cast<double>(-coordinate(random))};
      points.push_back(first);
      for (int k = length(random); k > 1; --k) {
        points.push_back({static_cast<double>(coordinate(random)), 1, static_cast<double>(-coordinate(random))});
      }
      if (s % 3 != 0) points.push_back(first);
    }
    const Drawn drawn = DrawBoth(points, 0.0, 10.0);
    ASSERT_EQ(drawn.fast, drawn.reference) << "scene " << seed;
  }
}

// Surfaces whose closing copy comes hundreds of points later (or never), in
// several places among ordinary faces: the drawing then looks the closings up
// in a table it builds from the end of the list back as far as it is asked.
TEST(FillOrder, FarClosingsInSeveralPlacesMatchTheScan) {
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    std::mt19937 random(seed);
    auto below = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    std::vector<Vertex> points;
    double fresh = 0;  // a value no other point has
    for (int part = 0; part < 12; ++part) {
      if (below(3) == 0) {
        const Vertex first{fresh++, 1, -static_cast<double>(below(9))};
        points.push_back(first);
        for (std::uint32_t k = 70 + below(300); k > 0; --k)
          points.push_back({fresh++, 2, -static_cast<double>(below(9))});
        if (below(4) != 0) points.push_back(first);
      }
      for (std::uint32_t face = 20 + below(250); face > 0; --face) {
        const Vertex first{static_cast<double>(below(5)), 0, -static_cast<double>(below(9))};
        points.push_back(first);
        for (int k = 0; k < 3; ++k)
          points.push_back({static_cast<double>(below(5)), 3, -static_cast<double>(below(9))});
        points.push_back(first);
      }
    }
    const Drawn drawn = DrawBoth(points, 0.0, 10.0);
    ASSERT_EQ(drawn.fast, drawn.reference) << "scene " << seed << " of " << points.size() << " points";
  }
}

// One set of buffers through scenes of every size, large ones with surfaces
// thousands of points apart (the set of surface starts then has several
// levels), small ones after them.
TEST(FillOrder, KeptBuffersDrawLikeFreshOnes) {
  FillBuffers kept;
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    std::vector<Vertex> points;
    const int surfaces = seed % 3 == 0 ? 3 : 40;
    if (seed % 3 == 2) {
      points = Scene(random);
    } else {
      std::uniform_int_distribution<int> coordinate(0, 6), length(1, seed % 3 == 0 ? 9000 : 300);
      for (int s = 0; s < surfaces; ++s) {
        const Vertex first{static_cast<double>(coordinate(random)), 0, static_cast<double>(-coordinate(random))};
        points.push_back(first);
        for (int k = length(random); k > 1; --k) {
          points.push_back({static_cast<double>(coordinate(random)), 1, static_cast<double>(-coordinate(random))});
        }
        if (s % 4 != 1) points.push_back(first);
      }
    }
    const Drawn drawn = DrawBoth(points, 0.0, 10.0, &kept);
    ASSERT_EQ(drawn.fast, drawn.reference) << "scene " << seed << " of " << points.size() << " points";
  }
}

// Random objects with parts, drawn through Render: the same calls as the scan
// over the flattened points.
TEST(FillOrder, RandomObjectsRenderLikeTheScan) {
  RenderBuffers kept;  // one for all objects, as a drawing loop keeps it
  for (std::uint32_t seed = 0; seed < 500; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-4, 4), count(1, 8), vertex(1, 8), angle(-400, 400);
    ObjectBase base;
    testing::AddTitle(base);
    const char* names[] = {"a    ", "b    ", "c    "};
    for (const char* name : names) {
      ObjectDef def;
      def.Name = name;
      for (int v = count(random); v > 0; --v) {
        def.Vertices.push_back({coordinate(random) * 1.0, coordinate(random) * 1.0, coordinate(random) * 1.0});
      }
      for (int s = count(random) * 4; s > 0; --s) def.Surfaces.push_back({static_cast<std::int16_t>(vertex(random))});
      for (int p = count(random) / 3; p > 0; --p) {
        def.Parts.push_back(
            testing::MakePart(names[vertex(random) % 3],
                              {static_cast<std::int16_t>(angle(random)), 0, static_cast<std::int16_t>(angle(random))},
                              {coordinate(random) * 1.0, 0, coordinate(random) * 1.0}));
      }
      testing::AddDef(base, std::move(def));
    }
    const ObjectDef& top = *base.At(1);
    const Angles view{static_cast<std::int16_t>(angle(random)), static_cast<std::int16_t>(angle(random)), 0};
    RecordingCanvas rendered, reference, rendered_kept;
    double zoom = 12.5;
    Render(rendered, base, top, kPictureRect, view, 1.0, zoom);
    Render(rendered_kept, kept, base, top, kPictureRect, view, 1.0, zoom);
    std::vector<Vertex> points = FlattenPoints(base, top, view);
    testing::ScanningFillSurfaces(reference, points, 1.0, zoom, kRect);
    ASSERT_EQ(FillPolyCalls(rendered), FillPolyCalls(reference)) << "object " << seed;
    ASSERT_EQ(FillPolyCalls(rendered_kept), FillPolyCalls(rendered)) << "object " << seed << " in kept buffers";
  }
}

// Large scenes, made from raw mt19937 numbers (the same sequence on every
// standard library): small faces over a grid of 64 x 64 points whose depths
// are coarse, so that depths tie and surfaces close early or late; now and
// then a long or unclosed surface and a point that is not a number.
std::vector<Vertex> LargeScene(std::uint32_t seed, std::size_t wanted) {
  constexpr std::uint32_t kSide = 64;
  std::mt19937 random(seed);
  auto below = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  std::vector<Vertex> pool(kSide * kSide);
  for (std::uint32_t i = 0; i < pool.size(); ++i) {
    pool[i] = {static_cast<double>(i % kSide) / 4, static_cast<double>(i / kSide) / 4,
               (static_cast<double>(below(41)) - 20) / 8};
    if (below(500) == 0) pool[i].Z = std::numeric_limits<double>::quiet_NaN();
  }
  auto near = [&](std::uint32_t at) { return pool[(at + below(3) + kSide * below(3)) % pool.size()]; };
  std::vector<Vertex> points;
  while (points.size() < wanted) {
    const std::uint32_t at = below(static_cast<std::uint32_t>(pool.size()));
    const Vertex first = pool[at];
    points.push_back(first);
    const std::uint32_t kind = below(100);
    const std::uint32_t more = kind == 0 ? 15 + below(40) : 1 + below(6);
    for (std::uint32_t k = 0; k < more; ++k) points.push_back(near(at));
    if (kind != 1) points.push_back(first);
  }
  return points;
}

// The sheet of the render benchmark: faces over a square grid, numbered past
// what 16-bit surface entries hold, so that the numbers wrap round and one
// surface runs over hundreds of thousands of points.
std::vector<Vertex> WrappedSheet(int faces) {
  const ObjectDef def = testing::WavySheet(faces);
  ObjectBase base;
  return FlattenPoints(base, def, {45, -45, 0});
}

// The digests of the FillPoly calls (every point, in order) and of the
// screen they leave.
struct Digests {
  std::string calls, picture;
  friend bool operator==(const Digests&, const Digests&) = default;
};

Digests DrawLarge(std::vector<Vertex> points, double perspective, double zoom) {
  Framebuffer frame;
  Graphics graphics(frame);
  graphics.SetViewPort(321, 161, 635, 475, true);
  graphics.SetFillStyle(FillStyle::Solid, 1);
  graphics.SetColor(14);
  RecordingCanvas canvas(graphics);
  FillBuffers buffers;
  FillSurfaces(canvas, points, perspective, zoom, kRect, buffers);
  std::string calls;
  for (const auto& polygon : FillPolyCalls(canvas)) {
    calls.push_back(static_cast<char>(polygon.size()));
    for (const ScreenPoint p : polygon) {
      char bytes[sizeof p.x + sizeof p.y];
      std::memcpy(bytes, &p.x, sizeof p.x);
      std::memcpy(bytes + sizeof p.x, &p.y, sizeof p.y);
      calls.append(bytes, sizeof bytes);
    }
  }
  std::string picture;
  for (int y = 0; y < kScreenHeight; ++y) picture.append(reinterpret_cast<const char*>(frame.Row(y)), kScreenWidth);
  return {Sha256Hex(calls), Sha256Hex(picture)};
}

// Too large for the scan: the digests were taken from the drawing when it had
// just been checked against the scan on the scenes above, so that a faster
// drawing must still make exactly those calls and that picture.
TEST(FillOrder, LargeScenesDrawAsBefore) {
  struct Case {
    const char* name;
    std::vector<Vertex> points;
    double perspective, zoom;
    Digests expected;
  };
  const Case cases[] = {
      {"random faces, 300,000 points",
       LargeScene(1, 300000),
       0.0,
       17.0,
       {"c2a4b36761b7e3c5839f5ee664ca82de0695f0ebcad5d2a268014b2e80ddeaa3",
        "2bd23deea22e160edfe86573712867f90aa6948c972f1e41e72bcd447b68d2d0"}},
      {"random faces, 200,000 points, perspective",
       LargeScene(2, 200000),
       40.0,
       15.0,
       {"c0d9967ee3e9d2cba8677c420e5c08c424199733ec3e4ab7ca19d5375ebdc22e",
        "0d415f784ce3de1bde5344e7c9166429978dca4fac1677dfb32257c488dc7beb"}},
      {"wrapped sheet of 128,000 faces",
       WrappedSheet(128000),
       10.0,
       35.0,
       {"eacc88c8581fcfe51e7686f20d34b4d798623bd6c145a6ee98b8ac369e0baf04",
        "7d524b190ffb5c5b341bbf9c0e340ccb461f5479f7ccc0d6ec0188407c842070"}},
  };
  for (const Case& c : cases) {
    const Digests drawn = DrawLarge(c.points, c.perspective, c.zoom);
    EXPECT_EQ(drawn.calls, c.expected.calls) << c.name;
    EXPECT_EQ(drawn.picture, c.expected.picture) << c.name;
  }
}

// About the largest scene the scan checks in a fraction of a second: a
// tournament of six levels over its points, thousands of surfaces.
TEST(FillOrder, SceneOfFortyThousandPointsMatchesTheScan) {
  const std::vector<Vertex> points = LargeScene(3, 40000);
  const Drawn drawn = DrawBoth(points, 0.0, 17.0);
  EXPECT_EQ(drawn.fast, drawn.reference);
}

}  // namespace
}  // namespace kaze
