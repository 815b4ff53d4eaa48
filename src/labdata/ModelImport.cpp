/*
 * Reads a 3-D model, fits it to the 0.01 grid of the object file and adds it to a base as a new
 * object. ReadModel flattens the scene's node tree into one ModelMesh; MeshToObject has PlaceModel
 * choose a centre and scale, rounds each corner to whole hundredths, drops degenerate faces and
 * hands the others to a PartMaker, which shares vertices and starts a new definition when one is
 * full. From the rounding on, points are integers, so that equality and area are tested exactly.
 * RunImportModel joins the new definitions to those of the base and writes only after every check
 * has passed.
 */
#include "labdata/ModelImport.h"

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <unordered_map>
#include <utility>

#include "labdata/CommandNames.h"
#include "labdata/ShippedObjects.h"
#include "objects/Flattening.h"
#include "objects/ObjectFile.h"
#include "platform/AtomicWrite.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

namespace {

constexpr double kHundredths = 100.0;
// A coordinate read in single precision (as the model library reads them)
// lies this close to its hundredth, in hundredths, when it was written on the grid.
constexpr double kGridTolerance = 0.01;
// Three digits count up to kMaxModelParts, 999, and leave two of a name's five characters for the
// prefix.
constexpr int kPartNumberDigits = 3;

using Point = std::array<std::int64_t, 3>;  // in hundredths of a unit

Error ModelError(std::string_view file, std::string reason) {
  return Error{std::string(file), 0, std::move(reason), 0, 0};
}
// Leaves the file empty, for faults in a name or in the model's shape rather than in reading a
// file.
Error Refusal(std::string reason) { return Error{{}, 0, std::move(reason), 0, 0}; }

// Walks the tree depth first, carrying the product of the transforms from the root down. A mesh
// that two nodes refer to is added once for each, at each one's place.
void AddNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, ModelMesh& mesh) {
  const aiMatrix4x4 placed = parent * node.mTransformation;
  for (unsigned m = 0; m < node.mNumMeshes; ++m) {
    const aiMesh& part = *scene.mMeshes[node.mMeshes[m]];
    // Face indices count from 0 within their own mesh, so they are shifted by the points already
    // there: after 8 points, index 2 becomes 10.
    const auto first = static_cast<std::uint32_t>(mesh.points.size());
    for (unsigned v = 0; v < part.mNumVertices; ++v) {
      const aiVector3D p = placed * part.mVertices[v];
      mesh.points.push_back({p.x, p.y, p.z});
    }
    for (unsigned f = 0; f < part.mNumFaces; ++f) {
      const aiFace& face = part.mFaces[f];
      for (unsigned i = 0; i < face.mNumIndices; ++i) mesh.corners.push_back(first + face.mIndices[i]);
      // The end of this face is the start of the next. With the 0 that ReadModel puts in first,
      // two triangles give 0, 3, 6.
      mesh.face_starts.push_back(static_cast<std::uint32_t>(mesh.corners.size()));
    }
  }
  for (unsigned c = 0; c < node.mNumChildren; ++c) AddNode(scene, *node.mChildren[c], placed, mesh);
}

// A value written as 123.45 reads in single precision as about 123.449997, some 0.0003 hundredths
// off, and passes; 1.005 lies half a hundredth off and does not.
bool OnGrid(double v) {
  const double h = v * kHundredths;
  return std::fabs(h - std::round(h)) <= kGridTolerance;
}

// How the model's points become grid points: centred, and scaled unless
// they are on the grid and near enough already.
struct Placing {
  std::array<double, 3> centre{};
  double scale = 1.0;
  Point Of(const std::array<double, 3>& p) const {
    Point h{};
    for (int i = 0; i < 3; ++i) h[i] = std::llround((p[i] - centre[i]) * scale * kHundredths);
    return h;
  }
};

