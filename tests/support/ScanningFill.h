#pragma once
// The filled drawing as it was first written: before every surface the whole
// remaining list is scanned from the head for the farthest point. It costs the
// square of the number of points, and it is the reference that FillSurfaces
// must match call for call.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "objects/Drawing.h"
#include "objects/Fitting.h"
#include "objects/Geometry.h"
#include "platform/Canvas.h"

namespace kaze::testing {

// The 1-based list position of the first point of the surface holding the
// smallest Z, scanning from the head. A surface's first point is never compared
// (the head's Z only seeds the smallest Z); its closing copy is. On ties the
// surface met first wins. points must not be empty.
inline std::size_t FarthestSurfacePosition(std::span<const Vertex> points) {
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

inline void ScanningFillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom,
                                 const DrawingRect& rect) {
  if (points.empty()) return;
  for (Vertex& p : points) p = Project(p, perspective);
  const ScreenMapping map = FilledMapping(points, zoom, rect);
  std::array<ScreenPoint, kMaxFillPoints> buffer{};
  while (!points.empty()) {
    // The surface's points in list order up to and including its closing copy
    // of the first point, at most kMaxFillPoints, never past the end.
    const std::size_t start = FarthestSurfacePosition(points) - 1;
    const Vertex first = points[start];
    std::size_t count = 0;
    bool at_first = true;
    bool closed = false;
    std::size_t next = start;
    while (next < points.size() && !closed && count < kMaxFillPoints) {
      const Vertex& p = points[next];
      closed = !at_first && SameVertex(p, first);
      buffer[count++] = {TruncateToPixel(map.X(p.X)), TruncateToPixel(map.Y(p.Y))};
      at_first = false;
      ++next;
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(start),
                 points.begin() + static_cast<std::ptrdiff_t>(next));
    canvas.FillPoly(std::span<const ScreenPoint>(buffer.data(), count));
  }
}

}  // namespace kaze::testing
