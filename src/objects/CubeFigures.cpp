/*
 * Draws random bent arms of cubes from a seed and keeps those fit to be stimuli, and converts
 * between such arms and object definitions. MakeFigures checks the request, then loops: DrawArm
 * proposes an arm, ArmFault and ArmAxes test its geometry, and ShapeKey reduces it to a form that
 * no turn or move alters. The set of keys already taken, each stored with its mirror image's,
 * decides whether the arm is new. One engine supplies every random number, so changing the number
 * or order of draws changes the figures a seed gives.
 */
#include "objects/CubeFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace kaze {

namespace {

constexpr int kAxes = 3;

// Draws in a row that add no new figure before a request is given up: far more
// than a set with room left needs, and a fraction of a second.
constexpr int kPatience = 50'000;

Cell Difference(const Cell& a, const Cell& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

int Determinant(const GridTurn& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Six axis orders times eight sign patterns give 48 signed permutation matrices. Half have
// determinant -1 and are reflections, so exactly 24 remain and fill the array.
std::array<GridTurn, 24> MakeGridTurns() {
  std::array<GridTurn, 24> turns{};
  std::size_t made = 0;
  // Must start in ascending order: next_permutation returns false once it wraps round to that
  // order, so a later start would skip some.
  std::array<int, kAxes> perm{0, 1, 2};
  do {
    for (int signs = 0; signs < 8; ++signs) {
      GridTurn m{};
      // Bit r of signs negates row r. With the identity order, signs = 3 negates rows 0 and 1, a
      // half turn about Z, which is kept; signs = 1 is a reflection, which is not.
      for (int r = 0; r < kAxes; ++r) m[r][perm[r]] = (signs >> r & 1) ? -1 : 1;
      if (Determinant(m) == 1) turns[made++] = m;
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return turns;
}

// The cubes moved so that the least coordinate on every axis is 0, sorted.
std::vector<Cell> MovedAndSorted(std::vector<Cell> cells) {
  Cell low = cells.empty() ? Cell{} : cells.front();
  for (const Cell& c : cells)
    for (int i = 0; i < kAxes; ++i) low[i] = std::min(low[i], c[i]);
  for (Cell& c : cells) c = Difference(c, low);
  std::sort(cells.begin(), cells.end());
  return cells;
}

// A whole number from 0 to n - 1 from the engine's raw output: the standard
// fixes mt19937_64's numbers but not what a distribution makes of them.
std::uint64_t Below(std::mt19937_64& engine, std::uint64_t n) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  // A multiple of n; n must not be 0. For n = 10 the top value leaves remainder 5, so the few
  // draws from limit up are thrown away and drawn again.
  const std::uint64_t limit = kTop - kTop % n;  // below it every remainder is equally likely
  std::uint64_t drawn = engine();
  while (drawn >= limit) drawn = engine();
  return drawn % n;
}

// The lengths of the arm's straight runs: `steps` steps cut into `runs` runs
// of at least one step, every cut equally likely.
std::vector<int> RunLengths(std::mt19937_64& engine, int steps, int runs) {
  std::vector<int> places;
  for (int p = 1; p < steps; ++p) places.push_back(p);
  // A partial shuffle: after runs - 1 swaps the front of the list holds that many different cut
  // places, and the rest need no draw.
  for (int i = 0; i + 1 < runs; ++i) {
    const auto j = static_cast<std::size_t>(i) + Below(engine, places.size() - static_cast<std::size_t>(i));
    std::swap(places[static_cast<std::size_t>(i)], places[j]);
  }
  std::vector<int> cuts(places.begin(), places.begin() + (runs - 1));
  std::sort(cuts.begin(), cuts.end());
  // The end of the arm closes the last run. With 9 steps, cuts at 2, 5 and 6 give runs of 2, 3, 1
  // and 3.
  cuts.push_back(steps);
  std::vector<int> lengths;
  int from = 0;
  for (int cut : cuts) lengths.push_back(cut - from), from = cut;
  return lengths;
}

// One of the four directions square to `axis`.
Cell SquareTo(int axis, std::uint64_t choice) {
  // choice runs from 0 to 3: its half picks one of the two other axes, its parity the sign. Axis 1
  // with choice 3 gives axis 0 and the direction -X.
  const int other = (axis + 1 + static_cast<int>(choice / 2)) % kAxes;
  Cell d{};
  d[other] = choice % 2 == 0 ? 1 : -1;
  return d;
}

int AxisOf(const Cell& d) { return d[0] != 0 ? 0 : d[1] != 0 ? 1 : 2; }

// Grid cells to cube origins: even, the box centred as near as they allow.
CubeArm PlacedCubes(const std::vector<Cell>& cells) {
  Cell low = cells.front(), high = cells.front();
  for (const Cell& c : cells)
    for (int i = 0; i < kAxes; ++i) low[i] = std::min(low[i], c[i]), high[i] = std::max(high[i], c[i]);
  Cell shift{};
  // floor, unlike integer division, rounds negative halves down too, so the placing depends only
  // on the box's size. Cells 0 to 3 shift by 1 and cells -3 to 0 by -2; both become -1 to 2,
  // origins -2 to 4.
  for (int i = 0; i < kAxes; ++i) shift[i] = static_cast<int>(std::floor((low[i] + high[i]) / 2.0));
  CubeArm arm;
  for (const Cell& c : cells) {
    const Cell moved = Difference(c, shift);
    arm.push_back({kCubeSide * moved[0], kCubeSide * moved[1], kCubeSide * moved[2]});
  }
  return arm;
}

// An arm of `cubes` cubes with `bends` bends: along +X, then +Y, then each run
// square to the one before.
CubeArm DrawArm(std::mt19937_64& engine, int cubes, int bends) {
  // Ten cubes with three bends are nine steps in four runs.
  const std::vector<int> lengths = RunLengths(engine, cubes - 1, bends + 1);
  std::vector<Cell> cells{{0, 0, 0}};
  Cell direction{1, 0, 0};
  for (std::size_t run = 0; run < lengths.size(); ++run) {
    if (run == 1) direction = {0, 1, 0};
    // A square direction neither continues nor reverses the last run, so every new run is a real
    // bend. The arm may still run into itself; MakeFigures discards those.
    if (run >= 2) direction = SquareTo(AxisOf(direction), Below(engine, 4));
    for (int step = 0; step < lengths[run]; ++step) {
      const Cell& last = cells.back();
      cells.push_back({last[0] + direction[0], last[1] + direction[1], last[2] + direction[2]});
    }
  }
  return PlacedCubes(cells);
}

Error RequestError(std::string reason) { return Error{{}, 0, std::move(reason), 0, 0}; }

// The cube count is checked before the bends, so that 2 to cubes - 2 is never an empty range.
std::optional<Error> RequestFault(const FigureRequest& r) {
  if (r.count < 1 || r.count > kMaxFigures)
    return RequestError("the count must be 1 to " + std::to_string(kMaxFigures));
  if (r.cubes < 4 || r.cubes > kMaxCubes)
    return RequestError("a figure must have 4 to " + std::to_string(kMaxCubes) + " cubes");
  // Two bends are the fewest that leave the plane; a run has at least one step.
  if (r.bends < 2 || r.bends > r.cubes - 2)
    return RequestError("a figure of " + std::to_string(r.cubes) + " cubes must have 2 to " +
                        std::to_string(r.cubes - 2) + " bends");
  return std::nullopt;
}

}  // namespace

std::optional<CubeArm> CubeCells(const ObjectDef& def) {
  if (!def.Vertices.empty() || !def.Surfaces.empty()) return std::nullopt;
  CubeArm arm;
  for (const PartRef& part : def.Parts) {
    if (part.Name != kCubeName || part.RotX != 0 || part.RotY != 0 || part.RotZ != 0) return std::nullopt;
    Cell c{};
    const double origin[] = {part.OriginX, part.OriginY, part.OriginZ};
    for (int i = 0; i < kAxes; ++i) {
      // Written as a negated comparison so that a NaN fails as well; the bound keeps the
      // conversion to int in range.
      if (!(std::fabs(origin[i]) < 1e6) || origin[i] != std::round(origin[i])) return std::nullopt;
      c[i] = static_cast<int>(origin[i]);
    }
    arm.push_back(c);
  }
  return arm;
}

ObjectDef CubeFigureDefinition(std::string_view name, const CubeArm& arm) {
  ObjectDef def;
  def.Name = PaddedName(name);
  for (const Cell& c : arm) {
    PartRef part;
    part.Name = ShortName(std::string(kCubeName));
    part.OriginX = c[0];
    part.OriginY = c[1];
    part.OriginZ = c[2];
    def.Parts.push_back(part);
  }
  return def;
}

const std::array<GridTurn, 24>& GridTurns() {
  static const std::array<GridTurn, 24> turns = MakeGridTurns();
  return turns;
}

Cell Turned(const GridTurn& m, const Cell& c) {
  Cell t{};
  for (int r = 0; r < kAxes; ++r) t[r] = m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2];
  return t;
}

// Which axis is negated does not matter for Chiral: mirrorings across different axes differ only
// by a turn.
CubeArm Mirrored(CubeArm arm) {
  for (Cell& c : arm) c[0] = -c[0];
  return arm;
}

bool ShareFace(const Cell& a, const Cell& b) {
  const Cell d = Difference(a, b);
  int apart = 0, side = 0;
  // apart counts the axes that differ, side those that differ by one cube side. (2,0,0) passes
  // with 1 and 1; (2,2,0), an edge, gives 2 and 2; (4,0,0) gives 1 and 0.
  for (int v : d) apart += v != 0, side += std::abs(v) == kCubeSide;
  return apart == 1 && side == 1;
}

bool Touch(const Cell& a, const Cell& b) {
  const Cell d = Difference(a, b);
  return a != b && std::all_of(d.begin(), d.end(), [](int v) { return std::abs(v) <= kCubeSide; });
}

std::optional<std::string> ArmFault(const CubeArm& arm) {
  auto cubes = [](std::size_t i, std::size_t j) {
    return "cubes " + std::to_string(i + 1) + " and " + std::to_string(j + 1);
  };
  for (std::size_t i = 0; i < arm.size(); ++i) {
    if (i + 1 < arm.size() && !ShareFace(arm[i], arm[i + 1])) return cubes(i, i + 1) + " share no face";
    for (std::size_t j = i + 2; j < arm.size(); ++j) {
      if (arm[i] == arm[j]) return cubes(i, j) + " are in one place";
      if (ShareFace(arm[i], arm[j])) return cubes(i, j) + " share a face";
      // Cubes two places apart at a bend differ by (2,2,0) and so touch, hence the test starts at
      // three.
      if (j >= i + 3 && Touch(arm[i], arm[j])) return cubes(i, j) + " touch";
    }
  }
  return std::nullopt;
}

int Bends(const CubeArm& arm) {
  int bends = 0;
  for (std::size_t i = 2; i < arm.size(); ++i)
    bends += Difference(arm[i - 1], arm[i - 2]) != Difference(arm[i], arm[i - 1]);
  return bends;
}

int ArmAxes(const CubeArm& arm) {
  std::set<int> axes;
  for (std::size_t i = 1; i < arm.size(); ++i) {
    const Cell d = Difference(arm[i], arm[i - 1]);
    for (int a = 0; a < kAxes; ++a)
      if (d[a] != 0) axes.insert(a);
  }
  return static_cast<int>(axes.size());
}

std::vector<Cell> ShapeKey(const CubeArm& arm) {
  std::optional<std::vector<Cell>> least;
  std::vector<Cell> turned(arm.size());
  for (const GridTurn& turn : GridTurns()) {
    std::transform(arm.begin(), arm.end(), turned.begin(), [&](const Cell& c) { return Turned(turn, c); });
    // Sorting drops the order along the arm, so an arm listed from its other end gets the same
    // key.
    std::vector<Cell> key = MovedAndSorted(turned);
    if (!least || key < *least) least = std::move(key);
  }
  return std::move(*least);
}

bool SomeTurnMaps(const CubeArm& a, const CubeArm& b) { return ShapeKey(a) == ShapeKey(b); }

bool Chiral(const CubeArm& arm) { return !SomeTurnMaps(arm, Mirrored(arm)); }

Expected<std::vector<CubeArm>, Error> MakeFigures(const FigureRequest& request) {
  if (auto fault = RequestFault(request)) return Unexpected(std::move(*fault));
  std::mt19937_64 engine(request.seed);
  std::set<std::vector<Cell>> taken;  // the shapes of the figures made and of their mirror images
  std::vector<CubeArm> figures;
  // misses counts failures in a row only, as each success resets it.
  for (int misses = 0; static_cast<int>(figures.size()) < request.count && misses < kPatience;) {
    const CubeArm arm = DrawArm(engine, request.cubes, request.bends);
    // These cheap tests come before the two keys, which take 24 turns each. ArmAxes is needed
    // because later runs may stay in the XY plane.
    if (ArmFault(arm) || ArmAxes(arm) != kAxes || Bends(arm) != request.bends) {
      ++misses;
      continue;
    }
    std::vector<Cell> shape = ShapeKey(arm);
    std::vector<Cell> mirror = ShapeKey(Mirrored(arm));
    // Looking up shape alone is enough: both keys of each accepted figure go in, so a mirror image
    // of an earlier figure is found too.
    if (shape == mirror || taken.contains(shape)) {
      ++misses;
      continue;
    }
    taken.insert(std::move(shape));
    taken.insert(std::move(mirror));
    figures.push_back(arm);
    misses = 0;
  }
  if (static_cast<int>(figures.size()) < request.count) {
    return Unexpected(RequestError("asked for " + std::to_string(request.count) + " distinct figures of " +
                                   std::to_string(request.cubes) + " cubes with " + std::to_string(request.bends) +
                                   " bends; the most found is " + std::to_string(figures.size())));
  }
  return figures;
}

}  // namespace kaze
