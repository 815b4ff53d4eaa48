#pragma once
// The records of an object base: named definitions with their own vertices,
// surfaces (runs of vertex numbers, each closed by repeating its first number)
// and included parts, each placed with its own rotation and offset.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BoundedString.h"

namespace kaze {

// Rotation in whole degrees about X, then Y, then Z.
struct Angles {
  std::int16_t X = 0;
  std::int16_t Y = 0;
  std::int16_t Z = 0;
  friend bool operator==(const Angles&, const Angles&) = default;
};

struct Vertex {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct SurfaceIndex {
  std::int16_t VertexNo = 0;  // counted from 1
  friend bool operator==(const SurfaceIndex&, const SurfaceIndex&) = default;
};

// An included definition, named only: it is looked up at every use.
struct PartRef {
  ShortName Name;
  std::int16_t RotX = 0, RotY = 0, RotZ = 0;
  double OriginX = 0.0, OriginY = 0.0, OriginZ = 0.0;
  friend bool operator==(const PartRef&, const PartRef&) = default;
};

// A name padded with spaces (and cut) to the 5 characters of a stored name.
inline ShortName PaddedName(std::string_view name) {
  std::string padded(name.substr(0, ShortName::kMaxLength));
  padded.resize(ShortName::kMaxLength, ' ');
  return ShortName(padded);
}

struct ObjectDef {
  ShortName Name;  // in practice 5 characters, padded with spaces ("cube ")
  std::vector<Vertex> Vertices;
  std::vector<SurfaceIndex> Surfaces;
  std::vector<PartRef> Parts;
  friend bool operator==(const ObjectDef&, const ObjectDef&) = default;
};

}  // namespace kaze