// The farthest distance from the centre, after scaling. It goes by the corners and not the points,
// so a point no face uses has no say.
double Radius(const ModelMesh& mesh, const Placing& placing) {
  double farthest = 0.0;
  for (std::uint32_t n : mesh.corners) {
    double squares = 0.0;
    for (int i = 0; i < 3; ++i) squares += std::pow((mesh.points[n][i] - placing.centre[i]) * placing.scale, 2);
    farthest = std::max(farthest, std::sqrt(squares));
  }
  return farthest;
}

// Keeps a model at its own size when each corner is on the grid and the radius is at most
// kMaxModelRadius; any other is scaled up or down to kModelRadius. The box, too, is taken over the
// corners only.
Expected<Placing, Error> PlaceModel(const ModelMesh& mesh) {
  std::array<double, 3> low{}, high{};
  bool on_grid = true;
  for (int i = 0; i < 3; ++i) low[i] = std::numeric_limits<double>::infinity(), high[i] = -low[i];
  for (std::uint32_t n : mesh.corners) {
    for (int i = 0; i < 3; ++i) {
      const double v = mesh.points[n][i];
      // Tested before the bounds are updated, because std::min and std::max would pass over a NaN
      // unnoticed and llround has no meaningful result for one.
      if (!std::isfinite(v)) return Unexpected(Refusal("the model has a point that is not a number"));
      low[i] = std::min(low[i], v), high[i] = std::max(high[i], v);
      on_grid = on_grid && OnGrid(v);
    }
  }
  Placing placing;
  if (on_grid) {
    // The centre on the grid too, so that every point stays exactly where it was.
    for (int i = 0; i < 3; ++i) {
      // Rounding first removes the single-precision error, and the floor keeps the centre a whole
      // number of hundredths. A side from 0 to 0.05 has the sum 5 and the centre 0.02, so its ends
      // land on -2 and 3 hundredths.
      const double sum = std::round(low[i] * kHundredths) + std::round(high[i] * kHundredths);
      placing.centre[i] = std::floor(sum / 2) / kHundredths;
    }
    if (Radius(mesh, placing) <= kMaxModelRadius) return placing;
  }
  // Reached off the grid or when the model is too large; the centre need not lie on the grid now,
  // as scaling moves the points off it anyway.
  for (int i = 0; i < 3; ++i) placing.centre[i] = (low[i] + high[i]) / 2;
  // The scale is still 1 here, so this is the radius in the model's own units. A radius of 250
  // gives a scale of 0.4.
  const double radius = Radius(mesh, placing);
  // Guards the division below; written as a negation, it would catch a NaN as well.
  if (!(radius > 0.0)) return Unexpected(Refusal("the model has no extent: all its points are one"));
  placing.scale = kModelRadius / radius;
  return placing;
}

// Corners on one line sum to zero, as does a crossed outline whose two loops cancel. Placed
// coordinates stay near 15000 hundredths at most, so the products and their sum fit easily in 64
// bits.
bool HasArea(const std::vector<Point>& corners) {
  // Newell's normal, exact in whole hundredths.
  Point normal{};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return normal != Point{};
}

// Any two equal corners count, neighbours or not, because a surface is read as ending where its
// first point comes again. Corners at 0.001 and 0.004 both round to 0, so a face can become
// degenerate through the rounding; a four-cornered face that loses a corner this way is dropped
// whole, not made a triangle.
bool Degenerate(const std::vector<Point>& corners) {
  if (corners.size() < 3) return true;
  for (std::size_t i = 0; i < corners.size(); ++i)
    for (std::size_t j = i + 1; j < corners.size(); ++j)
      if (corners[i] == corners[j]) return true;
  return !HasArea(corners);
}

// A grid point as one number, for the vertex lookup of a part.
std::uint64_t PointKey(const Point& p) {
  // The bias, 1048576, makes every placed coordinate positive and less than 2 to the 21st, so the
  // three fields of 21 bits cannot run into each other and different points have different keys.
  constexpr std::int64_t kBias = 1 << 20;  // far beyond kMaxModelRadius in hundredths
  return static_cast<std::uint64_t>(p[0] + kBias) << 42 | static_cast<std::uint64_t>(p[1] + kBias) << 21 |
         static_cast<std::uint64_t>(p[2] + kBias);
}

