#include "objects/Render.h"

namespace kaze {

namespace {

// The name where the wireframe writes it, the message on the next text line.
void ShowTooComplex(Canvas& canvas, const ObjectDef& def) {
  canvas.ClearViewPort();
  canvas.OutTextXY(1, 1, def.Name);
  canvas.OutTextXY(1, 2 + canvas.TextHeight(def.Name), kTooComplexToDraw);
}

}  // namespace

RenderResult Render(Canvas& canvas, const ObjectBase& base, const ObjectDef& def, const DrawingRect& rect,
                    const Angles& angles, double perspective, double& zoom, std::size_t flattening_budget) {
  RenderBuffers buffers;
  return Render(canvas, buffers, base, def, rect, angles, perspective, zoom, flattening_budget);
}

// The object is flattened before the viewport is cleared, so the drawing
// follows the clearing at once.
RenderResult Render(Canvas& canvas, RenderBuffers& buffers, const ObjectBase& base, const ObjectDef& def,
                    const DrawingRect& rect, const Angles& angles, double perspective, double& zoom,
                    std::size_t flattening_budget) {
  const std::size_t size = FlattenedSize(base, def, flattening_budget, buffers.flatten);
  if (size > flattening_budget) {
    ShowTooComplex(canvas, def);
    return {.too_complex = true};
  }
  const Angles view = angles;  // Render's own copy: the caller's variable is only read here
  if (zoom == 0.0) {
    buffers.edges.reserve(size);
    FlattenEdges(base, def, view, perspective, buffers.flatten, buffers.edges);
    FitAndMap(buffers.edges, zoom, rect);
    canvas.ClearViewPort();
    canvas.OutTextXY(1, 1, def.Name);
    DrawEdges(canvas, buffers.edges);
  } else {
    buffers.points.reserve(size);
    FlattenPoints(base, def, view, buffers.flatten, buffers.points);
    canvas.ClearViewPort();
    FillSurfaces(canvas, buffers.points, perspective, zoom, rect, buffers.fill);
  }
  return {};
}

}  // namespace kaze
