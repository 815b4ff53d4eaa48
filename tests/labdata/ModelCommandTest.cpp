// kaze-data make-figures, import-model and export-model as the lab runs them:
// the files they write, what they refuse (changing nothing), and the
// pictures of an object brought out and in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/LabDataRun.h"
#include "objects/CubeFigures.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "protocol/MirrorPairs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::FileText;
using testing::KazeData;
using testing::TempWorkspace;

// A file that does not parse is reported here, but the calling test goes on, with an empty list.
// Callers guard against that by asserting a size or a found object before they go further into the
// list.
ObjectList ParsedBase(const fs::path& file) {
  auto parsed = ParseObjectFile(FileText(file));
  EXPECT_TRUE(parsed.has_value()) << file;
  return parsed ? std::move(*parsed) : ObjectList{};
}

// Names are stored padded, so the name asked for is padded before it is compared. The pointer
// returned belongs to the list and is good only while the list lives; nullptr means no object has
// that name.
const ObjectDef* Named(const ObjectList& list, std::string_view name) {
  for (const auto& def : list)
    if (def->Name == PaddedName(name)) return def.get();
  return nullptr;
}

// The copy keeps the shipped file untouched whatever a command does. copy_file throws when the
// target is there already, so copy a file once per workspace.
void CopyShipped(const TempWorkspace& workspace, const char* file) {
  fs::copy_file(fs::path(KAZE_SOURCE_DIR) / "workspace" / file, workspace.Path() / file);
}

