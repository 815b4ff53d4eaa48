#pragma once
// Our own graphics library over the Framebuffer: viewports, lines, filled
// polygons, rectangles, the 8x8 and the stroked Gothic font, picture blocks.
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
  Framebuffer& frame_;
  State state_;
};

}  // namespace kaze
