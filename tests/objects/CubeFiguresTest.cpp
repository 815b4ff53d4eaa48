// The rules of figures of cubes (one chain, bends, chirality, shapes up to a
// turn) on small figures whose answers are known, and the figures made to
// order checked against a brute-force count of every possible figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "objects/CubeFigures.h"

namespace kaze {
namespace {

// Grid cells (unit steps) to cube origins.
CubeArm Cubes(const std::vector<Cell>& cells) {
  CubeArm arm;
  for (const Cell& c : cells) arm.push_back({kCubeSide * c[0], kCubeSide * c[1], kCubeSide * c[2]});
  return arm;
}

// A chiral figure of five cubes: along X, up Y, then out along Z.
const CubeArm kChiral = Cubes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}});

TEST(CubeFigures, ArmFaultsNameTheFirstPairOfCubesAtFault) {
  struct Case {
    const char* what;
    std::vector<Cell> cells;
    std::optional<std::string> fault;
  };
  const Case cases[] = {
      {"a straight arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, std::nullopt},
      // At a bend the cubes two apart share an edge, which is allowed.
      {"an L", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, std::nullopt},
      {"a gap", {{0, 0, 0}, {2, 0, 0}}, "cubes 1 and 2 share no face"},
      {"a diagonal step", {{0, 0, 0}, {1, 1, 0}}, "cubes 1 and 2 share no face"},
      {"a U closing on itself", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "cubes 1 and 4 share a face"},
      {"a turn back into a cube", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, "cubes 1 and 3 are in one place"},
      {"an edge four apart", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, "cubes 1 and 5 touch"},
      {"a corner three apart", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, "cubes 1 and 4 touch"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArmFault(Cubes(c.cells)), c.fault) << c.what;
}

TEST(CubeFigures, BendsAndAxesFollowTheArm) {
  EXPECT_EQ(Bends(Cubes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})), 0);
  EXPECT_EQ(ArmAxes(Cubes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})), 1);
  EXPECT_EQ(Bends(kChiral), 2);
  EXPECT_EQ(ArmAxes(kChiral), 3);
  const CubeArm zigzag = Cubes({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
  EXPECT_EQ(Bends(zigzag), 3);
  EXPECT_EQ(ArmAxes(zigzag), 2);
}

TEST(CubeFigures, TheGridHasTwentyFourTurnsThatKeepHandedness) {
  std::set<GridTurn> distinct(GridTurns().begin(), GridTurns().end());
  EXPECT_EQ(distinct.size(), 24u);
  for (const GridTurn& t : GridTurns()) {
    // A turn keeps the right-handed frame: X turned crossed with Y turned is Z turned.
    const Cell x = Turned(t, {1, 0, 0}), y = Turned(t, {0, 1, 0}), z = Turned(t, {0, 0, 1});
    const Cell cross{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    EXPECT_EQ(cross, z);
    for (const GridTurn& u : GridTurns()) {  // turns after turns are turns
      GridTurn product{};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k) product[r][c] += t[r][k] * u[k][c];
      EXPECT_TRUE(distinct.contains(product));
    }
  }
}

TEST(CubeFigures, AShapeIsFoundUnderEveryTurnAndMoveButNotInTheMirror) {
  for (const GridTurn& t : GridTurns()) {
    CubeArm turned;
    for (const Cell& c : kChiral) {
      const Cell r = Turned(t, c);
      turned.push_back({r[0] + 6, r[1] - 4, r[2] + 10});
    }
    std::reverse(turned.begin(), turned.end());  // the arm's order does not make the shape
    EXPECT_TRUE(SomeTurnMaps(kChiral, turned));
    EXPECT_FALSE(SomeTurnMaps(Mirrored(kChiral), turned));
  }
  EXPECT_TRUE(Chiral(kChiral));
  // A flat figure is not chiral, nor is one with all three axes whose steps
  // read the same backwards (symmetric through its middle cube).
  EXPECT_FALSE(Chiral(Cubes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}})));
  EXPECT_FALSE(Chiral(Cubes({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 2, 1}, {2, 2, 1}})));
}

