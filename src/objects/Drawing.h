#pragma once
// The two drawings of a flattened object on a canvas: the wireframe of mapped
// edges, and the filled surfaces drawn farthest first (a painter's-algorithm
// hidden-line picture: each surface wipes out what lies behind it inside its
// outline, then shows its own edges).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "objects/Fitting.h"
#include "objects/Flattening.h"
#include "objects/ObjectModel.h"
#include "platform/Canvas.h"

namespace kaze {

// At most this many points of one surface are filled.
constexpr std::size_t kMaxFillPoints = 14;

// The storage FillSurfaces works in. A caller that keeps one and passes it
// again draws the next frame of the same scene without allocating; between
// calls it holds nothing of meaning.
struct FillBuffers {
  // The games of the farthest-point tree, eight players each: on the lowest
  // level points, whose positions the game's place tells; above it winners,
  // their depths beside their positions. A game's players lie in one or two
  // cache lines.
  struct alignas(64) PointGame {
    std::array<double, 8> depth;
  };
  struct alignas(128) WinnerGame {
    std::array<double, 8> depth;
    std::array<std::uint32_t, 8> point;
  };
  // A point's neighbours in the list that remains.
  struct Links {
    std::uint32_t next, previous;
  };
  std::vector<Links> links;
  std::vector<std::uint32_t> closing;  // of a surface's first point, its closing copy
  std::vector<std::uint32_t> next_equal, equal_table,
      equal_spare;                            // the table of equal points, when a closing lies far
  std::vector<std::uint32_t> changed, games;  // the points and games a replay of the tree visits
  std::vector<std::uint8_t> alive;
  std::vector<ScreenPoint> screen;                       // every point on the screen
  std::vector<PointGame> leaves;                         // the depth of every point
  std::vector<WinnerGame> winners;                       // the winners of the games above them, level by level
  std::vector<std::vector<std::uint64_t>> start_levels;  // the set of surface starts
};

// Draws every mapped edge from the head, each end rounded to the nearest pixel
// (ties to even); the list is empty afterwards.
void DrawEdges(Canvas& canvas, std::vector<EdgeNode>& edges);

// Projects the transformed points in place, maps them with the caller's zoom,
// then fills and removes the surfaces one by one, farthest first, until the
// list is empty. The next surface is the one holding the point of smallest Z,
// scanning from the head: a surface's first point is never compared (the
// head's Z only seeds the smallest Z), its closing copy is, and on equal Z the
// surface met first wins. A surface longer than kMaxFillPoints leaves the rest
// of its points in the list, where they begin a surface of their own; one never
// closed ends at the end of the list. Each choice costs log n, not a scan.
void FillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom,
                  const DrawingRect& rect);
void FillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom, const DrawingRect& rect,
                  FillBuffers& buffers);

}  // namespace kaze
