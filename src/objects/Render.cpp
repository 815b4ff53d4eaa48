#include <vector>

#include "objects/Drawing.h"
#include "objects/Fitting.h"
#include "objects/Flattening.h"
#include "objects/ObjectBase.h"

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
ObjectBase::RenderResult ObjectBase::Render(Canvas& canvas, const ObjectDef& def,
                                            const Angles& angles, double perspective,
                                            double& zoom) const {
  if (FlattenedSize(*this, def, FlatteningBudget) > FlatteningBudget) {
    ShowTooComplex(canvas, def);
    return {.too_complex = true};
  }
  const Angles view = angles;  // Render's own copy: the caller's variable is only read here
  const DrawingRect rect{DrawLeft, DrawRight, DrawTop, DrawBottom};
  if (zoom == 0.0) {
    std::vector<EdgeNode> edges = FlattenEdges(*this, def, view, perspective);
    FitAndMap(edges, zoom, rect);
    canvas.ClearViewPort();
    canvas.OutTextXY(1, 1, def.Name);
    DrawEdges(canvas, edges);
  } else {
    std::vector<Vertex> points = FlattenPoints(*this, def, view);
    canvas.ClearViewPort();
    FillSurfaces(canvas, points, perspective, zoom, rect);
  }
  return {};
}

}  // namespace kaze