// The definitions being filled, each up to kMaxPartVertices vertices.
class PartMaker {
 public:
  // Expects distinct corners, which Degenerate sees to, so that the count of new vertices is
  // exact. A surface goes whole into one part: at 32765 vertices a triangle with three new corners
  // would make 32768 and opens a new part, while one with two new corners still fits.
  void AddSurface(const std::vector<Point>& corners) {
    std::size_t fresh = 0;
    for (const Point& p : corners) fresh += !numbers_.contains(PointKey(p));
    if (parts_.empty() || parts_.back().Vertices.size() + fresh > kMaxPartVertices) {
      parts_.emplace_back();
      // Numbers start again in each part, so the old ones must go. A vertex on the border between
      // parts is therefore stored, and counted, in both.
      numbers_.clear();
    }
    ObjectDef& part = parts_.back();
    std::int16_t first = 0;
    for (const Point& p : corners) {
      // Vertex numbers start at 1, and emplace leaves the number of a known point as it is. The
      // limit on a part keeps the largest at 32767, the top of the 16-bit range.
      const auto [at, added] = numbers_.emplace(PointKey(p), static_cast<std::int16_t>(part.Vertices.size() + 1));
      if (added) part.Vertices.push_back({p[0] / kHundredths, p[1] / kHundredths, p[2] / kHundredths});
      part.Surfaces.push_back({at->second});
      // Zero is never a vertex number, so it can mark that the first corner has not been seen.
      if (first == 0) first = at->second;
    }
    // The first vertex number again closes the surface, so a triangle takes four entries.
    part.Surfaces.push_back({first});
  }

  // Handed out by reference so that MeshToObject can name the definitions and move them out.
  std::vector<ObjectDef>& Parts() { return parts_; }

 private:
  std::vector<ObjectDef> parts_;
  // The vertex numbers of the last part only, by PointKey.
  std::unordered_map<std::uint64_t, std::int16_t> numbers_;
};

// The name must be padded already, as the stored names are.
bool Taken(const ObjectList& list, std::string_view padded) {
  return std::any_of(list.begin(), list.end(), [&](const auto& def) { return def->Name == padded; });
}

// Names for the parts of a large object: its first two characters and a number.
Expected<std::vector<std::string>, Error> PartNames(std::string_view name, std::size_t count, const ObjectList& taken) {
  std::vector<std::string> names;
  const std::string prefix(name.substr(0, ShortName::kMaxLength - kPartNumberDigits));
  for (std::size_t n = 1; n <= kMaxModelParts && names.size() < count; ++n) {
    const std::string candidate = prefix + FormatDigits(static_cast<std::int64_t>(n), kPartNumberDigits);
    // The object's own name is not in the list of taken ones yet, so it is compared separately;
    // otherwise an object could include a part of its own name.
    if (PaddedName(candidate) != PaddedName(name) && !Taken(taken, PaddedName(candidate).str()))
      names.push_back(candidate);
  }
  if (names.size() < count)
    return Unexpected(Refusal("the model needs " + std::to_string(count) + " parts of at most " +
                              std::to_string(kMaxPartVertices) + " vertices; there are names for " +
                              std::to_string(names.size())));
  return names;
}

std::optional<Error> NameFault(std::string_view name, std::string_view what) {
  // Refuses control characters too, and, where char is signed, bytes above 127, which are negative
  // there.
  const bool blank = std::any_of(name.begin(), name.end(), [](char c) { return c <= ' ' || c == 127; });
  if (name.empty() || name.size() > ShortName::kMaxLength || blank)
    return Refusal(std::string(what) + " \"" + std::string(name) + "\" must be 1 to 5 characters, none a blank");
  return std::nullopt;
}

