#pragma once
// kaze-data make-figures: a new object base NAME.STR of figures of cubes and
// their mirror images, with the mirror pairs declared in NAME.MIR. The base
// begins as the shipped default base does, with its title object and its cube
// ("cube ", side 2 about its origin), then holds the figures f001, f002, ...
// made of the cube, then their mirror images m001, m002, ... (X negated), so
// that mNNN mirrors fNNN.
#include <iosfwd>
#include <string>
#include <vector>

#include "objects/CubeFigures.h"
#include "objects/ObjectBase.h"
#include "protocol/MirrorPairs.h"

namespace kaze::labdata {

// The base's definitions after `title_and_cube`, and the declaration of its pairs.
ObjectList FigureBase(ObjectList title_and_cube, const std::vector<CubeArm>& figures);
std::vector<NamedMirrorPair> FigurePairs(std::size_t count);

struct MakeFiguresOptions {
  FigureRequest request;
  std::string base;  // at most 5 characters, as the workstation names a base
};

// The whole subcommand: 0 when written, 1 when the request cannot be met or a
// file is there already (nothing is written), 2 for a bad base name.
int RunMakeFigures(const MakeFiguresOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
