#pragma once
// A large object for the drawing's tests and benchmarks: a wavy sheet of
// closed quadrilaterals over a square grid, 8 units across whatever the
// number of faces, as an object of the program would be. Its surface numbers
// are 16-bit: past 32,767 vertices they wrap round.
#include <cmath>
#include <cstdint>

#include "objects/ObjectBase.h"

namespace kaze::testing {

inline ObjectDef WavySheet(int faces) {
  const int side = static_cast<int>(std::ceil(std::sqrt(faces)));
  const double cell = 8.0 / side;
  ObjectDef def;
  def.Name = "sheet";
  for (int row = 0; row <= side; ++row) {
    for (int col = 0; col <= side; ++col) {
      const double x = (col - side / 2.0) * cell, y = (row - side / 2.0) * cell;
      def.Vertices.push_back({x, y, 0.5 * std::sin(x * 1.5) * std::cos(y)});
    }
  }
  auto number = [side](int row, int col) { return static_cast<std::int16_t>(row * (side + 1) + col + 1); };
  for (int face = 0; face < faces; ++face) {
    const int row = face / side, col = face % side;
    for (const std::int16_t n :
         {number(row, col), number(row, col + 1), number(row + 1, col + 1), number(row + 1, col), number(row, col)}) {
      def.Surfaces.push_back({n});
    }
  }
  return def;
}

}  // namespace kaze::testing
