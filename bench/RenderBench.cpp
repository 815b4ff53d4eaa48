// Render costs, run by hand in a Release build:
//   - one frame of the title object (the fitted wireframe of the title
//     animation, and the main menu's fitted wireframe plus filled picture);
//   - generated objects of 500 to 128,000 closed faces, wireframe and filled in
//     the same run (the filled drawing's choice of the next face costs log n);
//   - our FillPoly and Line alone, and the same polygons and lines drawn by
//     SDL2_gfx on an 8-bit SDL surface, as a reference rasteriser;
//   - a memset of exactly the spans FillPoly fills, the floor of any fill,
//     for pseudo-random polygons and for the 4,800 faces of the shipped
//     experiment's 80 images;
//   - the capture of a picture block from a drawn image window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/ReadFile.h"
#include "support/WavySheet.h"

#ifdef KAZE_HAVE_SDL2_GFX
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#endif

namespace kaze {
namespace {

// Times drawing into an in-memory Framebuffer: whole Render calls, single fills and lines, and the
// capture of a picture block. Render takes its zoom by reference. A zoom of 0 asks for the fitted
// wireframe and receives the fitted value, and a second call with that value draws the filled
// picture, so the order of calls and the resetting of zoom decide what is measured. Fixed inputs
// come from TestShapes and ShippedFaces, each built once and then shared. SpansOf turns such
// polygons into pixel runs, which MemsetSpans writes back for comparison with the real fills.
constexpr double kTitlePerspective = 10.0;

// Takes a Canvas, not a Graphics, so the drawing benchmarks and FillRecorder get the same 315 by
// 315 pixel viewport (321 to 635, 161 to 475). Points are relative to its corner, so faces
// recorded under it must be filled under it too.
void SetWindowTwo(Canvas& graphics) { graphics.SetViewPort(321, 161, 635, 475, false); }

// Looks under KAZE_SOURCE_DIR, not in the working directory. A missing or unreadable base throws,
// as there would be nothing to measure. The list owns its objects, so callers hold it for as long
// as they render front().
ObjectList ShippedBase() {
  const auto bytes = files::ReadWhole(std::string(KAZE_SOURCE_DIR) + "/workspace/DEFLT.STR");
  if (!bytes) throw std::runtime_error(bytes.error().Message());
  auto parsed = ParseObjectFile(std::span<const std::uint8_t>(*bytes));
  if (!parsed) throw std::runtime_error(parsed.error().Message());
  return std::move(parsed.value());
}

void BM_TitleWireframeFrame(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  ObjectBase base;
  SetWindowTwo(graphics);
  const ObjectList shipped = ShippedBase();
  Angles view{85, 0, 0};
  for (auto _ : state) {
    // Set back to 0 for each frame: Render leaves the fitted zoom here, and passing that on would
    // turn the next frame into a filled one.
    double zoom = 0.0;
    Render(graphics, base, *shipped.front(), kPictureRect, view, kTitlePerspective, zoom);
    // Turns one degree a frame: 85, 84 and so on down to -359, then 0 again, so the angle stays
    // within one turn and far from the int16 limits.
    view.X = static_cast<std::int16_t>(view.X == -359 ? 0 : view.X - 1);
    benchmark::DoNotOptimize(frame.Row(300));
  }
}
BENCHMARK(BM_TitleWireframeFrame);

void BM_TitleMainMenuPicture(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  ObjectBase base;
  SetWindowTwo(graphics);
  const ObjectList shipped = ShippedBase();
  const Angles view{45, -45, 0};
  for (auto _ : state) {
    // The first Render below gets 0, draws the wireframe and stores the fitted zoom; the second
    // reads it and fills. Declared outside the loop, it would make later passes draw two filled
    // pictures.
    double zoom = 0.0;
    Render(graphics, base, *shipped.front(), kPictureRect, view, kTitlePerspective, zoom);
    Render(graphics, base, *shipped.front(), kPictureRect, view, kTitlePerspective, zoom);
    benchmark::DoNotOptimize(frame.Row(300));
  }
}
BENCHMARK(BM_TitleMainMenuPicture);

// One body for both drawings, chosen by filled. The items are the range argument, the size asked
// of WavySheet, so the reported rate can be compared between sizes.
void BM_SheetRender(benchmark::State& state, bool filled) {
  Framebuffer frame;
  Graphics graphics(frame);
  ObjectBase base;
  SetWindowTwo(graphics);
  const ObjectDef sheet = testing::WavySheet(static_cast<int>(state.range(0)));
  const Angles view{45, -45, 0};
  RenderBuffers buffers;  // kept across frames, as the workstation keeps them
  double fitted = 0.0;
  // Untimed: finds the zoom that fits this sheet, which the filled runs need, and uses the buffers
  // once before the clock starts.
  Render(graphics, buffers, base, sheet, kPictureRect, view, kTitlePerspective, fitted);
  for (auto _ : state) {
    // A fresh copy each pass, as Render may write to it; fitted itself stays as found above.
    double zoom = filled ? fitted : 0.0;
    Render(graphics, buffers, base, sheet, kPictureRect, view, kTitlePerspective, zoom);
    benchmark::DoNotOptimize(frame.Row(300));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Each size is four times the one before, so a cost linear in the faces grows about fourfold per
// step and anything steeper stands out.
BENCHMARK_CAPTURE(BM_SheetRender, Wireframe, false)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetRender, Filled, true)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond);

// The same pseudo-random shapes for both rasterisers: convex polygons of 4 to
// 8 corners, 20 to 120 pixels across, and lines up to 200 pixels long.
struct Shapes {
  // Closed outlines: the last point repeats the first.
  std::vector<std::vector<ScreenPoint>> polygons;
  // Each line as x1, y1, x2, y2.
  std::vector<std::array<std::int16_t, 4>> lines;
};

// The fixed seed makes each run with the same standard library draw the same shapes. The draws are
// taken in order, so adding, removing or moving one changes all the shapes after it.
const Shapes& TestShapes() {
  static const Shapes shapes = [] {
    Shapes s;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 256; ++i) {
      // Centres lie in 60 to 580 by 60 to 420 and the radius below stays under 60, so corners keep
      // within 0 to 639 and 0 to 479.
      const double cx = 60 + unit(random) * 520, cy = 60 + unit(random) * 360;
      const double radius = 10 + unit(random) * 50;
      // The cast drops the fraction: 0.1 gives 4 + 0 = 4 corners, 0.99 gives 4 + 4 = 8.
      const int corners = 4 + static_cast<int>(unit(random) * 5);
      std::vector<ScreenPoint> polygon;
      for (int k = 0; k < corners; ++k) {
        // Equal steps round a circle, for 4 corners 0, 90, 180 and 270 degrees, give a regular
        // polygon before its points are cut to whole pixels.
        const double angle = 2 * std::numbers::pi * k / corners;
        polygon.push_back({static_cast<std::int16_t>(cx + radius * std::cos(angle)),
                           static_cast<std::int16_t>(cy + radius * std::sin(angle))});
      }
      // Closes the outline, so 4 corners are stored as 5 points.
      polygon.push_back(polygon.front());
      s.polygons.push_back(polygon);
      // Both components are halved below, so a length of 200 at angle 0 ends 100 pixels right of
      // the centre. From a centre near x = 60 a line to the left can end near -40, outside the
      // screen.
      const double length = unit(random) * 200, angle = unit(random) * 2 * std::numbers::pi;
      s.lines.push_back({static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy),
                         static_cast<std::int16_t>(cx + length * std::cos(angle) * 0.5),
                         static_cast<std::int16_t>(cy + length * std::sin(angle) * 0.5)});
    }
    return s;
  }();
  return shapes;
}

