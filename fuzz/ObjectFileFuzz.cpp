// Object base files (.STR): any bytes either read as a list of definitions or
// fail with a value (106, 201), never crash or hang. What reads is written and
// read back to the very same text, and every definition of it is drawn (or,
// past the flattening budget, named as too complex) in bounded time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"

namespace {

// Draws nowhere; only the calls' arguments are touched.
class NullCanvas final : public kaze::Canvas {
 public:
  int GetMaxX() const override { return 639; }
  int GetMaxY() const override { return 479; }
  void SetViewPort(int, int, int, int, bool) override {}
  kaze::ViewPort GetViewSettings() const override { return {}; }
  void ClearViewPort() override {}
  void SetColor(int) override {}
  int GetColor() const override { return 15; }
  void SetBkColor(int) override {}
  void SetLineStyle(kaze::LineStyle) override {}
  void SetFillStyle(kaze::FillStyle, int) override {}
  void Rectangle(int, int, int, int) override {}
  void Line(int x1, int y1, int x2, int y2) override { sum_ += x1 + y1 + x2 + y2; }
  void FillPoly(std::span<const kaze::ScreenPoint> points) override {
    for (const kaze::ScreenPoint p : points) sum_ += p.x + p.y;
  }
  void SetTextStyle(kaze::Font, int) override {}
  void SetTextJustify(kaze::HorizontalJustify, kaze::VerticalJustify) override {}
  void OutTextXY(int, int, std::string_view text) override { sum_ += static_cast<long>(text.size()); }
  int TextHeight(std::string_view) const override { return 8; }
  int TextWidth(std::string_view text) const override { return 8 * static_cast<int>(text.size()); }
  kaze::PictureBlock GetImage(int, int, int, int) const override { return {}; }
  void PutImage(int, int, const kaze::PictureBlock&) override {}

 private:
  long sum_ = 0;
};

// Every definition is drawn, both kinds: one that includes too much is named
// instead of drawn, and the two kinds agree on which ones those are. A small
// budget keeps a run short however many definitions the input holds, and
// makes objects past it common.
constexpr std::size_t kFuzzFlatteningBudget = 2'000;

void DrawEvery(const kaze::ObjectList& definitions) {
  kaze::ObjectBase base;
  for (const auto& def : definitions) base.Add(std::make_unique<kaze::ObjectDef>(*def));
  NullCanvas canvas;
  for (const auto& def : definitions) {
    double zoom = 0.0;
    const auto draw = [&] {
      return kaze::Render(canvas, base, *def, kaze::kPictureRect, {45, -45, 0}, 10.0, zoom, kFuzzFlatteningBudget)
          .too_complex;
    };
    const bool wire_too_complex = draw();
    if (zoom == 0.0) zoom = 1.0;
    if (draw() != wire_too_complex) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = kaze::ParseObjectFile(std::span<const std::uint8_t>(data, size));
  if (!parsed) return 0;
  const std::string written = kaze::FormatObjectFile(*parsed);
  const auto again = kaze::ParseObjectFile(written);
  if (!again || kaze::FormatObjectFile(*again) != written) std::abort();
  DrawEvery(*parsed);
  return 0;
}