// The moves are negated centres, so a centre of 0 gives a negative zero; adding 0.0 keeps its sign
// out of the report.
std::string Number(double value) { return FormatFixed(value + 0.0, 1, 4); }

}  // namespace

Expected<ModelMesh, Error> ReadModel(std::string_view file) {
  const auto found = files::FindIgnoringCase(file);
  if (!found)
    return Unexpected(
        Error{std::string(file), 0, "Cannot read " + std::string(file) + ": " + std::strerror(ENOENT), ENOENT, 0});
  Assimp::Importer importer;
  // No post-processing is asked for, so faces keep their corners instead of being cut into
  // triangles, and equal points are joined only later, by PartMaker. The importer owns the scene,
  // which is why everything needed is copied into the mesh before returning.
  const aiScene* scene = importer.ReadFile(found->string(), 0);
  if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
    const std::string why = importer.GetErrorString();
    return Unexpected(ModelError(
        file, "Cannot read " + std::string(file) + " as a 3-D model" + (why.empty() ? std::string() : ": " + why)));
  }
  ModelMesh mesh;
  // Must come before AddNode, which adds only the end of each face.
  mesh.face_starts.push_back(0);
  AddNode(*scene, *scene->mRootNode, aiMatrix4x4(), mesh);
  if (mesh.Faces() == 0) return Unexpected(ModelError(file, std::string(file) + " holds no faces"));
  return mesh;
}

Expected<ImportedObject, Error> MeshToObject(const ModelMesh& mesh, std::string_view name, const ObjectList& taken) {
  if (auto fault = NameFault(name, "The object's name")) return Unexpected(std::move(*fault));
  if (Taken(taken, PaddedName(name).str()))
    return Unexpected(Refusal("the base has an object \"" + std::string(name) + "\" already"));
  // Done on the faces as read, before any is dropped, so a face with too many corners refuses the
  // whole model even if it would have turned out degenerate. Faces are numbered from 1 in the
  // message.
  for (std::size_t f = 0; f < mesh.Faces(); ++f) {
    const std::size_t corners = mesh.face_starts[f + 1] - mesh.face_starts[f];
    if (corners > kMaxModelCorners)
      return Unexpected(Refusal("face " + std::to_string(f + 1) + " has " + std::to_string(corners) +
                                " corners; the drawing fills a surface of at most " + std::to_string(kMaxModelCorners) +
                                " corners"));
  }
  const auto placing = PlaceModel(mesh);
  if (!placing) return Unexpected(placing.error());

  ImportedObject object;
  object.scale = placing->scale;
  for (int i = 0; i < 3; ++i) object.moved[i] = -placing->centre[i];
  PartMaker maker;
  std::vector<Point> corners;
  for (std::size_t f = 0; f < mesh.Faces(); ++f) {
    corners.clear();
    for (std::uint32_t c = mesh.face_starts[f]; c < mesh.face_starts[f + 1]; ++c)
      corners.push_back(placing->Of(mesh.points[mesh.corners[c]]));
    // Tested after the rounding, since only then is it known which corners coincide.
    if (Degenerate(corners)) {
      ++object.dropped;
      continue;
    }
    maker.AddSurface(corners);
    ++object.surfaces;
  }
  std::vector<ObjectDef>& parts = maker.Parts();
  if (parts.empty()) return Unexpected(Refusal("every face of the model is degenerate"));

  std::size_t records = parts.size() > 1 ? 1 : 0;  // the object including its parts
  // Each definition counts as one record plus its surface entries, closing ones included: a cube
  // of six four-cornered faces makes 1 + 6 * 5 = 31. Several parts add one more for the object
  // that includes them.
  for (const ObjectDef& part : parts) records += 1 + part.Surfaces.size(), object.vertices += part.Vertices.size();
  if (records > kFlatteningBudget)
    return Unexpected(Refusal("the model makes " + std::to_string(records) +
                              " records to draw, more than the drawing's " + std::to_string(kFlatteningBudget)));

  // A model that fits one definition takes the name itself and needs no part names.
  if (parts.size() == 1) {
    parts.front().Name = PaddedName(name);
    object.definitions.push_back(std::make_unique<ObjectDef>(std::move(parts.front())));
    return object;
  }
  const auto names = PartNames(name, parts.size(), taken);
  if (!names) return Unexpected(names.error());
  auto whole = std::make_unique<ObjectDef>();
  whole->Name = PaddedName(name);
  for (const std::string& part_name : *names) whole->Parts.push_back({PaddedName(part_name)});
  object.definitions.push_back(std::move(whole));
  // Parts take their names in the order in which the object above lists them.
  for (std::size_t p = 0; p < parts.size(); ++p) {
    parts[p].Name = PaddedName((*names)[p]);
    object.definitions.push_back(std::make_unique<ObjectDef>(std::move(parts[p])));
  }
  return object;
}