void BM_OurFillPoly(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  for (auto _ : state) {
    for (const auto& polygon : TestShapes().polygons) graphics.FillPoly(polygon);
    benchmark::DoNotOptimize(frame.Row(240));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TestShapes().polygons.size()));
}
BENCHMARK(BM_OurFillPoly);

// Uses the call that SpansOf records, in the untouched viewport that TestSpans also uses, so both
// cover the same pixels.
void BM_OurFillPolyInterior(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  for (auto _ : state) {
    for (const auto& polygon : TestShapes().polygons) graphics.FillPolyInterior(polygon);
    benchmark::DoNotOptimize(frame.Row(240));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TestShapes().polygons.size()));
}
BENCHMARK(BM_OurFillPolyInterior);

// The spans of polygons, each found once by filling it alone on a cleared
// screen (a convex polygon has one run of pixels per row), in graphics' viewport.
struct Span {
  // Row and first and last column in whole-screen coordinates, not the viewport's; x2 is included.
  int y, x1, x2;
};

// Fills each polygon, reads its non-zero pixels back as runs and erases them before the next. The
// frame must be all zero on entry, or old pixels would be taken for part of a polygon. A polygon
// that paints nothing adds no span.
std::vector<Span> SpansOf(const std::vector<std::vector<ScreenPoint>>& polygons, Graphics& graphics) {
  std::vector<Span> found;
  Framebuffer& frame = graphics.Frame();
  // The scan tells painted from empty by non-zero, so the fill has to be solid and its colour
  // other than 0.
  graphics.SetFillStyle(FillStyle::Solid, 15);
  // Polygon points are relative to the viewport but rows are counted from the top of the screen:
  // with y1 = 161, a corner at y = 10 lies in row 171.
  const int top = graphics.GetViewSettings().y1;
  for (const auto& polygon : polygons) {
    graphics.FillPolyInterior(polygon);
    const auto [low, high] =
        std::minmax_element(polygon.begin(), polygon.end(), [](ScreenPoint a, ScreenPoint b) { return a.y < b.y; });
    // Only rows the polygon can reach are scanned, cut to the screen so that a corner above or
    // below it gives no invalid row.
    for (int y = std::max(0, top + low->y); y <= std::min(kScreenHeight - 1, top + high->y); ++y) {
      std::uint8_t* row = frame.MutableRow(y);
      for (int x = 0; x < kScreenWidth;) {
        if (row[x] == 0) {
          ++x;
          continue;
        }
        // Runs to the first empty pixel, clearing on the way. Pixels 5 to 7 leave end at 8 and
        // give the span 5 to 7. Without the clearing, overlapping polygons would merge into longer
        // runs.
        int end = x;
        while (end < kScreenWidth && row[end] != 0) row[end++] = 0;
        found.push_back({y, x, end - 1});
        x = end;
      }
    }
  }
  return found;
}

