// The shipped default base: the title object "KAZE " and the cube, exactly as
// Save writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "support/RecordingCanvas.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::RecordingCanvas;
using Kind = RecordingCanvas::Kind;

// Reads the file from the source tree, in binary so that its line endings stay as they are for the
// exact comparison. A file that cannot be opened gives an empty string.
std::string ShippedText() {
  std::ifstream in(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each surface as its run of vertex numbers, closing entry included; an
// unclosed run at the end is returned as it is.
std::vector<std::vector<std::int16_t>> Surfaces(const ObjectDef& def) {
  std::vector<std::vector<std::int16_t>> surfaces;
  std::vector<std::int16_t> run;
  for (const SurfaceIndex& entry : def.Surfaces) {
    run.push_back(entry.VertexNo);
    // The size test keeps the first entry from closing the run with itself. The numbers 1 2 3 1 4
    // 5 6 4 give the runs 1 2 3 1 and 4 5 6 4; exchange hands over the finished run and leaves an
    // empty one for the next surface.
    if (run.size() > 1 && entry.VertexNo == run.front()) surfaces.push_back(std::exchange(run, {}));
  }
  if (!run.empty()) surfaces.push_back(run);
  return surfaces;
}

class DefaultBase : public ::testing::Test {
 protected:
  DefaultBase() {
    workspace.CopyDefaultBase("deflt.str");
    // ASSERT returns from its function and cannot be used in a constructor, so a failed load is
    // recorded here and the test body still runs.
    EXPECT_TRUE(LoadObjectBase(base, "DEFLT"));
  }
  testing::TempWorkspace workspace;
  ObjectBase base;
};

TEST_F(DefaultBase, HoldsTheTitleObjectThenTheCube) {
  EXPECT_FALSE(base.LoadFailed);
  ASSERT_EQ(base.Count(), 2u);
  EXPECT_EQ(base.At(0)->Name, "KAZE ");
  EXPECT_EQ(base.At(1)->Name, "cube ");
  EXPECT_TRUE(base.At(0)->Parts.empty());
  EXPECT_TRUE(base.At(1)->Parts.empty());
}

TEST_F(DefaultBase, FileIsExactlyWhatSaveWrites) {
  const std::string shipped = ShippedText();
  // Stops at a file that could not be read, which would otherwise reach the parser as empty text.
  ASSERT_FALSE(shipped.empty());
  const auto parsed = ParseObjectFile(shipped);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(FormatObjectFile(*parsed), shipped);
}

TEST_F(DefaultBase, EverySurfaceIsClosedAndFitsThePolygonBuffer) {
  for (const auto& def : base.Definitions()) {
    for (const auto& surface : Surfaces(*def)) {
      // Four entries are a triangle with its first corner repeated. Front and back are compared
      // because Surfaces also hands out an unclosed run, and the vertex numbers count from 1, so
      // the highest allowed equals the number of vertices.
      EXPECT_GE(surface.size(), 4u) << def->Name.str();
      EXPECT_LE(surface.size(), 14u) << def->Name.str();
      EXPECT_EQ(surface.front(), surface.back()) << def->Name.str();
      for (const std::int16_t n : surface) {
        EXPECT_GE(n, 1);
        EXPECT_LE(static_cast<std::size_t>(n), def->Vertices.size());
      }
    }
  }
}

TEST_F(DefaultBase, CubeHasSideTwoAndSixFourCornerFaces) {
  const ObjectDef& cube = *base.At(1);
  ASSERT_EQ(cube.Vertices.size(), 8u);
  for (const Vertex& v : cube.Vertices) {
    EXPECT_EQ(std::fabs(v.X), 1.0);
    EXPECT_EQ(std::fabs(v.Y), 1.0);
    EXPECT_EQ(std::fabs(v.Z), 1.0);
  }
  const auto faces = Surfaces(cube);
  ASSERT_EQ(faces.size(), 6u);
  for (const auto& face : faces) EXPECT_EQ(face.size(), 5u);
  RecordingCanvas canvas;
  double zoom = 0.0;
  Render(canvas, base, cube, kPictureRect, {}, 0.0, zoom);
  // The zoom of 0 passed in asks for a fit: the window spans 304 - 10 = 294 pixels and the cube 2
  // units, so 294 / 2 = 147 comes back.
  EXPECT_EQ(zoom, 147.0);
  // Six faces of four edges make 24 lines, because each of the cube's 12 edges belongs to two
  // faces and is drawn for both.
  EXPECT_EQ(canvas.Count(Kind::Line), 24u);
}

TEST_F(DefaultBase, TitleIsAboutTwoUnitsHighAndCentred) {
  // The letters stand in the XZ plane, their up along Z: turned about X by
  // about 90 degrees, as the title animation starts, they face the viewer.
  const ObjectDef& title = *base.At(0);
  auto [min_x, max_x] = std::minmax_element(title.Vertices.begin(), title.Vertices.end(),
                                            [](const Vertex& a, const Vertex& b) { return a.X < b.X; });
  auto [min_z, max_z] = std::minmax_element(title.Vertices.begin(), title.Vertices.end(),
                                            [](const Vertex& a, const Vertex& b) { return a.Z < b.Z; });
  EXPECT_EQ(max_z->Z - min_z->Z, 2.0);
  // The sum of the two extremes is twice the centre, so the title may sit up to 0.025 off: -1.02
  // and 0.98 sum to -0.04 and pass.
  EXPECT_NEAR(max_z->Z + min_z->Z, 0.0, 0.05);
  EXPECT_NEAR(max_x->X + min_x->X, 0.0, 0.05);
  EXPECT_GT(max_x->X - min_x->X, 3 * 2.0);  // four letters side by side
}

TEST_F(DefaultBase, TitleDrawsAsTheMainProgramDrawsIt) {
  const ObjectDef& title = *base.At(0);
  const std::size_t faces = Surfaces(title).size();
  RecordingCanvas canvas;
  double zoom = 0.0;
  const Angles menu{45, -45, 0};
  Render(canvas, base, title, kPictureRect, menu, 10.0, zoom);  // fitted wireframe, then filled at that zoom
  EXPECT_GT(zoom, 0.0);
  // A closed surface of n entries has n - 1 edges, so the lines are the entries less one for each
  // surface, as 30 - 6 = 24 for the cube.
  EXPECT_EQ(canvas.Count(Kind::Line), title.Surfaces.size() - faces);
  canvas.Forget();
  Render(canvas, base, title, kPictureRect, menu, 10.0, zoom);
  const auto polygons = canvas.Only(Kind::FillPoly);
  ASSERT_EQ(polygons.size(), faces);
  for (const auto& polygon : polygons) {
    EXPECT_EQ(polygon.points.front(), polygon.points.back());
    for (const ScreenPoint p : polygon.points) {  // fitted: inside the drawing rectangle
      EXPECT_TRUE(p.x >= 10 && p.x <= 304 && p.y >= 10 && p.y <= 304) << p.x << "," << p.y;
    }
  }
}

}  // namespace
}  // namespace kaze
