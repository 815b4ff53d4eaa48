#pragma once
// The graphics operations the program draws with. Graphics implements them over
// the Framebuffer; tests may put a recording canvas in between to count calls.
// All coordinates are pixels relative to the current viewport's top-left corner.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/PictureBlock.h"

namespace kaze {

struct ScreenPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A viewport rectangle in screen coordinates, corners included.
struct ViewPort {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
  friend bool operator==(const ViewPort&, const ViewPort&) = default;
};

enum class Font { Default, Gothic };
enum class HorizontalJustify { Left, Center, Right };
enum class VerticalJustify { Top, Center, Bottom };
enum class LineStyle { Solid };
enum class FillStyle { Solid };

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual int GetMaxX() const = 0;  // 639
  virtual int GetMaxY() const = 0;  // 479

  // Later drawing is relative to (x1, y1); with clip on nothing lands outside.
  virtual void SetViewPort(int x1, int y1, int x2, int y2, bool clip) = 0;
  virtual ViewPort GetViewSettings() const = 0;
  // Fills the viewport with the background colour.
  virtual void ClearViewPort() = 0;

  virtual void SetColor(int colour) = 0;
  virtual int GetColor() const = 0;
  virtual void SetBkColor(int colour) = 0;
  virtual void SetLineStyle(LineStyle style) = 0;
  virtual void SetFillStyle(FillStyle style, int colour) = 0;

  // Outline and line in the drawing colour, one pixel wide, end points included.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Even-odd fill of the interior in the fill colour, then the outline through
  // the points in the drawing colour (the last point is not joined back to the first).
  virtual void FillPoly(std::span<const ScreenPoint> points) = 0;

  // size 1 of the default font is the 8x8 font; the Gothic font is stroked.
  virtual void SetTextStyle(Font font, int size) = 0;
  virtual void SetTextJustify(HorizontalJustify h, VerticalJustify v) = 0;
  virtual void OutTextXY(int x, int y, std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) const = 0;
  virtual int TextWidth(std::string_view text) const = 0;

  // The rectangle (x1,y1)-(x2,y2), at most 295x295, into a picture block of
  // kPictureBlockSize bytes, and back again with its top-left corner at (x, y).
  virtual PictureBlock GetImage(int x1, int y1, int x2, int y2) const = 0;
  virtual void PutImage(int x, int y, const PictureBlock& block) = 0;
};

}  // namespace kaze