TEST(CubeFigures, CubeCellsReadOnlyUnturnedCubesAtWholeOrigins) {
  const ObjectDef figure = CubeFigureDefinition("f1", kChiral);
  EXPECT_EQ(figure.Name, "f1   ");
  EXPECT_EQ(CubeCells(figure), kChiral);
  ObjectDef turned = figure;
  turned.Parts[2].RotY = 90;
  EXPECT_EQ(CubeCells(turned), std::nullopt);
  ObjectDef off_grid = figure;
  off_grid.Parts[1].OriginZ = 0.5;
  EXPECT_EQ(CubeCells(off_grid), std::nullopt);
  ObjectDef other = figure;
  other.Parts[0].Name = "pyr  ";
  EXPECT_EQ(CubeCells(other), std::nullopt);
}

// Brute force, independent of the rules under test: every arm of `cubes`
// cubes with `bends` bends in any direction, kept when no two cubes but
// neighbours (and cubes two apart at a bend) touch and it is not its own
// mirror image; counted once per shape, a shape and its mirror image as one.
using Matrix = std::array<std::array<int, 3>, 3>;
std::vector<Matrix> SignedPermutations(bool proper_only) {
  std::vector<Matrix> all;
  std::array<int, 3> perm{0, 1, 2};
  do {
    const int parity = (perm[0] > perm[1]) + (perm[0] > perm[2]) + (perm[1] > perm[2]);
    for (int signs = 0; signs < 8; ++signs) {
      Matrix m{};
      int negative = 0;
      for (int r = 0; r < 3; ++r) m[r][perm[r]] = (signs >> r & 1) ? -1 : 1, negative += signs >> r & 1;
      if (!proper_only || (parity + negative) % 2 == 0) all.push_back(m);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return all;
}

std::vector<Cell> Least(const std::vector<Cell>& cells, const std::vector<Matrix>& group) {
  std::vector<Cell> least;
  for (const Matrix& m : group) {
    std::vector<Cell> t;
    for (const Cell& c : cells)
      t.push_back({m[0][0] * c[0] + m[0][1] * c[1] + m[0][2] * c[2], m[1][0] * c[0] + m[1][1] * c[1] + m[1][2] * c[2],
                   m[2][0] * c[0] + m[2][1] * c[1] + m[2][2] * c[2]});
    Cell low = t[0];
    for (const Cell& c : t)
      for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], c[i]);
    for (Cell& c : t)
      for (int i = 0; i < 3; ++i) c[i] -= low[i];
    std::sort(t.begin(), t.end());
    if (least.empty() || t < least) least = t;
  }
  return least;
}

bool Clean(const std::vector<Cell>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 2; j < cells.size(); ++j) {
      int far = 0, apart = 0;
      for (int a = 0; a < 3; ++a)
        far = std::max(far, std::abs(cells[i][a] - cells[j][a])), apart += cells[i][a] != cells[j][a];
      if (far == 0 || (far == 1 && (j >= i + 3 || apart == 1))) return false;
    }
  return true;
}

std::size_t CountShapes(int cubes, int bends) {
  const auto proper = SignedPermutations(true), all = SignedPermutations(false);
  const Cell steps[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::set<std::vector<Cell>> shapes;
  // Every sequence of cubes - 1 step directions with exactly `bends` changes, none a reversal.
  std::vector<int> dirs(static_cast<std::size_t>(cubes - 1), 0);
  for (;;) {
    int changes = 0;
    bool reversal = false;
    for (std::size_t i = 1; i < dirs.size(); ++i) {
      changes += dirs[i] != dirs[i - 1];
      reversal = reversal || (dirs[i] / 2 == dirs[i - 1] / 2 && dirs[i] != dirs[i - 1]);
    }
    if (changes == bends && !reversal) {
      std::vector<Cell> cells{{0, 0, 0}};
      std::set<int> axes;
      for (int d : dirs) {
        const Cell& s = steps[d];
        cells.push_back({cells.back()[0] + s[0], cells.back()[1] + s[1], cells.back()[2] + s[2]});
        axes.insert(d / 2);
      }
      std::vector<Cell> mirror = cells;
      for (Cell& c : mirror) c[0] = -c[0];
      if (axes.size() == 3 && Clean(cells) && Least(cells, proper) != Least(mirror, proper))
        shapes.insert(Least(cells, all));
    }
    std::size_t i = 0;
    while (i < dirs.size() && ++dirs[i] == 6) dirs[i++] = 0;
    if (i == dirs.size()) break;
  }
  return shapes.size();
}

TEST(CubeFigures, ARequestBeyondThePossibleIsRefusedWithTheMostThereAre) {
  struct Case {
    int cubes, bends;
  };
  for (const Case c : {Case{4, 2}, Case{5, 2}, Case{6, 3}, Case{7, 2}, Case{7, 4}}) {
    const std::size_t possible = CountShapes(c.cubes, c.bends);
    SCOPED_TRACE(std::to_string(c.cubes) + " cubes, " + std::to_string(c.bends) +
                 " bends: " + std::to_string(possible) + " shapes");
    const auto refused = MakeFigures({.count = 200, .cubes = c.cubes, .bends = c.bends, .seed = 3});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, "asked for 200 distinct figures of " + std::to_string(c.cubes) + " cubes with " +
                                          std::to_string(c.bends) + " bends; the most found is " +
                                          std::to_string(possible));
    if (possible == 0) continue;
    const auto all = MakeFigures({.count = static_cast<int>(possible), .cubes = c.cubes, .bends = c.bends, .seed = 3});
    ASSERT_TRUE(all.has_value()) << all.error().reason;
    EXPECT_EQ(all->size(), possible);
  }
}

