#include <vector>

#include "objects/Drawing.h"
#include "objects/Fitting.h"
#include "objects/Flattening.h"
#include "objects/ObjectBase.h"

namespace kaze {

// The object is flattened before the viewport is cleared, so the drawing
// follows the clearing at once. Nothing is kept between calls.
void ObjectBase::Render(Canvas& canvas, const ObjectDef& def, const Angles& angles,
                        double perspective, double& zoom) const {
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
}

}  // namespace kaze
