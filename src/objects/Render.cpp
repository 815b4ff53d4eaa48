#include "objects/Render.h"

#include <vector>

#include "objects/Drawing.h"

namespace kaze {

namespace {

// The name where the wireframe writes it, the message on the next text line.
void ShowTooComplex(Canvas& canvas, const ObjectDef& def) {
  canvas.ClearViewPort();
  canvas.OutTextXY(1, 1, def.Name);
  canvas.OutTextXY(1, 2 + canvas.TextHeight(def.Name), kTooComplexToDraw);
}

}  // namespace

// The object is flattened before the viewport is cleared, so the drawing
// follows the clearing at once. Nothing is kept between calls.
RenderResult Render(Canvas& canvas, const ObjectBase& base, const ObjectDef& def,
                    const DrawingRect& rect, const Angles& angles, double perspective,
                    double& zoom, std::size_t flattening_budget) {
  if (FlattenedSize(base, def, flattening_budget) > flattening_budget) {
    ShowTooComplex(canvas, def);
    return {.too_complex = true};
  }
  const Angles view = angles;  // Render's own copy: the caller's variable is only read here
  if (zoom == 0.0) {
    std::vector<EdgeNode> edges = FlattenEdges(base, def, view, perspective);
    FitAndMap(edges, zoom, rect);
    canvas.ClearViewPort();
    canvas.OutTextXY(1, 1, def.Name);
    DrawEdges(canvas, edges);
  } else {
    std::vector<Vertex> points = FlattenPoints(base, def, view);
    canvas.ClearViewPort();
    FillSurfaces(canvas, points, perspective, zoom, rect);
  }
  return {};
}

}  // namespace kaze
