/*
 * Turns projected object coordinates into pixel positions. FitAndMap derives the zoom from the
 * edges it measures and rewrites them in place, while FilledMapping keeps the caller's zoom and
 * only returns the mapping. Both complete the extent before building a ScreenMapping from it.
 * Results stay doubles until RoundToPixel or TruncateToPixel narrows them through ClampToPixel.
 */
#include "objects/Fitting.h"

#include <cmath>
#include <limits>

namespace kaze {

// Starting from a real point matters: with the zero defaults, X values 5 to 9 would give MinX 0.
void Extent::Seed(double x, double y) {
  MaxX = MinX = x;
  MaxY = MinY = y;
}

void Extent::Take(double x, double y) {
  if (x > MaxX) MaxX = x;
  if (y > MaxY) MaxY = y;
  if (x < MinX) MinX = x;
  if (y < MinY) MinY = y;
}

ScreenMapping::ScreenMapping(const DrawingRect& rect, const Extent& extent, double zoom_in)
    : cx(rect.CentreX()), cy(rect.CentreY()), mid_x(extent.MidX()), mid_y(extent.MidY()), zoom(zoom_in) {}

double FittedZoom(const Extent& extent, const DrawingRect& rect) {
  const double width = int{rect.Right} - int{rect.Left};
  const double height = int{rect.Bottom} - int{rect.Top};
  // A flat axis would divide by zero. For a width of 200 and X from -1 to 3, zx is 50.
  const double zx = extent.MaxX == extent.MinX ? kFlatZoom : width / std::fabs(extent.MaxX - extent.MinX);
  const double zy = extent.MaxY == extent.MinY ? kFlatZoom : height / std::fabs(extent.MaxY - extent.MinY);
  // The smaller zoom keeps both axes inside the rectangle.
  return zy < zx ? zy : zx;
}

void FitAndMap(std::vector<EdgeNode>& edges, double& zoom, const DrawingRect& rect) {
  if (edges.empty()) return;
  // Only the first ends are measured: every vertex of a closed surface is the
  // first end of one of its edges.
  Extent extent;
  extent.Seed(edges.front().X1, edges.front().Y1);
  for (const EdgeNode& edge : edges) extent.Take(edge.X1, edge.Y1);
  zoom = FittedZoom(extent, rect);
  const ScreenMapping map(rect, extent, zoom);
  for (EdgeNode& edge : edges) {
    edge.X1 = map.X(edge.X1);
    edge.X2 = map.X(edge.X2);
    edge.Y1 = map.Y(edge.Y1);
    edge.Y2 = map.Y(edge.Y2);
  }
}

ScreenMapping FilledMapping(std::span<const Vertex> projected, double zoom, const DrawingRect& rect) {
  Extent extent;
  extent.Seed(projected.front().X, projected.front().Y);
  for (const Vertex& p : projected) extent.Take(p.X, p.Y);
  return ScreenMapping(rect, extent, zoom);
}

std::int16_t ClampToPixel(double whole) {
  constexpr double kLowest = std::numeric_limits<std::int16_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int16_t>::max();
  // NaN fails both range comparisons below, and casting it would be undefined.
  if (std::isnan(whole)) return 0;
  if (whole < kLowest) return static_cast<std::int16_t>(kLowest);
  if (whole > kHighest) return static_cast<std::int16_t>(kHighest);
  return static_cast<std::int16_t>(whole);
}

std::int16_t RoundToPixel(double mapped) {
  // nearbyint rounds in the current mode, which the program never changes from
  // the default: to nearest, ties to even.
  return ClampToPixel(std::nearbyint(mapped));
}

// -2.7 becomes -2 here but -3 in RoundToPixel.
std::int16_t TruncateToPixel(double mapped) { return ClampToPixel(std::trunc(mapped)); }

}  // namespace kaze
