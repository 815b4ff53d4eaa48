/*
 * Turns one object of an object base into OBJ or STL text and writes it to a file. RunExportModel
 * loads the base, finds the object and checks its flattened size, and only then lets FacesOf cut
 * the flattened points into faces. DropSharedFaces then thins that list in place, and FormatObj or
 * FormatStl turns what is left into one string. Normal serves twice: its direction tells whether
 * two faces on the same corners oppose each other, and made of unit length it is the facet normal
 * of the STL text. The output path is checked and written last, so a refusal on the way there
 * leaves no file behind.
 */
#include "labdata/ModelExport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <ostream>
#include <tuple>

#include "labdata/CommandNames.h"
#include "labdata/OutputRule.h"
#include "objects/Flattening.h"
#include "objects/Geometry.h"
#include "objects/ObjectFile.h"
#include "platform/AtomicWrite.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

namespace {

// Ties the three coordinates into a tuple of references, which gives Before its X, then Y, then Z
// order and FormatObj its map key.
auto Tied(const Vertex& v) { return std::tie(v.X, v.Y, v.Z); }
bool Before(const Vertex& a, const Vertex& b) { return Tied(a) < Tied(b); }

// Newell's normal, not made of unit length.
Vertex Normal(const ModelFace& face) {
  // The length comes out as twice the area, and corners running counter-clockwise seen from +Z
  // give a positive Z: (0,0,0), (1,0,0), (1,1,0) give (0, 0, 1). Corners on one line give zero.
  Vertex n;
  for (std::size_t i = 0; i < face.size(); ++i) {
    const Vertex& a = face[i];
    const Vertex& b = face[(i + 1) % face.size()];
    n.X += (a.Y - b.Y) * (a.Z + b.Z);
    n.Y += (a.Z - b.Z) * (a.X + b.X);
    n.Z += (a.X - b.X) * (a.Y + b.Y);
  }
  return n;
}

double Dot(const Vertex& a, const Vertex& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// The shortest text that reads back as the same double.
std::string Number(double value) {
  std::array<char, 32> text{};
  // Adding 0.0 turns a negative zero into a plain one. The shortest form of a double takes at most
  // 24 characters, so the buffer holds it and the error code needs no look.
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value + 0.0).ptr;  // no "-0"
  return std::string(text.data(), end);
}

std::string Triple(const Vertex& v) { return Number(v.X) + " " + Number(v.Y) + " " + Number(v.Z); }

// A surface cut from the head-first list, its points put back in making order.
ModelFace MakingOrder(const std::vector<Vertex>& points, std::size_t from, std::size_t to) {
  ModelFace face{points[from]};
  // The first point stays first and the rest are taken from the back: with from 0 and to 4 the
  // points 0, 1, 2, 3 come out as 0, 3, 2, 1. The winding, and with it the side a face looks to,
  // depends on this.
  for (std::size_t i = to; i-- > from + 1;) face.push_back(points[i]);
  return face;
}

}  // namespace

ObjectFaces FacesOf(const ObjectBase& base, const ObjectDef& def) {
  const std::vector<Vertex> points = FlattenPoints(base, def, {});
  ObjectFaces result;
  for (std::size_t start = 0; start < points.size();) {
    // A surface that never meets its first point again runs to the end of the list; closing then
    // equals the size and the outer loop stops.
    std::size_t closing = start + 1;
    while (closing < points.size() && !SameVertex(points[closing], points[start])) ++closing;
    // The closing point is not counted, so a triangle at points 0 to 2 that closes at 3 gives 3 -
    // 0 = 3 and is kept.
    if (closing - start >= 3) {
      result.faces.push_back(MakingOrder(points, start, closing));
    } else {
      ++result.not_faces;
    }
    start = closing + 1;
  }
  // The list is head-first for the surfaces as well as for the points within each, so the faces
  // are turned round as a whole too.
  std::reverse(result.faces.begin(), result.faces.end());
  return result;
}

std::size_t DropSharedFaces(std::vector<ModelFace>& faces) {
  // Sorted copies, so that two faces compare equal whatever corner they start from and whichever
  // way they run. The faces themselves keep their order, which their normals need.
  std::vector<ModelFace> corner_sets;
  for (const ModelFace& face : faces) {
    corner_sets.push_back(face);
    std::sort(corner_sets.back().begin(), corner_sets.back().end(), Before);
  }
  std::vector<std::size_t> order(faces.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than faces, bringing equal corner sets next to each other; being stable,
  // it leaves faces of one set in their original order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::lexicographical_compare(corner_sets[a].begin(), corner_sets[a].end(), corner_sets[b].begin(),
                                        corner_sets[b].end(), Before);
  });
  std::vector<bool> dropped(faces.size(), false);
  for (std::size_t g = 0; g < order.size();) {
    std::size_t end = g + 1;
    while (end < order.size() && corner_sets[order[end]] == corner_sets[order[g]]) ++end;
    // Within faces on the same corners, pair each with a later one facing the other way.
    for (std::size_t i = g; i < end; ++i) {
      if (dropped[order[i]]) continue;
      for (std::size_t j = i + 1; j < end; ++j) {
        // A negative product means opposite ways. Each face is used up by one partner: of three
        // faces up, down, up the first two go and the third stays. A face with a zero normal gives
        // 0 and is never paired.
        if (dropped[order[j]] || Dot(Normal(faces[order[i]]), Normal(faces[order[j]])) >= 0) continue;
        dropped[order[i]] = dropped[order[j]] = true;
        break;
      }
    }
    g = end;
  }
  std::size_t kept = 0;
  // Closes the gaps in order. With the middle one of three faces dropped, face 2 moves to place 1;
  // the comparison with i keeps a face from being moved onto itself.
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (!dropped[i] && kept++ != i) faces[kept - 1] = std::move(faces[i]);
  const std::size_t left_out = faces.size() - kept;
  faces.resize(kept);
  return left_out;
}

