#pragma once
// Our own graphics library over the Framebuffer: viewports, lines, filled
// polygons, rectangles, the 8x8 and the stroked Gothic font, picture blocks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Framebuffer.h"

namespace kaze {

class Graphics final : public Canvas {
 public:
  explicit Graphics(Framebuffer& frame);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int GetMaxX() const override;
  int GetMaxY() const override;
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip) override;
  ViewPort GetViewSettings() const override;
  void ClearViewPort() override;
  void SetColor(int colour) override;
  int GetColor() const override;
  void SetBkColor(int colour) override;
  void SetLineStyle(LineStyle style) override;
  void SetFillStyle(FillStyle style, int colour) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void FillPoly(std::span<const ScreenPoint> points) override;
  void SetTextStyle(Font font, int size) override;
  void SetTextJustify(HorizontalJustify h, VerticalJustify v) override;
  void OutTextXY(int x, int y, std::string_view text) override;
  int TextHeight(std::string_view text) const override;
  int TextWidth(std::string_view text) const override;
  PictureBlock GetImage(int x1, int y1, int x2, int y2) const override;
  void PutImage(int x, int y, const PictureBlock& block) override;

  // FillPoly's fill alone, without the outline: what a filled-polygon
  // primitive of other libraries draws, and what shows a gap between polygons.
  void FillPolyInterior(std::span<const ScreenPoint> points);

  Framebuffer& Frame() { return frame_; }
  const Framebuffer& Frame() const { return frame_; }

 private:
  struct State {
    ViewPort view{0, 0, kScreenWidth - 1, kScreenHeight - 1, true};
    int colour = 15;
    int background = 0;
    int fill_colour = 0;
    Font font = Font::Default;
    int text_size = 1;
    HorizontalJustify h_justify = HorizontalJustify::Left;
    VerticalJustify v_justify = VerticalJustify::Top;
  };
  // Screen pixels, corners included; empty when x1 > x2 or y1 > y2.
  struct PixelRect {
    std::int64_t x1, y1, x2, y2;
    bool Empty() const { return x1 > x2 || y1 > y2; }
  };
  // The crossing of a polygon edge with the current scanline, stepped down
  // one row at a time without division.
  struct ActiveEdge {
    std::int64_t x = 0;    // first pixel centre at or right of the crossing
    std::int64_t rem = 0;  // x * dy minus the exact crossing numerator, in [0, dy)
    std::int64_t step_x = 0, step_rem = 0, dy = 0;
    std::int64_t y_end = 0;  // the first scanline below the edge
    void NextScanline() {
      x += step_x;
      rem -= step_rem;
      if (rem < 0) {
        rem += dy;
        ++x;
      }
    }
  };
  // A non-horizontal polygon edge, top end first.
  struct ScanEdge {
    std::int64_t y_top = 0, y_end = 0;  // scanlines y_top <= y < y_end cross it
    std::int64_t x_top = 0, dx = 0, dy = 0;
    ActiveEdge StartAt(std::int64_t y) const;
  };

  PixelRect ScreenRect() const;
  PixelRect ViewRect() const;  // the viewport, limited to the screen
  PixelRect ClipRect() const;  // where drawing may land: the viewport with clip on
  std::int64_t ScreenX(int x) const { return std::int64_t{x} + state_.view.x1; }
  std::int64_t ScreenY(int y) const { return std::int64_t{y} + state_.view.y1; }

  void FillRect(const PixelRect& rect, int colour);
  void DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, const PixelRect& clip);
  void FillPolygonInterior(std::span<const ScreenPoint> points, const PixelRect& clip);
  void FillActiveRows(std::int64_t y, std::int64_t y_stop, std::int64_t x_lo, std::int64_t x_hi, std::uint8_t colour);
  std::int64_t FillTwoEdges(std::int64_t y, std::int64_t y_last, std::size_t& next, std::int64_t x_lo,
                            std::int64_t x_hi, std::uint8_t colour);
  void DrawConsoleText(std::int64_t x, std::int64_t y, std::string_view text);
  void DrawGothicText(std::int64_t x, std::int64_t y, std::string_view text);
  double GothicScale() const;

  Framebuffer& frame_;
  State state_;
  // Scratch storage of FillPoly, kept so that a polygon costs no allocation.
  std::vector<ScanEdge> edges_;
  std::vector<ActiveEdge> active_;
};

}  // namespace kaze
