#pragma once
// 3-D models into an object base: a model file read with the model library
// (OBJ, STL, PLY, glTF and the other formats it reads) becomes one object,
// each face a surface, within what the .STR format and the drawing can hold:
//   - a coordinate is written in 7 columns with 2 decimals, so the model is
//     centred on its box and, unless its corners already lie on the 0.01 grid
//     within kMaxModelRadius of the centre, scaled to kModelRadius about it
//     and rounded to that grid;
//   - every point stays within kMaxModelRadius of the centre, well in front
//     of the eye of the perspective projection whatever the turn;
//   - a face has at most kMaxModelCorners corners (the filled drawing fills
//     kMaxFillPoints points of a surface, its closing entry among them);
//   - vertex numbers are 16-bit, so a definition holds at most
//     kMaxPartVertices vertices: a larger model is one definition including
//     parts of at most that many vertices each, at most kMaxModelParts;
//   - the whole object stays within the flattening budget.
// Faces whose corners fall together on the grid, or that have no area, are
// dropped and counted.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

constexpr double kModelRadius = 100.0;
constexpr double kMaxModelRadius = 150.0;
constexpr std::size_t kMaxModelCorners = 13;
constexpr std::size_t kMaxPartVertices = 32767;
constexpr std::size_t kMaxModelParts = 999;

// A model as read: points and faces (runs of point numbers from 0).
struct ModelMesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::uint32_t> corners;      // every face's point numbers, face after face
  std::vector<std::uint32_t> face_starts;  // where each face begins in `corners`, and the end
  std::size_t Faces() const { return face_starts.empty() ? 0 : face_starts.size() - 1; }
};

// The model file's faces, each node's meshes placed by the node's transform.
Expected<ModelMesh, Error> ReadModel(std::string_view file);

struct ImportedObject {
  ObjectList definitions;         // the object first, then its parts, if any
  double scale = 1.0;             // 1 for a model left as it was
  std::array<double, 3> moved{};  // what was added to every point to centre it (before the scale)
  std::size_t surfaces = 0;
  std::size_t dropped = 0;  // degenerate faces
  std::size_t vertices = 0;
};

// The object `name` (1 to 5 characters, none a blank) made of the mesh, with
// part names free in `taken`; an error when the model does not fit.
Expected<ImportedObject, Error> MeshToObject(const ModelMesh& mesh, std::string_view name, const ObjectList& taken);

struct ImportOptions {
  std::string model;
  std::string base;
  std::optional<std::string> name;  // default: the model file's name, cut to 5 characters
};

// The whole subcommand: adds the object to NAME.STR, writing the new file
// whole in one step; a missing base is made, beginning with the shipped
// title object and cube. Anything refused changes nothing.
int RunImportModel(const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
