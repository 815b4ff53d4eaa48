#pragma once
// Figures of cubes for mental-rotation stimuli: cubes of side 2 joined face to
// face in one bent arm, each an unturned part "cube " at a whole-unit origin,
// and the rules that make a set of them fit for an experiment: the arm is one
// chain, no two figures are the same under a turn of the cube grid, and none
// is its own mirror image.
//
// A cube's place is its origin in whole object units, so neighbours in an arm
// lie kCubeSide apart along one axis.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectModel.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

constexpr int kCubeSide = 2;
inline constexpr std::string_view kCubeName = "cube ";

using Cell = std::array<int, 3>;
// The cubes of a figure in the order of its arm.
using CubeArm = std::vector<Cell>;
// A turn of the cube grid: a signed permutation matrix of determinant 1.
using GridTurn = std::array<std::array<int, 3>, 3>;

// The cubes of a definition made only of unturned "cube " parts at whole-unit
// origins, in part order; none for any other definition.
std::optional<CubeArm> CubeCells(const ObjectDef& def);
// A definition of that name made of one "cube " part at each place.
ObjectDef CubeFigureDefinition(std::string_view name, const CubeArm& arm);

// The 24 turns of the cube grid.
const std::array<GridTurn, 24>& GridTurns();
Cell Turned(const GridTurn& turn, const Cell& c);
// X negated.
CubeArm Mirrored(CubeArm arm);

// Whether the two cubes share a face, and whether they share at least a
// corner (a face, an edge or a corner), being different cubes.
bool ShareFace(const Cell& a, const Cell& b);
bool Touch(const Cell& a, const Cell& b);

// What keeps the arm from being one chain of cubes, none when it is one:
// every cube shares a face with the next; no cube shares a face with any cube
// but its neighbours, and none touches a cube three or more places away along
// the arm at all (two places away, at a bend, they share an edge).
std::optional<std::string> ArmFault(const CubeArm& arm);
// Changes of direction along the arm.
int Bends(const CubeArm& arm);
// How many of the three axes the arm runs along: 3 when its bends are not all
// in one plane.
int ArmAxes(const CubeArm& arm);

// The figure's shape up to turns and moves: the least of the sorted cube lists
// of its 24 turns, each moved to start at 0. Two figures have the same shape
// exactly when some turn and move of the grid lays one onto the other.
std::vector<Cell> ShapeKey(const CubeArm& arm);
bool SomeTurnMaps(const CubeArm& a, const CubeArm& b);
// No turn makes the figure into its mirror image.
bool Chiral(const CubeArm& arm);

struct FigureRequest {
  int count = 48;
  int cubes = 10;
  int bends = 3;
  std::uint64_t seed = 1;
};

// The figures that can be asked for.
constexpr int kMaxFigures = 999;  // named f001 to f999
constexpr int kMaxCubes = 100;

// `count` figures of `cubes` cubes with exactly `bends` bends drawn from the
// seed (the same figures from the same seed on any machine), each a chain
// whose arms run along all three axes, chiral, and of a shape no other figure
// and no other figure's mirror image has. The first arm runs along +X, the
// second along +Y. Cubes are placed at even origins, the figure's box centred
// on its origin as near as even origins allow. A request that cannot be met
// is an error telling the largest count found.
Expected<std::vector<CubeArm>, Error> MakeFigures(const FigureRequest& request);

}  // namespace kaze
