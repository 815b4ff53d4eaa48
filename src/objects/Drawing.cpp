#include "objects/Drawing.h"

#include <array>

#include "objects/Geometry.h"

namespace kaze {

namespace {

// Fills polygons of at most kMaxFillPoints points, taken from the point list
// one surface at a time.
class SurfaceTaker {
 public:
  explicit SurfaceTaker(const ScreenMapping& map) : map_(map) {}

  // Moves the surface that begins at `start` (0-based) into the polygon buffer:
  // its points in list order up to and including its closing copy of the first
  // point, at most kMaxFillPoints of them, and never past the end of the list
  // (a surface that is never closed ends there). The points moved are removed
  // from the list; at least one always is.
  void TakeSurface(std::vector<Vertex>& points, std::size_t start) {
    count_ = 0;
    const Vertex first = points[start];
    bool at_first = true;
    bool closed = false;
    std::size_t next = start;
    while (next < points.size() && !closed && count_ < kMaxFillPoints) {
      const Vertex& p = points[next];
      closed = !at_first && SameVertex(p, first);
      buffer_[count_++] = {TruncateToPixel(map_.X(p.X)), TruncateToPixel(map_.Y(p.Y))};
      at_first = false;
      ++next;
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(start),
                 points.begin() + static_cast<std::ptrdiff_t>(next));
  }

  std::span<const ScreenPoint> Polygon() const { return {buffer_.data(), count_}; }

 private:
  const ScreenMapping& map_;
  // The points of one FillPoly call; a surface longer than this leaves the
  // rest of its points in the list for a later pass.
  std::array<ScreenPoint, kMaxFillPoints> buffer_{};
  std::size_t count_ = 0;
};

}  // namespace

void DrawEdges(Canvas& canvas, std::vector<EdgeNode>& edges) {
  for (const EdgeNode& edge : edges) {
    canvas.Line(RoundToPixel(edge.X1), RoundToPixel(edge.Y1), RoundToPixel(edge.X2),
                RoundToPixel(edge.Y2));
  }
  edges.clear();
}

std::size_t FarthestSurfacePosition(std::span<const Vertex> points) {
  std::size_t position = 0;
  std::size_t surface_start = 0;  // 0: no surface open
  std::size_t chosen = 1;
  double smallest_z = points.front().Z;
  Vertex first;
  bool started = false;  // the open surface has more than its first point
  for (const Vertex& p : points) {
    ++position;
    if (surface_start == 0) {
      surface_start = position;
      first = p;
      started = false;
    } else if (p.Z < smallest_z) {
      smallest_z = p.Z;
      chosen = surface_start;
    }
    if (started && SameVertex(first, p)) surface_start = 0;
    started = true;
  }
  return chosen;
}

void FillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom,
                  const DrawingRect& rect) {
  if (points.empty()) return;
  for (Vertex& p : points) p = Project(p, perspective);
  const ScreenMapping map = FilledMapping(points, zoom, rect);
  SurfaceTaker taker(map);
  while (!points.empty()) {
    taker.TakeSurface(points, FarthestSurfacePosition(points) - 1);
    canvas.FillPoly(taker.Polygon());
  }
}

}  // namespace kaze
