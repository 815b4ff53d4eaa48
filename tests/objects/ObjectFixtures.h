#pragma once
// Small definitions shared by the object tests.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"

namespace kaze::testing {

inline ObjectDef MakeDef(std::string_view name, std::initializer_list<Vertex> vertices,
                         std::initializer_list<std::int16_t> surfaces, std::initializer_list<PartRef> parts = {}) {
  ObjectDef def;
  def.Name = name;
  def.Vertices.assign(vertices.begin(), vertices.end());
  for (const std::int16_t n : surfaces) def.Surfaces.push_back({n});
  def.Parts.assign(parts.begin(), parts.end());
  return def;
}

inline PartRef MakePart(std::string_view name, Angles rotation = {}, Vertex origin = {}) {
  return {ShortName(name), rotation.X, rotation.Y, rotation.Z, origin.X, origin.Y, origin.Z};
}

// The cube of side 2 centred on the origin: six closed faces of four vertices,
// in the order front (Z = +1), back, left, right, bottom, top.
inline ObjectDef MakeCube() {
  return MakeDef("cube ",
                 {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
                 {1, 2, 3, 4, 1,    // front
                  6, 5, 8, 7, 6,    // back
                  5, 1, 4, 8, 5,    // left
                  2, 6, 7, 3, 2,    // right
                  5, 6, 2, 1, 5,    // bottom
                  4, 3, 7, 8, 4});  // top
}

inline void AddDef(ObjectBase& base, ObjectDef def) { base.Add(std::make_unique<ObjectDef>(std::move(def))); }

// A base whose position 0 is a title object, as every real base has: Lookup
// by name never finds position 0.
inline void AddTitle(ObjectBase& base) { AddDef(base, MakeDef("title", {}, {})); }

// A title, then `levels` definitions "l0   ", "l1   ", ... each including the
// next twice side by side, and last the cube: 2^levels cubes in all.
inline void AddDoublingLevels(ObjectBase& base, int levels) {
  AddTitle(base);
  auto name = [](int level) {
    std::string text = "l" + std::to_string(level);
    text.resize(5, ' ');
    return text;
  };
  for (int level = 0; level < levels; ++level) {
    const std::string next = level + 1 == levels ? "cube " : name(level + 1);
    AddDef(base, MakeDef(name(level), {}, {}, {MakePart(next), MakePart(next, {0, 0, 0}, {3, 0, 0})}));
  }
  AddDef(base, MakeCube());
}

}  // namespace kaze::testing