TEST(MakeFigures, WritesTheFiguresTheirMirrorImagesAndThePairs) {
  TempWorkspace workspace;
  // The seed is given so that the same command can be run again at the end of the test and its
  // files compared byte for byte.
  const auto run = KazeData({"make-figures", "--count", "48", "--cubes", "10", "--bends", "3", "--seed", "5", "FIG"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "48 figures of 10 cubes with 3 bends and their mirror images written to FIG.STR (f001-f048, "
            "m001-m048); the pairs in FIG.MIR\n");
  const ObjectList objects = ParsedBase(workspace.Path() / "FIG.STR");
  const ObjectList shipped = ParsedBase(fs::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR");
  // Two shipped objects come first, then 48 figures, then their 48 mirror images. The indices in
  // the loop below rest on this order.
  ASSERT_EQ(objects.size(), 2u + 96u);
  EXPECT_EQ(*objects[0], *shipped[0]);  // the title object
  EXPECT_EQ(*objects[1], *shipped[1]);  // the cube
  std::vector<std::vector<Cell>> shapes;
  for (int n = 1; n <= 48; ++n) {
    // Pads to three digits, 7 as "007" and 48 as "048". It holds for 1 to 99; a larger count would
    // need another case.
    const std::string number = (n < 10 ? "00" : "0") + std::to_string(n);
    // Figure 1 is at index 2 and figure 48 at 49; mirror image 1 follows at 50 and mirror image 48
    // ends the list at 97.
    const ObjectDef& figure = *objects[1 + static_cast<std::size_t>(n)];
    const ObjectDef& mirror = *objects[49 + static_cast<std::size_t>(n)];
    // The trailing space is the padding: letter and number make four characters and a stored name
    // has five.
    ASSERT_EQ(figure.Name, "f" + number + " ");
    ASSERT_EQ(mirror.Name, "m" + number + " ");
    const auto cells = CubeCells(figure);
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(cells->size(), 10u);
    EXPECT_EQ(ArmFault(*cells), std::nullopt);
    EXPECT_EQ(Bends(*cells), 3);
    EXPECT_EQ(ArmAxes(*cells), 3);
    // A figure that could be turned onto its own mirror image would make a pair with no right
    // answer, so handedness is checked for all 48.
    EXPECT_TRUE(Chiral(*cells));
    EXPECT_EQ(CubeCells(mirror), Mirrored(*cells));
    // Figure and mirror image go into one list, so the check after the loop also catches a figure
    // that is the mirror image of another one.
    shapes.push_back(ShapeKey(*cells));
    shapes.push_back(ShapeKey(Mirrored(*cells)));
  }
  // The set drops repeated keys. If figure 3 were the same shape as the mirror image of figure 9,
  // two keys would fall together twice over and fewer than 96 would remain.
  EXPECT_EQ(std::set<std::vector<Cell>>(shapes.begin(), shapes.end()).size(), 96u) << "two shapes alike";

  // A bare name is enough because the workspace is the working directory while it lives; the load
  // of FIG below relies on the same.
  const auto pairs = ReadMirrorPairsFile("FIG.MIR");
  ASSERT_TRUE(pairs.has_value()) << pairs.error().Message();
  ASSERT_EQ(pairs->size(), 48u);
  ObjectBase base;
  ASSERT_TRUE(LoadObjectBase(base, "FIG"));
  for (int n = 1; n <= 48; ++n) {
    const std::string number = (n < 10 ? "00" : "0") + std::to_string(n);
    // The pairs are asked with the plain four-character names, while the object base below has to
    // be asked with padded ones.
    EXPECT_EQ(pairs->MirrorOf("f" + number), "m" + number);
    EXPECT_LT(base.PositionOf(PaddedName("f" + number)), base.Count()) << number;  // every declared name is an object
    EXPECT_LT(base.PositionOf(PaddedName("m" + number)), base.Count()) << number;
  }

  // The same seed elsewhere: the same bytes.
  fs::create_directory(workspace.Path() / "again");
  // Run in a second folder, as the first one already holds FIG.STR and FIG.MIR and a run there
  // would be refused.
  ASSERT_EQ(
      KazeData({"-C", "again", "make-figures", "--count", "48", "--cubes", "10", "--bends", "3", "--seed", "5", "FIG"})
          .status,
      0);
  EXPECT_EQ(FileText(workspace.Path() / "again/FIG.STR"), FileText(workspace.Path() / "FIG.STR"));
  EXPECT_EQ(FileText(workspace.Path() / "again/FIG.MIR"), FileText(workspace.Path() / "FIG.MIR"));
}

TEST(MakeFigures, ARequestThatCannotBeMetOrWouldWriteOverAFileWritesNothing) {
  TempWorkspace workspace;
  // The request is well formed and fails only once figures have been looked for, hence status 1.
  // The message gives the number that could be found, and neither of the two files may be left
  // behind.
  const auto impossible = KazeData({"make-figures", "--count", "200", "--cubes", "5", "--bends", "2", "FIVE"});
  EXPECT_EQ(impossible.status, 1);
  EXPECT_EQ(impossible.err,
            "kaze-data make-figures: asked for 200 distinct figures of 5 cubes with 2 bends; the most "
            "found is 1; nothing written\n");
  EXPECT_FALSE(fs::exists(workspace.Path() / "FIVE.STR"));
  EXPECT_FALSE(fs::exists(workspace.Path() / "FIVE.MIR"));

  workspace.WriteFile("fig.mir", "kept\n");  // found ignoring case
  // The existing file differs from FIG.MIR in case alone. One file in the way stops both: FIG.STR
  // must not appear without its pairs, and the old content must stay.
  const auto over = KazeData({"make-figures", "FIG"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("FIG.MIR is there already"), std::string::npos) << over.err;
  EXPECT_FALSE(fs::exists(workspace.Path() / "FIG.STR"));
  EXPECT_EQ(FileText(workspace.Path() / "fig.mir"), "kept\n");

  // Status 2, not 1: the name itself is refused as a mistake on the command line.
  EXPECT_EQ(KazeData({"make-figures", "SIXSIX"}).status, 2);  // the workstation could not load it
  EXPECT_FALSE(fs::exists(workspace.Path() / "SIXSIX.STR"));
}

// A picture of the object as the image maker draws it: filled, at a fixed zoom.
std::vector<std::uint8_t> Picture(const ObjectBase& base, std::string_view name, const Angles& view) {
  // A new frame for each picture, so that no pixel of an earlier drawing can enter a comparison.
  Framebuffer frame;
  Graphics graphics(frame);
  graphics.SetViewPort(0, 0, kScreenWidth - 1, kScreenHeight - 1, true);
  graphics.SetFillStyle(FillStyle::Solid, 1);
  graphics.SetColor(15);
  const std::size_t position = base.PositionOf(PaddedName(name).str());
  EXPECT_LT(position, base.Count()) << name;
  // The expectation above reports an unknown name but does not leave the function, so this return
  // keeps At() from being called with a position out of range. The empty picture then differs from
  // a full one in all its pixels.
  if (position >= base.Count()) return {};
  double zoom = 20;
  EXPECT_FALSE(Render(graphics, base, *base.At(position), kPictureRect, view, 0.0, zoom).too_complex);
  // Pixels are stored row by row, (x, y) at y * kScreenWidth + x, so any two full pictures have
  // the same length and can be compared index by index.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(frame.At(x, y));
  return pixels;
}

// Counts the positions that differ and adds the difference in length, so a missing picture cannot
// pass for an equal one. {1, 2, 3} against {1, 5} gives 1 for the second position and 1 for the
// missing third, together 2.
int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int differ = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differ += a[i] != b[i];
  return differ + static_cast<int>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

// The views of the shipped images: tilted 30 degrees, turned about the vertical in 20-degree steps.
std::vector<Angles> ShippedViews() {
  std::vector<Angles> views;
  // Runs through -5, 15, 35 and so on to 175, ten views. Starting at -5 keeps the turn off 0 and
  // 90 degrees, where faces would be seen edge on.
  for (int y = -5; y < 180; y += 20) views.push_back({-30, static_cast<std::int16_t>(y), 0});
  // One more view with all three angles set, since the ten above leave the third at 0 and keep the
  // first fixed.
  views.push_back({10, 40, 70});
  return views;
}

// The triangles of an ASCII STL, corners as written.
using Triangle = std::array<std::string, 3>;
// Reads word by word and takes the three words after each "vertex"; normals and the lines around
// the facets are passed over. Corners stay text, so two triangles share a point only where the
// exporter wrote it with the same characters.
std::vector<Triangle> StlTriangles(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::vector<Triangle> triangles;
  std::vector<std::string> corners;
  while (in >> word) {
    if (word != "vertex") continue;
    std::string x, y, z;
    in >> x >> y >> z;
    corners.push_back(x + " " + y + " " + z);
    if (corners.size() == 3) triangles.push_back({corners[0], corners[1], corners[2]}), corners.clear();
  }
  // A corner left over means that the number of vertices was not a multiple of three.
  EXPECT_TRUE(corners.empty());
  return triangles;
}

TEST(ExportModel, AFigureOfCubesIsOneClosedSurfaceInStlAndObj) {
  TempWorkspace workspace;
  CopyShipped(workspace, "MROT.STR");
  const auto stl = KazeData({"export-model", "--base", "MROT", "--object", "ob101", "--format", "stl", "ob101.stl"});
  ASSERT_EQ(stl.status, 0) << stl.err;
  // Ten cubes joined by nine faces: 60 faces less the 18 on each other.
  EXPECT_EQ(stl.out,
            "42 faces of ob101 written to ob101.stl; 18 faces that lie on each other, facing opposite ways, "
            "left out\n");
  const std::vector<Triangle> triangles = StlTriangles(FileText(workspace.Path() / "ob101.stl"));
  // STL holds triangles only, so each of the 42 square faces is cut in two: 42 * 2 = 84.
  EXPECT_EQ(triangles.size(), 84u);
  // The first map counts an edge whichever way it is run, the second counts each direction apart.
  // Together they show that the surface is closed and that its faces are turned alike.
  std::map<std::pair<std::string, std::string>, int> edges, directed;
  for (const Triangle& t : triangles)
    for (int i = 0; i < 3; ++i) {
      const std::string& a = t[static_cast<std::size_t>(i)];
      const std::string& b = t[static_cast<std::size_t>((i + 1) % 3)];
      // minmax puts the two ends in a fixed order, so a-b and b-a count as one edge. It returns
      // references, which are copied into the map's key before a and b go out of scope.
      ++edges[std::minmax(a, b)];
      ++directed[{a, b}];
    }
  // One triangle at an edge would be a hole, more than two a wall left inside. The diagonals of
  // the squares count as well, with the two halves on either side.
  for (const auto& [edge, faces] : edges) EXPECT_EQ(faces, 2) << edge.first << " - " << edge.second;
  // Every face turned outwards alike: each edge is run once each way.
  for (const auto& [edge, count] : directed) EXPECT_EQ(count, 1) << edge.first << " -> " << edge.second;

  // The format is given in capitals here and in small letters above; both must be accepted.
  ASSERT_EQ(KazeData({"export-model", "--base", "MROT", "--object", "ob101", "--format", "OBJ", "ob101.obj"}).status,
            0);
  std::istringstream obj(FileText(workspace.Path() / "ob101.obj"));
  std::string line;
  std::map<std::pair<int, int>, int> obj_edges;
  int faces = 0;
  while (std::getline(obj, line)) {
    if (!line.starts_with("f ")) continue;
    ++faces;
    std::istringstream numbers(line.substr(2));
    std::vector<int> corners;
    // Reads plain corner numbers. A corner written as 1/2/3 would stop the reading at the slash
    // and fail the check for four corners below.
    for (int n; numbers >> n;) corners.push_back(n);
    EXPECT_EQ(corners.size(), 4u);
    for (std::size_t i = 0; i < corners.size(); ++i)
      ++obj_edges[std::minmax(corners[i], corners[(i + 1) % corners.size()])];
  }
  EXPECT_EQ(faces, 42);
  for (const auto& [edge, count] : obj_edges) EXPECT_EQ(count, 2) << edge.first << " - " << edge.second;
}

// For each format ob104 goes out to the first file, in as "a" plus the format, out again to the
// second file and in as "b" plus the format. Pictures of the original and of both rounds are then
// compared.
TEST(ExportModel, ExportedAndImportedAgainAnObjectDrawsTheSamePictures) {
  TempWorkspace workspace;
  CopyShipped(workspace, "MROT.STR");
  for (const char* format : {"obj", "stl"}) {
    SCOPED_TRACE(format);
    const std::string first = std::string("first.") + format, second = std::string("second.") + format;
    ASSERT_EQ(KazeData({"export-model", "--base", "MROT", "--object", "ob104", "--format", format, first}).status, 0);
    // Done in the first pass alone: a second import under the names i101 to i108 would be refused
    // as taken.
    if (std::string(format) == "obj") {  // every shipped figure, once
      for (int n = 101; n <= 108; ++n) {
        const std::string name = "ob" + std::to_string(n), file = name + ".obj";
        ASSERT_EQ(KazeData({"export-model", "--base", "MROT", "--object", name, "--format", "obj", file}).status, 0);
        ASSERT_EQ(KazeData({"import-model", file, "--base", "IMP", "--name", "i" + std::to_string(n)}).status, 0);
      }
    }
    const auto in = KazeData({"import-model", first, "--base", "IMP", "--name", std::string("a") + format});
    ASSERT_EQ(in.status, 0) << in.err;
    // The figure already fits, so it must come back at its own size; any scaling would change the
    // pictures compared below.
    EXPECT_NE(in.out.find("Not scaled"), std::string::npos) << in.out;
    ASSERT_EQ(
        KazeData({"export-model", "--base", "IMP", "--object", std::string("a") + format, "--format", format, second})
            .status,
        0);
    ASSERT_EQ(KazeData({"import-model", second, "--base", "IMP", "--name", std::string("b") + format}).status, 0);
  }
  ObjectBase shipped, imported;
  ASSERT_TRUE(LoadObjectBase(shipped, "MROT"));
  ASSERT_TRUE(LoadObjectBase(imported, "IMP"));
  for (const Angles& view : ShippedViews()) {
    SCOPED_TRACE(std::to_string(view.X) + " " + std::to_string(view.Y) + " " + std::to_string(view.Z));
    const auto original = Picture(shipped, "ob104", view);
    // The faces between the cubes were drawn and then painted over: the figure looks the same without them.
    EXPECT_EQ(Differing(original, Picture(imported, "aobj", view)), 0);
    // The second round may not add a change of its own to what the first one did.
    EXPECT_EQ(Differing(Picture(imported, "aobj", view), Picture(imported, "bobj", view)), 0);
    // In triangles each face shows its diagonal, the same after the second round.
    EXPECT_GT(Differing(original, Picture(imported, "astl", view)), 0);
    EXPECT_EQ(Differing(Picture(imported, "astl", view), Picture(imported, "bstl", view)), 0);
    for (int n = 101; n <= 108; ++n)
      EXPECT_EQ(
          Differing(Picture(shipped, "ob" + std::to_string(n), view), Picture(imported, "i" + std::to_string(n), view)),
          0)
          << n;
  }
}

}  // namespace
}  // namespace kaze

namespace kaze {
namespace {

TEST(ImportModel, AModelOffTheGridIsCentredAndScaledToKeepItsShape) {
  TempWorkspace workspace;
  // A small tetrahedron away from the origin.
  const double points[4][3] = {
      {3.0123, 1.5011, -2.0007}, {3.4171, 1.5011, -2.0007}, {3.0123, 1.8064, -2.0007}, {3.0123, 1.5011, -1.6951}};
  std::string obj;
  for (const auto& p : points)
    obj += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
  // The first face names point 3 before point 2 on purpose: numbering by first use then differs
  // from the order in the file, and the checks below can tell the two apart.
  obj += "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
  workspace.WriteFile("tiny.obj", obj);
  // No --name is given, so the object takes its name from the file, tiny.
  const auto run = KazeData({"import-model", "tiny.obj", "--base", "LAB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Object tiny added to LAB.STR: 4 surfaces, 4 vertices");
  // The factor, found here from the box's centre and the farthest corner.
  double centre[3], farthest = 0;
  for (int i = 0; i < 3; ++i) {
    double low = points[0][i], high = low;
    for (const auto& p : points) low = std::min(low, p[i]), high = std::max(high, p[i]);
    // The middle of the bounding box, not the mean of the points. In x the box runs from 3.0123 to
    // 3.4171, so the centre is 3.2147.
    centre[i] = (low + high) / 2;
  }
  for (const auto& p : points) {
    double squares = 0;
    for (int i = 0; i < 3; ++i) squares += (p[i] - centre[i]) * (p[i] - centre[i]);
    farthest = std::max(farthest, std::sqrt(squares));
  }
  // The scaling puts the farthest corner 100 units from the centre. Here that corner is about
  // 0.296 away, which makes the factor about 337.8.
  const double factor = 100.0 / farthest;
  const std::size_t at = run.out.find("Scaled by ");
  ASSERT_NE(at, std::string::npos) << run.out;
  // Skips the ten characters of "Scaled by "; stod then reads the number and stops at the first
  // character that is not part of it.
  EXPECT_NEAR(std::stod(run.out.substr(at + 10)), factor, factor * 1e-5);  // the file is read in single precision
  const ObjectList base = ParsedBase(workspace.Path() / "LAB.STR");
  ASSERT_EQ(base.size(), 3u);  // the shipped title and cube first, for the workstation
  const ObjectDef* tiny = Named(base, "tiny");
  ASSERT_NE(tiny, nullptr);
  ASSERT_EQ(tiny->Vertices.size(), 4u);
  // Numbered as the faces first use them: 1, 3, 2, 4.
  const int file_point[] = {0, 2, 1, 3};
  for (std::size_t v = 0; v < 4; ++v) {
    const auto& p = points[file_point[v]];
    // The tolerance is a little over half of 0.01, enough for a coordinate rounded to two decimals
    // and for the single-precision reading.
    EXPECT_NEAR(tiny->Vertices[v].X, (p[0] - centre[0]) * factor, 0.006);
    EXPECT_NEAR(tiny->Vertices[v].Y, (p[1] - centre[1]) * factor, 0.006);
    EXPECT_NEAR(tiny->Vertices[v].Z, (p[2] - centre[2]) * factor, 0.006);
  }
  std::vector<std::int16_t> entries;
  for (const SurfaceIndex& e : tiny->Surfaces) entries.push_back(e.VertexNo);
  // A surface is listed as its corners followed by the first one again, four entries for a
  // triangle. The face "1 3 2" of the file becomes 1 2 3 1, as file point 3 is now vertex 2 and
  // file point 2 vertex 3.
  EXPECT_EQ(entries, (std::vector<std::int16_t>{1, 2, 3, 1, 1, 3, 4, 1, 1, 4, 2, 1, 3, 2, 4, 3}));
}

TEST(ImportModel, DegenerateFacesAreDroppedAndCounted) {
  TempWorkspace workspace;
  // Too large for the format: scaled by about 0.045, when 0.01 apart is nothing.
  workspace.WriteFile("flat.obj",
                      "v 0 0 0\nv 1000 0 0\nv 1000 1000 0\nv 0 1000 0\nv 4000 0 0\nv 1000.01 1000 0\n"
                      "f 1 2 3 4\n"  // kept
                      "f 1 2 5\n"    // three corners on one line: no area
                      "f 2 3 6\n");  // 3 and 6 fall together
  const auto run = KazeData({"import-model", "flat.obj", "--base", "LAB", "--name", "flat"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Four vertices, though the file has six: the fifth and sixth are used by the dropped faces
  // alone and must not reach the object.
  EXPECT_NE(run.out.find(": 1 surfaces, 4 vertices\nScaled by"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n2 degenerate faces dropped"), std::string::npos) << run.out;
}

TEST(ImportModel, AModelThatCannotBeReadOrDoesNotFitChangesNothing) {
  // Fourteen points on a circle, as 14 steps of 0.4488 radians make one full turn. The face is
  // flat and sound but has one corner more than the 13 allowed.
  std::string many = "";
  for (int i = 0; i < 14; ++i)
    many += "v " + std::to_string(std::cos(i * 0.4488)) + " " + std::to_string(std::sin(i * 0.4488)) + " 0\n";
  many += "f 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n";
  struct Case {
    const char* what;
    // An empty text means that the file is not written at all, which is how the case of the
    // missing file is made.
    std::string file, text;
    std::vector<std::string> extra;
    // A part of the message, looked for anywhere in the error output.
    std::string message;
    bool bad_model = true;  // refused for any base, a new one too
  };
  const Case cases[] = {
      {"no such file", "none.obj", "", {}, "Cannot read none.obj: No such file or directory"},
      {"not a model", "bad.ply", "this is not a model\n", {}, "Cannot read bad.ply as a 3-D model"},
      {"a model without faces", "empty.obj", "# nothing here\nv 0 0 0\n", {}, "empty.obj holds no faces"},
      {"a face of 14 corners",
       "disc.obj",
       many,
       {},
       "face 1 has 14 corners; the drawing fills a surface of at most 13"},
      {"a name taken",
       "ob101.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       {},
       "the base has an object \"ob101\" already",
       false},
      {"only degenerate faces",
       "line.obj",
       "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n",
       {},
       "every face of the model is degenerate"},
      {"a name too long",
       "x.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       {"--name", "longer"},
       "must be 1 to 5 characters",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new workspace for each case, so that a file left by one cannot change the result of the
    // next.
    TempWorkspace workspace;
    CopyShipped(workspace, "MROT.STR");
    if (!c.text.empty()) workspace.WriteFile(c.file, c.text);
    std::vector<std::string> arguments{"import-model", c.file, "--base", "MROT"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const auto run = KazeData(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(FileText(workspace.Path() / "MROT.STR"), FileText(fs::path(KAZE_SOURCE_DIR) / "workspace/MROT.STR"));
    // A taken name or one too long is no fault of the model. In a new base, and without the extra
    // arguments, such a file would be imported, so the second half is left out for it.
    if (!c.bad_model) continue;
    // The same file into a base that does not exist yet: the refusal must not leave a new, empty
    // base behind.
    EXPECT_EQ(KazeData({"import-model", c.file, "--base", "NEW"}).status, 1);
    EXPECT_FALSE(fs::exists(workspace.Path() / "NEW.STR"));
  }
}

TEST(ImportModel, AModelOfMoreVerticesThanADefinitionHoldsIsSplitIntoParts) {
  TempWorkspace workspace;
  // 201 points a side. That is more than the 32767 vertices one definition may have here, so the
  // object has to be split.
  constexpr int kSide = 200;  // 40,401 grid points, 40,000 squares
  std::string obj;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x)
      obj += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + "\n";
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // OBJ counts vertices from 1, and the next row is 201 further on. The first square is 1 2
      // 203 202, the last ends at the last point, 40401.
      const int a = y * (kSide + 1) + x + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + kSide + 2) + " " +
             std::to_string(a + kSide + 1) + "\n";
    }
  workspace.WriteFile("grid.obj", obj);
  const auto run = KazeData({"import-model", "grid.obj", "--base", "LAB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("40000 surfaces"), std::string::npos) << run.out;
  const ObjectList base = ParsedBase(workspace.Path() / "LAB.STR");
  const ObjectDef* grid = Named(base, "grid");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Parts.size(), 2u);
  std::size_t squares = 0, points = 0;
  for (const PartRef& part : grid->Parts) {
    // A part is held by name, so each piece must be an object of the same base that can be found
    // under that name.
    const ObjectDef* piece = Named(base, part.Name.str());
    ASSERT_NE(piece, nullptr) << part.Name.str();
    EXPECT_EQ(part.Name.str().substr(0, 2), "gr");
    EXPECT_LE(piece->Vertices.size(), 32767u);
    // Five entries for a square: its four corners and the first again.
    squares += piece->Surfaces.size() / 5;
    points += piece->Vertices.size();
  }
  EXPECT_EQ(squares, 40000u);
  EXPECT_GE(points, 40401u);  // the points on the cut belong to both parts
  ObjectBase loaded;
  ASSERT_TRUE(LoadObjectBase(loaded, "LAB"));
  // The blank picture has the same size, so this counts the pixels that are not 0: drawing grid by
  // its name must reach the pieces.
  EXPECT_GT(
      Differing(Picture(loaded, "grid", {-30, 20, 0}), std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0)), 0);
}

}  // namespace
}  // namespace kaze
