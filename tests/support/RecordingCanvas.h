/*
 * Each recorded call builds a Call, fills the fields its kind uses and appends it to calls_ before
 * the target draws, so the list keeps the order across all four kinds. Other drawing and style
 * calls are forwarded without leaving an entry. Queries go to the target if there is one and are
 * otherwise answered from view_, colour_ or fixed sizes. Forget empties the list between two
 * pictures and leaves viewport and colour as they are.
 */
#pragma once
// A Canvas that records the drawing calls tests count and inspect (Line,
// FillPoly, OutTextXY, ClearViewPort) with their arguments, and optionally
// forwards every call to another Canvas so that the picture is drawn as well.
// Without a target it keeps just enough state (viewport, colour) to answer.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace kaze::testing {

class RecordingCanvas final : public Canvas {
 public:
  enum class Kind { Line, FillPoly, OutTextXY, ClearViewPort };
  // Fields that a kind does not use keep their defaults, so a FillPoly has zero coordinates and a
  // Line has no points.
  struct Call {
    Kind kind = Kind::Line;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Line ends; OutTextXY uses x1, y1
    std::vector<ScreenPoint> points;     // FillPoly
    std::string text;                    // OutTextXY
  };

  RecordingCanvas() = default;
  // The target is kept by address and must outlive this canvas.
  explicit RecordingCanvas(Canvas& target) : target_(&target) {}

  // This refers to the live list: further recorded drawing or Forget can invalidate references to
  // its elements. Only returns copies, which stay valid.
  const std::vector<Call>& Calls() const { return calls_; }
  void Forget() { calls_.clear(); }
  std::size_t Count(Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [kind](const Call& c) { return c.kind == kind; }));
  }
  std::vector<Call> Only(Kind kind) const {
    std::vector<Call> chosen;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(chosen),
                 [kind](const Call& c) { return c.kind == kind; });
    return chosen;
  }

  // Without a target the largest coordinates are those of a 640 by 480 picture, matching the
  // initial view_.
  int GetMaxX() const override { return target_ ? target_->GetMaxX() : 639; }
  int GetMaxY() const override { return target_ ? target_->GetMaxY() : 479; }
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip) override {
    // Stored even when a target is present, though GetViewSettings then asks the target instead.
    view_ = {x1, y1, x2, y2, clip};
    if (target_) target_->SetViewPort(x1, y1, x2, y2, clip);
  }
  ViewPort GetViewSettings() const override { return target_ ? target_->GetViewSettings() : view_; }
  void ClearViewPort() override {
    calls_.push_back(Record(Kind::ClearViewPort));
    if (target_) target_->ClearViewPort();
  }
  void SetColor(int colour) override {
    colour_ = colour;
    if (target_) target_->SetColor(colour);
  }
  int GetColor() const override { return target_ ? target_->GetColor() : colour_; }
  void SetBkColor(int colour) override {
    if (target_) target_->SetBkColor(colour);
  }
  void SetLineStyle(LineStyle style) override {
    if (target_) target_->SetLineStyle(style);
  }
  void SetFillStyle(FillStyle style, int colour) override {
    if (target_) target_->SetFillStyle(style, colour);
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    if (target_) target_->Rectangle(x1, y1, x2, y2);
  }
  void Line(int x1, int y1, int x2, int y2) override {
    Call call = Record(Kind::Line);
    call.x1 = x1;
    call.y1 = y1;
    call.x2 = x2;
    call.y2 = y2;
    calls_.push_back(std::move(call));
    if (target_) target_->Line(x1, y1, x2, y2);
  }
  void FillPoly(std::span<const ScreenPoint> points) override {
    Call call = Record(Kind::FillPoly);
    // The points are copied because a span only refers to the caller's array, which may be gone
    // when the test looks at the call.
    call.points.assign(points.begin(), points.end());
    calls_.push_back(std::move(call));
    if (target_) target_->FillPoly(points);
  }
  void SetTextStyle(Font font, int size) override {
    if (target_) target_->SetTextStyle(font, size);
  }
  void SetTextJustify(HorizontalJustify h, VerticalJustify v) override {
    if (target_) target_->SetTextJustify(h, v);
  }
  void OutTextXY(int x, int y, std::string_view text) override {
    Call call = Record(Kind::OutTextXY);
    call.x1 = x;
    call.y1 = y;
    call.text = text;
    calls_.push_back(std::move(call));
    if (target_) target_->OutTextXY(x, y, text);
  }
  int TextHeight(std::string_view text) const override { return target_ ? target_->TextHeight(text) : 8; }
  int TextWidth(std::string_view text) const override {
    // Without a target each character counts as 8 pixels wide, whatever SetTextStyle was given: a
    // text of three characters measures 24.
    return target_ ? target_->TextWidth(text) : 8 * static_cast<int>(text.size());
  }
  PictureBlock GetImage(int x1, int y1, int x2, int y2) const override {
    // Without a target nothing has been drawn, so the result is a block of full size filled with
    // zeros.
    return target_ ? target_->GetImage(x1, y1, x2, y2) : PictureBlock(kPictureBlockSize, 0);
  }
  void PutImage(int x, int y, const PictureBlock& block) override {
    if (target_) target_->PutImage(x, y, block);
  }

 private:
  static Call Record(Kind kind) {
    Call call;
    call.kind = kind;
    return call;
  }

  Canvas* target_ = nullptr;  // not owned
  std::vector<Call> calls_;
  ViewPort view_{0, 0, 639, 479, true};
  int colour_ = 15;
};

}  // namespace kaze::testing