TEST(CubeFigures, FiguresMadeToOrderMeetEveryRuleAndDifferInShape) {
  const auto figures = MakeFigures({.count = 48, .cubes = 10, .bends = 3, .seed = 11});
  ASSERT_TRUE(figures.has_value()) << figures.error().reason;
  ASSERT_EQ(figures->size(), 48u);
  const auto proper = SignedPermutations(true);
  std::set<std::vector<Cell>> shapes;  // of the figures and of their mirror images, by the brute force
  for (const CubeArm& f : *figures) {
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(ArmFault(f), std::nullopt);
    EXPECT_EQ(Bends(f), 3);
    EXPECT_EQ(ArmAxes(f), 3);
    EXPECT_EQ(f[1][0] - f[0][0], kCubeSide);  // the first arm runs along +X
    Cell low = f[0], high = f[0];
    for (const Cell& c : f)
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[i] % 2, 0);
        low[i] = std::min(low[i], c[i]), high[i] = std::max(high[i], c[i]);
      }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(low[i] + high[i] == 0 || low[i] + high[i] == 2) << "not centred";
    EXPECT_TRUE(shapes.insert(Least(f, proper)).second);
    EXPECT_TRUE(shapes.insert(Least(Mirrored(f), proper)).second);
  }
  const auto again = MakeFigures({.count = 48, .cubes = 10, .bends = 3, .seed = 11});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *figures);
  const auto other = MakeFigures({.count = 48, .cubes = 10, .bends = 3, .seed = 12});
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*other, *figures);
}

// The draws use the engine's raw numbers, which the standard fixes, so any
// standard library makes these very figures from seed 1.
TEST(CubeFigures, TheSameSeedMakesTheSameFiguresOnAnyMachine) {
  const auto figures = MakeFigures({.count = 2, .cubes = 6, .bends = 2, .seed = 1});
  ASSERT_TRUE(figures.has_value());
  std::string cells;
  for (const CubeArm& f : *figures) {
    for (const Cell& c : f)
      cells += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " ";
    cells += "| ";
  }
  EXPECT_EQ(cells, "-2,-2,0 0,-2,0 2,-2,0 2,0,0 2,2,0 2,2,2 | 0,-2,0 2,-2,0 2,0,0 2,2,0 2,4,0 2,4,2 | ");
}

TEST(CubeFigures, RequestsOutsideTheRulesAreRefused) {
  EXPECT_FALSE(MakeFigures({.count = 0}).has_value());
  EXPECT_FALSE(MakeFigures({.count = kMaxFigures + 1}).has_value());
  EXPECT_FALSE(MakeFigures({.count = 1, .cubes = 3, .bends = 2}).has_value());
  EXPECT_FALSE(MakeFigures({.count = 1, .cubes = 10, .bends = 1}).has_value());  // flat
  EXPECT_FALSE(MakeFigures({.count = 1, .cubes = 10, .bends = 9}).has_value());
}

}  // namespace
}  // namespace kaze