// Sets no viewport, as BM_OurFillPolyInterior sets none; a viewport added to one must be added to
// the other.
const std::vector<Span>& TestSpans() {
  static const std::vector<Span> spans = [] {
    Framebuffer frame;
    Graphics graphics(frame);
    return SpansOf(TestShapes().polygons, graphics);
  }();
  return spans;
}

// Writes the spans in the order found, overlaps included, so pixels that several polygons cover
// are written as often as in the fill. The items are polygons, not spans, which keeps the rate
// comparable with the fill benchmarks.
void MemsetSpans(benchmark::State& state, const std::vector<Span>& spans, std::size_t polygons) {
  Framebuffer frame;
  for (auto _ : state) {
    // Both ends count, hence the + 1: a span from 5 to 7 is 3 bytes.
    for (const Span& span : spans)
      std::memset(frame.MutableRow(span.y) + span.x1, 15, static_cast<std::size_t>(span.x2 - span.x1 + 1));
    benchmark::DoNotOptimize(frame.Row(240));
    // Makes the compiler assume the memory is read, so it can't drop memsets that the next pass
    // overwrites.
    benchmark::ClobberMemory();
  }
  state.counters["spans"] = static_cast<double>(spans.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons));
}

// Beside BM_OurFillPolyInterior in the same run: the ratio of the two is the
// cost of finding the spans.
void BM_MemsetOfTheSpans(benchmark::State& state) { MemsetSpans(state, TestSpans(), TestShapes().polygons.size()); }
BENCHMARK(BM_MemsetOfTheSpans);

// Keeps the polygons a drawing fills; draws nothing.
class FillRecorder final : public Canvas {
 public:
  // In the order of the FillPoly calls, with the points as given, relative to the viewport.
  std::vector<std::vector<ScreenPoint>> polygons;