int RunImportModel(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  auto refuse = [&](const Error& error) {
    err << MessageStart(command::kImportModel) << error.Message() << "\n";
    return exit_code::kDataProblem;
  };
  // A bad base name is a usage error with its own exit code, found before any file is read.
  if (auto fault = NameFault(options.base, "The base name")) {
    err << MessageStart(command::kImportModel) << fault->Message() << "\n";
    return exit_code::kUsage;
  }
  const auto mesh = ReadModel(options.model);
  if (!mesh) return refuse(mesh.error());

  const std::string file = ObjectFileName(options.base);
  ObjectList definitions;
  const auto bytes = files::ReadWhole(file);
  const bool existed = bytes.has_value();
  // Only a missing base may be started afresh. Any other read error stops here, so that a base
  // that is there but unreadable is not taken for a new one.
  if (!bytes && !bytes.error().Missing()) return refuse(bytes.error());
  if (existed) {
    auto parsed = ParseObjectFile(std::span<const std::uint8_t>(*bytes));
    if (!parsed) {
      Error error = parsed.error();
      // The parser was given bytes alone, so the file's name is filled in here for the message.
      error.file = file;
      return refuse(error);
    }
    definitions = std::move(*parsed);
  } else {
    auto head = ShippedTitleAndCube();
    if (!head) return refuse(head.error());
    definitions = std::move(*head);
  }
  // teapot.obj gives "teapo". A cut name is not mended: "my cup.obj" gives "my cu", which
  // MeshToObject refuses for its blank.
  const std::string name = options.name
                               ? *options.name
                               : std::filesystem::path(options.model).stem().string().substr(0, ShortName::kMaxLength);
  auto object = MeshToObject(*mesh, name, definitions);
  if (!object) return refuse(object.error());
  const std::size_t parts = object->definitions.size() - 1;
  for (auto& def : object->definitions) definitions.push_back(std::move(def));
  // The whole base is formatted in memory before the file is touched.
  const std::string text = FormatObjectFile(definitions);
  const auto written = existed ? files::WriteAtomically(file, text) : files::WriteNew(file, text.data(), text.size());
  if (!written) return refuse(written.error());

  out << "Object " << name << " added to " << file << ": " << object->surfaces << " surfaces, " << object->vertices
      << " vertices";
  if (parts > 0) out << " in " << parts << " parts";
  out << "\n";
  if (object->scale == 1.0) {
    out << "Not scaled: its corners lie on the 0.01 grid of the object file";
  } else {
    out << "Scaled by " << Number(object->scale) << " to " << Number(kModelRadius) << " units from its centre";
  }
  out << "; centred by moving it " << Number(object->moved[0]) << ", " << Number(object->moved[1]) << ", "
      << Number(object->moved[2]) << "\n";
  if (object->dropped > 0)
    out << object->dropped << " degenerate faces dropped (corners that fall together, or no area)\n";
  return exit_code::kDone;
}

}  // namespace kaze::labdata
