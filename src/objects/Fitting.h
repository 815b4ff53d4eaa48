#pragma once
// Fitting and screen mapping: projected object units to pixel positions inside
// the drawing rectangle, centred on its centre, scaled by the zoom (pixels per
// object unit), Y flipped so that object Y points up on the screen.
#include <cstdint>
#include <span>
#include <vector>

#include "objects/Flattening.h"
#include "objects/ObjectModel.h"

namespace kaze {

// The zoom chosen for an axis along which the picture has no extent.
constexpr double kFlatZoom = 20000.0;

// Viewport pixels, as the object base holds them.
struct DrawingRect {
  std::int16_t Left = 0, Right = 0, Top = 0, Bottom = 0;
  // The integer sums are halved as reals, so a centre may end in .5.
  double CentreX() const { return (int{Left} + int{Right}) / 2.0; }
  double CentreY() const { return (int{Top} + int{Bottom}) / 2.0; }
};

// The extent of a set of projected points, seeded with the first one.
struct Extent {
  double MaxX = 0.0, MinX = 0.0, MaxY = 0.0, MinY = 0.0;
  void Seed(double x, double y);
  void Take(double x, double y);
  double MidX() const { return (MaxX + MinX) / 2.0; }
  double MidY() const { return (MaxY + MinY) / 2.0; }
};

// screen X = cx + zoom * (X - midX); screen Y = cy - zoom * (Y - midY).
struct ScreenMapping {
  double cx = 0.0, cy = 0.0, mid_x = 0.0, mid_y = 0.0, zoom = 0.0;
  ScreenMapping(const DrawingRect& rect, const Extent& extent, double zoom);
  double X(double x) const { return cx + zoom * (x - mid_x); }
  double Y(double y) const { return cy - zoom * (y - mid_y); }
};

// The zoom that makes the extent span the rectangle along its limiting axis.
double FittedZoom(const Extent& extent, const DrawingRect& rect);

// Measures the first ends of the edges, sets zoom to the fitted value and maps
// every end in place. An empty list changes nothing, zoom included.
void FitAndMap(std::vector<EdgeNode>& edges, double& zoom, const DrawingRect& rect);

// The mapping of the filled drawing: the extent of the already projected
// points and the caller's zoom, nothing fitted. points must not be empty.
ScreenMapping FilledMapping(std::span<const Vertex> projected, double zoom, const DrawingRect& rect);

// Pixel coordinates are 16-bit: a coordinate beyond that range is clamped to
// -32768..32767, never wrapped, and one that is not a number (only an
// overflowing transform makes one) is taken as 0.
std::int16_t ClampToPixel(double whole);
// The wireframe's rounding: nearest integer, ties to the even one.
std::int16_t RoundToPixel(double mapped);
// The filled drawing's rounding: truncation toward zero.
std::int16_t TruncateToPixel(double mapped);

}  // namespace kaze
