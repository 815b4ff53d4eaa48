#pragma once
// An object out to other tools and to 3-D printers: its faces, with
// everything it includes turned and moved into place as the drawing places
// them, written as OBJ or as ASCII STL (in triangles). Where two faces lie on
// each other facing opposite ways (the face two cubes of a figure share),
// both are left out, so that a figure of cubes is one closed surface.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"

namespace kaze::labdata {

using ModelFace = std::vector<Vertex>;  // its corners in order, the closing one not repeated

struct ObjectFaces {
  std::vector<ModelFace> faces;  // in the order the object's surfaces are made
  std::size_t not_faces = 0;     // surfaces of fewer than 3 corners, left out
};

// The surfaces of def and its parts as the drawing cuts the flattened list:
// a surface runs from a point to the next point equal to it.
ObjectFaces FacesOf(const ObjectBase& base, const ObjectDef& def);

// Leaves out every pair of faces with the same corners that face opposite
// ways; the number of faces left out.
std::size_t DropSharedFaces(std::vector<ModelFace>& faces);

// The files' text. OBJ keeps each face whole, its vertices shared; STL cuts
// each face into a fan of triangles from its first corner.
std::string FormatObj(std::string_view name, const std::vector<ModelFace>& faces);
std::string FormatStl(std::string_view name, const std::vector<ModelFace>& faces);

enum class ModelFormat { kObj, kStl };

struct ExportModelOptions {
  std::string base;
  std::string object;
  ModelFormat format = ModelFormat::kObj;
  std::string out;
  bool force = false;  // OUT may replace an existing file (never a log)
};

int RunExportModel(const ExportModelOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