  int GetMaxX() const override { return kScreenWidth - 1; }
  int GetMaxY() const override { return kScreenHeight - 1; }
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip) override { view_ = {x1, y1, x2, y2, clip}; }
  // Hands back what SetViewPort stored, so drawing code that asks for the viewport works as on a
  // real canvas.
  ViewPort GetViewSettings() const override { return view_; }
  void ClearViewPort() override {}
  void SetColor(int colour) override { colour_ = colour; }
  int GetColor() const override { return colour_; }
  void SetBkColor(int) override {}
  void SetLineStyle(LineStyle) override {}
  void SetFillStyle(FillStyle, int) override {}
  void Rectangle(int, int, int, int) override {}
  void Line(int, int, int, int) override {}
  // Copies the points, since a span only refers to the caller's storage, which may be reused for
  // the next face.
  void FillPoly(std::span<const ScreenPoint> points) override { polygons.emplace_back(points.begin(), points.end()); }
  void SetTextStyle(Font, int) override {}
  void SetTextJustify(HorizontalJustify, VerticalJustify) override {}
  void OutTextXY(int, int, std::string_view) override {}
  int TextHeight(std::string_view) const override { return 8; }
  // Fixed cells of 8 pixels: a text of 3 characters is 24 wide.
  int TextWidth(std::string_view text) const override { return 8 * static_cast<int>(text.size()); }
  // Blank but of full size, so code that indexes into a block stays within it.
  PictureBlock GetImage(int, int, int, int) const override { return PictureBlock(kPictureBlockSize, 0); }
  void PutImage(int, int, const PictureBlock&) override {}

 private:
  ViewPort view_;
  int colour_ = 15;
};

// The faces the shipped experiment's 80 images fill (MROT.IDF's views of the
// objects of MROT.STR, ten cubes each), in the order they are drawn.
const std::vector<std::vector<ScreenPoint>>& ShippedFaces() {
  // Replays the description file through Render into a FillRecorder. With ten cubes of six faces
  // per image, 80 images give 10 x 6 x 80 = 4,800 polygons. If reading throws, the static stays
  // unset and the next call tries again.
  static const std::vector<std::vector<ScreenPoint>> faces = [] {
    const auto read = [](const char* name) {
      const auto bytes = files::ReadWhole(std::string(KAZE_SOURCE_DIR) + "/workspace/" + name);
      if (!bytes) throw std::runtime_error(bytes.error().Message());
      return std::string(bytes->begin(), bytes->end());
    };
    const std::string objects_text = read("MROT.STR");
    auto parsed = ParseObjectFile(objects_text);
    if (!parsed) throw std::runtime_error(parsed.error().Message());
    ObjectBase base;
    base.Replace(std::move(parsed.value()));
    FillRecorder recorder;
    SetWindowTwo(recorder);
    std::istringstream lines(read("MROT.IDF"));
    std::string line;
    // The first four lines are a heading, not image descriptions.
    for (int header = 0; header < 4; ++header) std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      int number = 0, x = 0, y = 0, z = 0;
      std::string name;
      double zoom = 0.0, perspective = 0.0;
      // A line such as "1 ob101 9 1 30 20 0" reads as number 1, object ob101, zoom 9, perspective
      // 1 and angles 30, 20, 0. Lines that lack a field or don't fit, blank ones included, are
      // passed over.
      if (!(fields >> number >> name >> zoom >> perspective >> x >> y >> z)) continue;
      const ObjectDef* def = base.At(base.PositionOf(name));
      // Stops here, since skipping the line would quietly time fewer faces.
      if (def == nullptr) throw std::runtime_error("MROT.IDF names an object MROT.STR lacks: " + name);
      const Angles view{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
      // The zoom comes from the line and is not 0 for a real picture, so one call draws it filled,
      // with no fitting call before it.
      Render(recorder, base, *def, kPictureRect, view, perspective, zoom);
    }
    return recorder.polygons;
  }();
  return faces;
}

void BM_ShippedFacesFillPolyInterior(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  // The viewport the faces were recorded under; another one would put them elsewhere on the
  // screen.
  SetWindowTwo(graphics);
  for (auto _ : state) {
    for (const auto& polygon : ShippedFaces()) graphics.FillPolyInterior(polygon);
    benchmark::DoNotOptimize(frame.Row(240));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ShippedFaces().size()));
}
BENCHMARK(BM_ShippedFacesFillPolyInterior);

void BM_ShippedFacesMemsetOfTheSpans(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the number of
  // iterations; the spans are then found only once, and before the timed loop.
  static const std::vector<Span> spans = [] {
    Framebuffer frame;
    Graphics graphics(frame);
    SetWindowTwo(graphics);
    return SpansOf(ShippedFaces(), graphics);
  }();
  MemsetSpans(state, spans, ShippedFaces().size());
}
BENCHMARK(BM_ShippedFacesMemsetOfTheSpans);