std::string FormatObj(std::string_view name, const std::vector<ModelFace>& faces) {
  std::string vertices, face_lines;
  std::map<std::tuple<double, double, double>, std::size_t> numbers;
  for (const ModelFace& face : faces) {
    face_lines += "f";
    for (const Vertex& v : face) {
      // OBJ counts vertices from 1. A new point gets the map's size plus one, which is also the
      // place of its "v" line, as the line is added only when the point is new.
      const auto [at, added] = numbers.emplace(Tied(v), numbers.size() + 1);
      if (added) vertices += "v " + Triple(v) + "\n";
      face_lines += " " + std::to_string(at->second);
    }
    face_lines += "\n";
  }
  return "# " + std::string(name) + ", exported by kaze-data export-model\no " + std::string(name) + "\n" + vertices +
         face_lines;
}

std::string FormatStl(std::string_view name, const std::vector<ModelFace>& faces) {
  std::string text = "solid " + std::string(name) + "\n";
  for (const ModelFace& face : faces) {
    Vertex n = Normal(face);
    const double length = std::sqrt(Dot(n, n));
    // A face without area keeps the normal 0 0 0 instead of being divided by zero.
    if (length > 0) n = {n.X / length, n.Y / length, n.Z / length};
    // Four corners give the triangles 0, 1, 2 and 0, 2, 3, both with the normal of the whole face.
    for (std::size_t i = 1; i + 1 < face.size(); ++i) {
      text += "  facet normal " + Triple(n) + "\n    outer loop\n";
      for (const Vertex* v : {&face[0], &face[i], &face[i + 1]}) text += "      vertex " + Triple(*v) + "\n";
      text += "    endloop\n  endfacet\n";
    }
  }
  return text + "endsolid " + std::string(name) + "\n";
}

int RunExportModel(const ExportModelOptions& options, std::ostream& out, std::ostream& err) {
  auto refuse = [&](const std::string& message) {
    err << MessageStart(command::kExportModel) << message << "\n";
    return exit_code::kDataProblem;
  };
  ObjectBase base;
  if (auto loaded = LoadObjectBase(base, options.base); !loaded) return refuse(loaded.error().Message());
  const std::size_t position = base.PositionOf(PaddedName(options.object).str());
  // A name that is too long is refused whatever the lookup answered, and a position at or past the
  // count means not found.
  if (options.object.size() > ShortName::kMaxLength || position >= base.Count())
    return refuse(ObjectFileName(options.base) + " has no object \"" + options.object + "\"");
  const ObjectDef& def = *base.At(position);
  // Measured before FacesOf builds the point list, so that an object over the budget is refused
  // before it is flattened.
  if (FlattenedSize(base, def, kFlatteningBudget) > kFlatteningBudget)
    return refuse("\"" + options.object + "\" is too complex to draw, and to export");
  ObjectFaces faces = FacesOf(base, def);
  const std::size_t shared = DropSharedFaces(faces.faces);
  if (faces.faces.empty()) return refuse("\"" + options.object + "\" has no faces to export");
  // The stored name is padded with blanks, which are cut off here. For a name of blanks alone the
  // search gives npos, and npos + 1 is 0, an empty name.
  const std::string name = def.Name.str().substr(0, def.Name.str().find_last_not_of(' ') + 1);
  const std::string text =
      options.format == ModelFormat::kObj ? FormatObj(name, faces.faces) : FormatStl(name, faces.faces);
  std::vector<GuardedLog> kept = LogsOfFolder(".");
  // The base joins the logs on the guarded list, so that an output path naming the very file just
  // read is checked against it.
  kept.push_back({ObjectFileName(options.base), "the object base itself"});
  if (const auto refused = RefuseOutputFile(options.out, kept, options.force)) {
    err << MessageStart(command::kExportModel) << refused->reason << "\n";
    return refused->status;
  }
  if (auto written = files::WriteAtomically(options.out, text); !written) return refuse(written.error().Message());
  out << faces.faces.size() << " faces of " << name << " written to " << options.out;
  if (shared > 0) out << "; " << shared << " faces that lie on each other, facing opposite ways, left out";
  out << "\n";
  if (faces.not_faces > 0) out << faces.not_faces << " surfaces of fewer than 3 corners left out\n";
  return exit_code::kDone;
}

}  // namespace kaze::labdata
