#pragma once
// Drawing one definition of a base, with everything it includes, into the
// current viewport of a canvas.
#include <cstddef>
#include <string_view>
#include <vector>

#include "objects/Drawing.h"
#include "objects/Fitting.h"
#include "objects/Flattening.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "platform/Canvas.h"

namespace kaze {

// Shown in the viewport, under the object's name, in place of an object too
// large to draw.
inline constexpr std::string_view kTooComplexToDraw = "too complex to draw";

// Where every picture is drawn: 10 pixels in from each side of window `2`,
// 314 pixels square inside on the 640x480 screen. Window `1` is one pixel
// narrower and draws in the same rectangle.
inline constexpr DrawingRect kPictureRect{10, 304, 10, 304};

// What one Render call did.
struct RenderResult {
  // def with everything it includes passed the flattening budget: nothing of
  // it was drawn, and the viewport shows its name over kTooComplexToDraw.
  bool too_complex = false;
};

// The lists and working storage of Render, kept by whoever draws frame after
// frame (the workstation, a turntable) so that drawing a scene again allocates
// nothing: each list is reserved from the flattened size once and then reused.
// Between calls it holds nothing of meaning; one per drawing loop.
struct RenderBuffers {
  FlattenBuffers flatten;
  std::vector<EdgeNode> edges;
  std::vector<Vertex> points;
  FillBuffers fill;
};

// Draws def, its parts looked up in base, into rect of the current viewport:
// zoom == 0 a fitted wireframe with the name (zoom receives the fitted value),
// otherwise filled surfaces farthest first at that zoom. An object whose
// flattening passes flattening_budget records (see kFlatteningBudget; the fuzz
// target lowers it to keep each run short) is not drawn: the viewport is
// cleared and says so, zoom stays as it was, and the result tells the caller.
RenderResult Render(Canvas& canvas, const ObjectBase& base, const ObjectDef& def, const DrawingRect& rect,
                    const Angles& angles, double perspective, double& zoom,
                    std::size_t flattening_budget = kFlatteningBudget);
// The same in the caller's buffers; the call above uses fresh ones.
RenderResult Render(Canvas& canvas, RenderBuffers& buffers, const ObjectBase& base, const ObjectDef& def,
                    const DrawingRect& rect, const Angles& angles, double perspective, double& zoom,
                    std::size_t flattening_budget = kFlatteningBudget);

}  // namespace kaze