// One capture of a picture block as the image maker takes it (295x295 pixels
// from (10, 10) of the window's viewport), of the title object's picture.
void BM_CaptureImage(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  ObjectBase base;
  SetWindowTwo(graphics);
  const ObjectList shipped = ShippedBase();
  double zoom = 0.0;
  Render(graphics, base, *shipped.front(), kPictureRect, {45, -45, 0}, kTitlePerspective, zoom);
  // Takes the zoom fitted by the call above and draws the filled picture. Capturing only reads it,
  // so one drawing serves all passes.
  Render(graphics, base, *shipped.front(), kPictureRect, {45, -45, 0}, kTitlePerspective, zoom);
  for (auto _ : state) {
    // Both corners are included, hence the - 1: 10 to 304 is 295 pixels. The block is created anew
    // each pass, so that cost is part of the time.
    PictureBlock block = graphics.GetImage(10, 10, 10 + kPictureSide - 1, 10 + kPictureSide - 1);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_CaptureImage);

void BM_OurLine(benchmark::State& state) {
  Framebuffer frame;
  Graphics graphics(frame);
  for (auto _ : state) {
    for (const auto& l : TestShapes().lines) graphics.Line(l[0], l[1], l[2], l[3]);
    benchmark::DoNotOptimize(frame.Row(240));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TestShapes().lines.size()));
}
BENCHMARK(BM_OurLine);

#ifdef KAZE_HAVE_SDL2_GFX
// An 8-bit surface with the 16-colour palette and a software renderer over it.
class GfxSurface {
 public:
  GfxSurface() : surface_(SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 8, SDL_PIXELFORMAT_INDEX8)) {
    if (!surface_) throw std::runtime_error(SDL_GetError());
    SDL_Color colours[16];
    // The project's palette fills entries 0 to 15, all opaque.
    for (int i = 0; i < 16; ++i) colours[i] = {kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b, 255};
    SDL_SetPaletteColors(surface_->format->palette, colours, 0, 16);
    // Draws straight into the surface's memory, so Pixels() shows what the benchmarks drew.
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) throw std::runtime_error(SDL_GetError());
  }
  ~GfxSurface() {
    // The renderer goes first, as it still refers to the surface.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  // The object owns two raw pointers; a copy would free both a second time.
  GfxSurface(const GfxSurface&) = delete;
  GfxSurface& operator=(const GfxSurface&) = delete;
  SDL_Renderer* Renderer() const { return renderer_; }
  const void* Pixels() const { return surface_->pixels; }

 private:
  SDL_Surface* surface_;
  // Null until the constructor has the surface it needs.
  SDL_Renderer* renderer_ = nullptr;
};

constexpr Uint32 kWhite = 0xFFFFFFFF;  // RGBA as SDL2_gfx takes it

void BM_GfxFilledPolygon(benchmark::State& state) {
  GfxSurface gfx;
  // SDL2_gfx wants the x and y values in separate arrays, so the points are split here, outside
  // the timed loop. The repeated closing point goes along, giving both rasterisers the same list.
  std::vector<std::vector<Sint16>> xs, ys;
  for (const auto& polygon : TestShapes().polygons) {
    xs.emplace_back();
    ys.emplace_back();
    for (const ScreenPoint p : polygon) {
      xs.back().push_back(p.x);
      ys.back().push_back(p.y);
    }
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      filledPolygonColor(gfx.Renderer(), xs[i].data(), ys[i].data(), static_cast<int>(xs[i].size()), kWhite);
    }
    benchmark::DoNotOptimize(gfx.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}
BENCHMARK(BM_GfxFilledPolygon);

void BM_GfxLine(benchmark::State& state) {
  GfxSurface gfx;
  for (auto _ : state) {
    for (const auto& l : TestShapes().lines) lineColor(gfx.Renderer(), l[0], l[1], l[2], l[3], kWhite);
    benchmark::DoNotOptimize(gfx.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TestShapes().lines.size()));
}
BENCHMARK(BM_GfxLine);
#endif

}  // namespace
}  // namespace kaze
