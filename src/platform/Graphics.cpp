#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Fonts.h"

namespace kaze {

namespace {

// Line set-up multiplies two coordinate differences of up to 33 bits each.
using Wide = __int128;

constexpr int kConsoleGlyphSide = 8;
constexpr int kMinTextSize = 1;
constexpr int kMaxTextSize = 10;

// Gothic metrics in font units: capitals run from y = -12 to the baseline at 9.
constexpr int kGothicTop = -12;
constexpr int kGothicBaseline = 9;
// Pixels per font unit and text size: at size 9 "Lumivera" fills about 84% of
// the 313-pixel logo window, and at size 7 the farewell fits the work area.
constexpr double kGothicPixelsPerUnitAndSize = 0.21;
// From this many pixels per font unit the parallel hairlines of the Gothic
// strokes would leave gaps, so the strokes are drawn with a 2x2 pen.
constexpr double kGothicThickPenScale = 1.25;

constexpr std::size_t kPlaneBytes = (kPictureSide + 7) / 8;  // 37
constexpr std::size_t kRowBytes = 4 * kPlaneBytes;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kRowPixels = 8 * kPlaneBytes;  // a row of a block, the padding bit included
static_assert(kHeaderBytes + kPictureSide * kRowBytes + 2 == kPictureBlockSize);

// Picture blocks are packed and unpacked eight pixels at a time, the pixels
// as one little-endian word (the first pixel in the low byte).
static_assert(std::endian::native == std::endian::little);

std::uint64_t EightPixels(const std::uint8_t* pixels) {
  std::uint64_t word = 0;
  std::memcpy(&word, pixels, sizeof word);
  return word;
}

// Bit `plane` of eight pixels as one plane byte, the first pixel in the top
// bit: the multiply moves bit 0 of byte i to bit 63 - i, and no two of its
// partial products meet, so nothing carries into the top byte.
std::uint8_t PackPlane(std::uint64_t eight_pixels, std::size_t plane) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  constexpr std::uint64_t kGather = 0x8040201008040201;
  return static_cast<std::uint8_t>((((eight_pixels >> plane) & kLowBits) * kGather) >> 56);
}

// The reverse: the eight bits of a plane byte as bit 0 of eight bytes, the
// top bit in the first.
constexpr std::array<std::uint64_t, 256> kSpreadBits = [] {
  std::array<std::uint64_t, 256> spread{};
  for (std::size_t bits = 0; bits < spread.size(); ++bits)
    for (std::size_t i = 0; i < 8; ++i)
      if (bits & (0x80u >> i)) spread[bits] |= std::uint64_t{1} << (8 * i);
  return spread;
}();

template <typename Int>
std::int64_t CeilDiv(Int num, Int den) {  // den > 0, result fits 64 bits
  const Int q = num / den;
  return static_cast<std::int64_t>(q + ((num % den) > 0 ? 1 : 0));
}
std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {  // den > 0
  const std::int64_t q = num / den;
  return q - ((num % den) < 0 ? 1 : 0);
}

std::uint8_t Colour(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

// Sets `count` > 0 pixels from `at` with a few word stores that may overlap,
// without a call to memset, whose set-up costs more than most rows of a
// polygon take to fill.
inline void FillSpan(std::uint8_t* at, std::size_t count, std::uint8_t colour) {
  const std::uint64_t eight = 0x0101010101010101ULL * colour;
  if (count >= 16) {
    std::uint8_t* const last = at + count - 16;
    for (; at < last; at += 16) {
      std::memcpy(at, &eight, sizeof eight);
      std::memcpy(at + 8, &eight, sizeof eight);
    }
    std::memcpy(last, &eight, sizeof eight);
    std::memcpy(last + 8, &eight, sizeof eight);
  } else if (count >= 8) {
    std::memcpy(at, &eight, sizeof eight);
    std::memcpy(at + count - 8, &eight, sizeof eight);
  } else if (count >= 4) {
    const auto four = static_cast<std::uint32_t>(eight);
    std::memcpy(at, &four, sizeof four);
    std::memcpy(at + count - 4, &four, sizeof four);
  } else {  // 1 to 3 pixels
    at[0] = colour;
    at[count / 2] = colour;
    at[count - 1] = colour;
  }
}

// The steps of a line of `length` steps and `rise` minor steps that lie
// within the minor range [k_lo, k_hi], narrowed from [first, last]; then the
// minor offset and remainder of step `first`. False when no step is left.
// Products of two extents need 128 bits for the longest lines.
template <typename Int>
bool ClipSteps(std::int64_t length, std::int64_t rise, std::int64_t k_lo, std::int64_t k_hi, std::int64_t& first,
               std::int64_t& last, std::int64_t& k, std::int64_t& rem) {
  if (rise > 0) {
    if (k_lo > 0) first = std::max(first, CeilDiv(Int(2 * k_lo - 1) * length, Int(2) * rise));
    if (k_hi < rise) last = std::min(last, CeilDiv(Int(2 * k_hi + 1) * length, Int(2) * rise) - 1);
  }
  if (first > last) return false;
  if (first == 0) {  // step 0 lies at offset 0 with remainder `length`: no division
    k = 0;
    rem = length;
    return true;
  }
  const Int twice_length = std::max<std::int64_t>(2 * length, 1);
  const Int start = Int(2) * first * rise + length;
  k = static_cast<std::int64_t>(start / twice_length);
  rem = static_cast<std::int64_t>(start % twice_length);
  return true;
}

// One Bresenham line along its major axis, from step 0 at `a` to step `length`
// at `b` (a_major <= b_major). Step i lies at minor offset
// floor((2 i rise + length) / (2 length)), so a line and its reverse are the
// same pixels. The steps inside `clip` are found arithmetically first: a line
// of millions of pixels that crosses the screen costs only its visible part.
template <bool kXMajor>
void StepLine(std::int64_t a_major, std::int64_t a_minor, std::int64_t b_major, std::int64_t b_minor,
              std::int64_t major_lo, std::int64_t major_hi, std::int64_t minor_lo, std::int64_t minor_hi,
              Framebuffer& frame, std::uint8_t colour) {
  const std::int64_t length = b_major - a_major;
  const std::int64_t rise = std::abs(b_minor - a_minor);
  const int step = b_minor >= a_minor ? 1 : -1;
  // A line wholly inside the clip, as most are, draws from step 0 at offset 0.
  std::int64_t first = 0, last = length, k = 0, rem = length;
  const bool inside = a_major >= major_lo && b_major <= major_hi && std::min(a_minor, b_minor) >= minor_lo &&
                      std::max(a_minor, b_minor) <= minor_hi;
  if (!inside) {
    first = std::max<std::int64_t>(0, major_lo - a_major);
    last = std::min<std::int64_t>(length, major_hi - a_major);
    std::int64_t k_lo = step > 0 ? minor_lo - a_minor : a_minor - minor_hi;
    std::int64_t k_hi = step > 0 ? minor_hi - a_minor : a_minor - minor_lo;
    k_lo = std::max<std::int64_t>(k_lo, 0);
    k_hi = std::min<std::int64_t>(k_hi, rise);
    if (k_lo > k_hi || first > last) return;
    // Below 2^30 steps both ways every product fits 64 bits; only lines far
    // beyond the screen need 128.
    constexpr std::int64_t kNarrow = std::int64_t{1} << 30;
    const bool narrow = length < kNarrow && rise < kNarrow;
    if (narrow ? !ClipSteps<std::int64_t>(length, rise, k_lo, k_hi, first, last, k, rem)
               : !ClipSteps<Wide>(length, rise, k_lo, k_hi, first, last, k, rem))
      return;
  }

  const std::int64_t twice_length = std::max<std::int64_t>(2 * length, 1);
  const std::int64_t x = kXMajor ? a_major + first : a_minor + step * k;
  const std::int64_t y = kXMajor ? a_minor + step * k : a_major + first;
  std::uint8_t* pixel = frame.MutableRow(static_cast<int>(y)) + x;
  const std::ptrdiff_t major_inc = kXMajor ? 1 : kScreenWidth;
  const std::ptrdiff_t minor_inc = kXMajor ? step * kScreenWidth : step;
  for (std::int64_t i = first;; ++i) {
    *pixel = colour;
    if (i == last) break;
    pixel += major_inc;
    rem += 2 * rise;
    if (rem >= twice_length) {
      rem -= twice_length;
      pixel += minor_inc;
    }
  }
}

}  // namespace

Graphics::Graphics(Framebuffer& frame) : frame_(frame) {}

int Graphics::GetMaxX() const { return kScreenWidth - 1; }
int Graphics::GetMaxY() const { return kScreenHeight - 1; }

void Graphics::SetViewPort(int x1, int y1, int x2, int y2, bool clip) { state_.view = ViewPort{x1, y1, x2, y2, clip}; }
ViewPort Graphics::GetViewSettings() const { return state_.view; }

Graphics::PixelRect Graphics::ScreenRect() const { return {0, 0, kScreenWidth - 1, kScreenHeight - 1}; }

Graphics::PixelRect Graphics::ViewRect() const {
  const PixelRect screen = ScreenRect();
  return {std::max<std::int64_t>(state_.view.x1, screen.x1), std::max<std::int64_t>(state_.view.y1, screen.y1),
          std::min<std::int64_t>(state_.view.x2, screen.x2), std::min<std::int64_t>(state_.view.y2, screen.y2)};
}

Graphics::PixelRect Graphics::ClipRect() const { return state_.view.clip ? ViewRect() : ScreenRect(); }

void Graphics::FillRect(const PixelRect& rect, int colour) {
  if (rect.Empty()) return;
  for (std::int64_t y = rect.y1; y <= rect.y2; ++y) {
    std::uint8_t* row = frame_.MutableRow(static_cast<int>(y));
    std::fill(row + rect.x1, row + rect.x2 + 1, Colour(colour));
  }
}

// Clearing is of the viewport itself, whatever the clip flag says.
void Graphics::ClearViewPort() { FillRect(ViewRect(), state_.background); }

void Graphics::SetColor(int colour) { state_.colour = Colour(colour); }
int Graphics::GetColor() const { return state_.colour; }
void Graphics::SetBkColor(int colour) { state_.background = Colour(colour); }
void Graphics::SetLineStyle(LineStyle) {}  // solid lines are the only style
void Graphics::SetFillStyle(FillStyle, int colour) { state_.fill_colour = Colour(colour); }

void Graphics::DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, const PixelRect& clip) {
  if (clip.Empty()) return;
  const std::uint8_t colour = Colour(state_.colour);
  if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    StepLine<true>(x1, y1, x2, y2, clip.x1, clip.x2, clip.y1, clip.y2, frame_, colour);
  } else {
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    StepLine<false>(y1, x1, y2, x2, clip.y1, clip.y2, clip.x1, clip.x2, frame_, colour);
  }
}

void Graphics::Line(int x1, int y1, int x2, int y2) {
  DrawLine(ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2), ClipRect());
}

void Graphics::Rectangle(int x1, int y1, int x2, int y2) {
  const PixelRect clip = ClipRect();
  const std::int64_t left = ScreenX(x1), top = ScreenY(y1);
  const std::int64_t right = ScreenX(x2), bottom = ScreenY(y2);
  DrawLine(left, top, right, top, clip);
  DrawLine(right, top, right, bottom, clip);
  DrawLine(right, bottom, left, bottom, clip);
  DrawLine(left, bottom, left, top, clip);
}

// --- FillPoly ---------------------------------------------------------------

// The divisions are the cost of a small polygon's set-up, so the common
// cases take none: an edge starting at its top row crosses it at x_top
// exactly, an edge steeper than 45 degrees steps 0 or -1 pixels a row, and
// one of a single row steps dx.
inline Graphics::ActiveEdge Graphics::ScanEdge::StartAt(std::int64_t y) const {
  ActiveEdge edge;
  if (y == y_top) {
    edge.x = x_top;
  } else {
    const std::int64_t numerator = x_top * dy + (y - y_top) * dx;
    edge.x = CeilDiv(numerator, dy);
    edge.rem = edge.x * dy - numerator;
  }
  edge.step_x = dy == 1 ? dx : dx >= 0 ? (dx < dy ? 0 : FloorDiv(dx, dy)) : (dx >= -dy ? -1 : FloorDiv(dx, dy));
  edge.step_rem = dx - edge.step_x * dy;
  edge.dy = dy;
  edge.y_end = y_end;
  return edge;
}

// The scanlines y to y_stop (inclusive), during which no edge comes or goes.
// Crossings keep their order from row to row except where edges cross, so an
// insertion sort is nearly linear.
void Graphics::FillActiveRows(std::int64_t y, std::int64_t y_stop, std::int64_t x_lo, std::int64_t x_hi,
                              std::uint8_t colour) {
  for (; y <= y_stop; ++y) {
    for (std::size_t i = 1; i < active_.size(); ++i)
      for (std::size_t j = i; j > 0 && active_[j].x < active_[j - 1].x; --j) std::swap(active_[j], active_[j - 1]);
    std::uint8_t* row = nullptr;
    for (std::size_t i = 0; i + 1 < active_.size(); i += 2) {
      const std::int64_t left = std::max(active_[i].x, x_lo);
      const std::int64_t right = std::min(active_[i + 1].x - 1, x_hi);
      if (left > right) continue;
      if (!row) row = frame_.MutableRow(static_cast<int>(y));
      FillSpan(row + left, static_cast<std::size_t>(right - left + 1), colour);
    }
    for (ActiveEdge& edge : active_) edge.NextScanline();
  }
}

// Two crossings, by far the most common (every convex polygon has only
// two), are only put in order, and where one edge ends just as one other
// begins (a corner) the new one takes its place without leaving the loop.
// Rows from y on, up to y_last; returns the first row left to the general
// loop (past y_last when none is), with active_ as it then is.
std::int64_t Graphics::FillTwoEdges(std::int64_t y, std::int64_t y_last, std::size_t& next, std::int64_t x_lo,
                                    std::int64_t x_hi, std::uint8_t colour) {
  ActiveEdge a = active_[0], b = active_[1];
  for (;;) {
    std::int64_t y_stop = std::min({y_last, a.y_end - 1, b.y_end - 1});
    if (next < edges_.size()) y_stop = std::min(y_stop, edges_[next].y_top - 1);
    for (; y <= y_stop; ++y) {
      const std::int64_t left = std::max(std::min(a.x, b.x), x_lo);
      const std::int64_t right = std::min(std::max(a.x, b.x) - 1, x_hi);
      if (left <= right) {
        std::uint8_t* row = frame_.MutableRow(static_cast<int>(y));
        FillSpan(row + left, static_cast<std::size_t>(right - left + 1), colour);
      }
      a.NextScanline();
      b.NextScanline();
    }
    if (y > y_last) break;
    const bool a_ends = a.y_end <= y, b_ends = b.y_end <= y;
    // Another edge beginning on this row too stops the next run at once (y_stop).
    const bool one_begins = next < edges_.size() && edges_[next].y_top <= y;
    if (a_ends == b_ends || !one_begins) break;
    (a_ends ? a : b) = edges_[next++].StartAt(y);
  }
  active_[0] = a;
  active_[1] = b;
  return y;
}

// Even-odd fill sampled at pixel centres (the integer points): on each
// scanline a pixel is inside when x lies in [crossing a, crossing b) of a pair
// of crossings, and an edge covers the scanlines y_top <= y < y_end. These
// half-open rules give polygons that share an edge no gap and no overlap.
// The polygon is closed for the fill even when the last point is not the first.
// The rows are drawn in runs between the scanlines where an edge starts or
// ends, and the active edges change only there.
void Graphics::FillPolygonInterior(std::span<const ScreenPoint> points, const PixelRect& clip) {
  edges_.clear();
  std::int64_t y_min = clip.y2 + 1, y_max = clip.y1 - 1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ScreenPoint p = points[i];
    const ScreenPoint q = points[i + 1 == points.size() ? 0 : i + 1];
    if (p.y == q.y) continue;
    const bool down = p.y < q.y;
    const ScreenPoint top = down ? p : q, bottom = down ? q : p;
    ScanEdge edge;
    edge.y_top = ScreenY(top.y);
    edge.y_end = ScreenY(bottom.y);
    edge.x_top = ScreenX(top.x);
    edge.dx = std::int64_t{bottom.x} - top.x;
    edge.dy = std::int64_t{bottom.y} - top.y;
    edges_.push_back(edge);
    y_min = std::min(y_min, edge.y_top);
    y_max = std::max(y_max, edge.y_end - 1);
  }
  const std::int64_t y_first = std::max(y_min, clip.y1);
  const std::int64_t y_last = std::min(y_max, clip.y2);
  if (y_first > y_last) return;
  // The few edges of a surface are sorted in place; std::sort would move them with memmove calls.
  constexpr std::size_t kFewEdges = 16;
  if (edges_.size() <= kFewEdges) {
    for (std::size_t i = 1; i < edges_.size(); ++i) {
      const ScanEdge edge = edges_[i];
      std::size_t j = i;
      for (; j > 0 && edges_[j - 1].y_top > edge.y_top; --j) edges_[j] = edges_[j - 1];
      edges_[j] = edge;
    }
  } else {
    std::sort(edges_.begin(), edges_.end(), [](const ScanEdge& a, const ScanEdge& b) { return a.y_top < b.y_top; });
  }

  const std::uint8_t colour = Colour(state_.fill_colour);
  active_.clear();
  std::size_t next = 0;
  for (std::int64_t y = y_first; y <= y_last;) {
    std::erase_if(active_, [y](const ActiveEdge& e) { return e.y_end <= y; });
    for (; next < edges_.size() && edges_[next].y_top <= y; ++next) {
      if (edges_[next].y_end <= y) continue;  // wholly above the clipped range
      active_.push_back(edges_[next].StartAt(y));
    }
    if (active_.size() == 2) {
      y = FillTwoEdges(y, y_last, next, clip.x1, clip.x2, colour);
      continue;
    }
    std::int64_t y_stop = next < edges_.size() ? std::min(y_last, edges_[next].y_top - 1) : y_last;
    for (const ActiveEdge& edge : active_) y_stop = std::min(y_stop, edge.y_end - 1);
    FillActiveRows(y, y_stop, clip.x1, clip.x2, colour);
    y = y_stop + 1;
  }
}

void Graphics::FillPolyInterior(std::span<const ScreenPoint> points) {
  const PixelRect clip = ClipRect();
  if (!clip.Empty()) FillPolygonInterior(points, clip);
}

void Graphics::FillPoly(std::span<const ScreenPoint> points) {
  const PixelRect clip = ClipRect();
  if (clip.Empty() || points.empty()) return;
  FillPolygonInterior(points, clip);
  if (points.size() == 1) {  // the outline of a lone point is that point
    DrawLine(ScreenX(points[0].x), ScreenY(points[0].y), ScreenX(points[0].x), ScreenY(points[0].y), clip);
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    DrawLine(ScreenX(points[i].x), ScreenY(points[i].y), ScreenX(points[i + 1].x), ScreenY(points[i + 1].y), clip);
  }
}

// --- Text -------------------------------------------------------------------

void Graphics::SetTextStyle(Font font, int size) {
  state_.font = font;
  state_.text_size = std::clamp(size, kMinTextSize, kMaxTextSize);
}

void Graphics::SetTextJustify(HorizontalJustify h, VerticalJustify v) {
  state_.h_justify = h;
  state_.v_justify = v;
}

double Graphics::GothicScale() const { return state_.text_size * kGothicPixelsPerUnitAndSize; }

int Graphics::TextHeight(std::string_view) const {
  if (state_.font == Font::Default) return kConsoleGlyphSide * state_.text_size;
  return static_cast<int>(std::lround((kGothicBaseline - kGothicTop) * GothicScale()));
}

int Graphics::TextWidth(std::string_view text) const {
  if (state_.font == Font::Default) return kConsoleGlyphSide * state_.text_size * static_cast<int>(text.size());
  std::int64_t units = 0;
  for (unsigned char c : text) units += GothicGlyph(c).right - GothicGlyph(c).left;
  return static_cast<int>(std::llround(units * GothicScale()));
}

void Graphics::OutTextXY(int x, int y, std::string_view text) {
  std::int64_t left = ScreenX(x), top = ScreenY(y);
  const int width = TextWidth(text), height = TextHeight(text);
  if (state_.h_justify == HorizontalJustify::Center) left -= width / 2;
  if (state_.h_justify == HorizontalJustify::Right) left -= width;
  if (state_.v_justify == VerticalJustify::Center) top -= height / 2;
  if (state_.v_justify == VerticalJustify::Bottom) top -= height;
  if (state_.font == Font::Default) {
    DrawConsoleText(left, top, text);
  } else {
    DrawGothicText(left, top, text);
  }
}

// Only the set bits of each glyph are drawn (the background shows through),
// each as a size x size block.
void Graphics::DrawConsoleText(std::int64_t x, std::int64_t y, std::string_view text) {
  const PixelRect clip = ClipRect();
  const int size = state_.text_size;
  const std::int64_t cell = std::int64_t{kConsoleGlyphSide} * size;
  const std::uint8_t colour = Colour(state_.colour);
  for (std::size_t n = 0; n < text.size(); ++n) {
    const std::int64_t cell_x = x + static_cast<std::int64_t>(n) * cell;
    if (cell_x > clip.x2) break;
    if (cell_x + cell - 1 < clip.x1) continue;
    const auto& glyph = ConsoleGlyph(static_cast<unsigned char>(text[n]));
    for (int row = 0; row < kConsoleGlyphSide; ++row) {
      const std::int64_t y1 = std::max(y + row * size, clip.y1);
      const std::int64_t y2 = std::min(y + (row + 1) * size - 1, clip.y2);
      if (y1 > y2 || glyph[row] == 0) continue;
      for (int column = 0; column < kConsoleGlyphSide;) {
        if (!(glyph[row] & (0x80 >> column))) {
          ++column;
          continue;
        }
        int run_end = column;
        while (run_end < kConsoleGlyphSide && (glyph[row] & (0x80 >> run_end))) ++run_end;
        const std::int64_t x1 = std::max(cell_x + column * size, clip.x1);
        const std::int64_t x2 = std::min(cell_x + run_end * size - 1, clip.x2);
        for (std::int64_t py = y1; x1 <= x2 && py <= y2; ++py) {
          std::uint8_t* out = frame_.MutableRow(static_cast<int>(py));
          std::fill(out + x1, out + x2 + 1, colour);
        }
        column = run_end;
      }
    }
  }
}

// Strokes are joined point to point; glyph positions advance in font units and
// are rounded once, so the letters of a word keep their spacing at any size.
void Graphics::DrawGothicText(std::int64_t x, std::int64_t y, std::string_view text) {
  const PixelRect clip = ClipRect();
  const double scale = GothicScale();
  const int pen = scale >= kGothicThickPenScale ? 2 : 1;
  auto to_x = [&](std::int64_t units) { return x + std::llround(units * scale); };
  auto to_y = [&](std::int64_t units) { return y + std::llround((units - kGothicTop) * scale); };
  auto draw = [&](const StrokeGlyph::Point& from, const StrokeGlyph::Point& to, std::int64_t origin) {
    const std::int64_t x1 = to_x(origin + from.x), y1 = to_y(from.y);
    const std::int64_t x2 = to_x(origin + to.x), y2 = to_y(to.y);
    for (int dy = 0; dy < pen; ++dy)
      for (int dx = 0; dx < pen; ++dx) DrawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy, clip);
  };
  std::int64_t origin = 0;
  for (unsigned char c : text) {
    const StrokeGlyph& glyph = GothicGlyph(c);
    for (const auto& stroke : glyph.strokes) {
      if (stroke.size() == 1) draw(stroke[0], stroke[0], origin);  // a lone point is a dot
      for (std::size_t i = 1; i < stroke.size(); ++i) draw(stroke[i - 1], stroke[i], origin);
    }
    origin += glyph.right - glyph.left;
  }
}

// --- Picture blocks -----------------------------------------------------------

PictureBlock Graphics::GetImage(int x1, int y1, int x2, int y2) const {
  PictureBlock block(kPictureBlockSize, 0);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int width = static_cast<int>(std::min<std::int64_t>(std::int64_t{x2} - x1 + 1, kPictureSide));
  const int height = static_cast<int>(std::min<std::int64_t>(std::int64_t{y2} - y1 + 1, kPictureSide));
  block[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
  block[1] = static_cast<std::uint8_t>((width - 1) >> 8);
  block[2] = static_cast<std::uint8_t>((height - 1) & 0xFF);
  block[3] = static_cast<std::uint8_t>((height - 1) >> 8);
  // Off the screen and right of the width reads as colour 0.
  const std::int64_t left = ScreenX(x1);
  const std::int64_t first = std::clamp<std::int64_t>(-left, 0, width);
  const std::int64_t end = std::clamp<std::int64_t>(kScreenWidth - left, first, width);
  std::array<std::uint8_t, kRowPixels> pixels{};
  for (int row = 0; row < height; ++row) {
    const std::int64_t sy = ScreenY(y1) + row;
    if (sy < 0 || sy >= kScreenHeight || first == end) continue;
    std::copy(frame_.Row(static_cast<int>(sy)) + left + first, frame_.Row(static_cast<int>(sy)) + left + end,
              pixels.begin() + first);
    std::uint8_t* planes = block.data() + kHeaderBytes + row * kRowBytes;
    for (std::size_t at = 0; at < kPlaneBytes; ++at) {
      const std::uint64_t eight = EightPixels(pixels.data() + 8 * at);
      for (std::size_t plane = 0; plane < 4; ++plane) planes[plane * kPlaneBytes + at] = PackPlane(eight, plane);
    }
  }
  return block;
}

void Graphics::PutImage(int x, int y, const PictureBlock& block) {
  if (block.size() != kPictureBlockSize) return;
  const int width = std::min((block[0] | (block[1] << 8)) + 1, kPictureSide);
  const int height = std::min((block[2] | (block[3] << 8)) + 1, kPictureSide);
  const PixelRect clip = ClipRect();
  const std::int64_t left = ScreenX(x);
  const std::int64_t first = std::clamp<std::int64_t>(clip.x1 - left, 0, width);
  const std::int64_t end = std::clamp<std::int64_t>(clip.x2 + 1 - left, first, width);
  std::array<std::uint8_t, kRowPixels> pixels{};
  for (int row = 0; row < height; ++row) {
    const std::int64_t sy = ScreenY(y) + row;
    if (sy < clip.y1 || sy > clip.y2) continue;
    std::uint8_t* out = frame_.MutableRow(static_cast<int>(sy));
    if (first == end) continue;
    const std::uint8_t* planes = block.data() + kHeaderBytes + row * kRowBytes;
    for (std::size_t at = 0; at < kPlaneBytes; ++at) {
      const std::uint64_t eight = kSpreadBits[planes[at]] | kSpreadBits[planes[kPlaneBytes + at]] << 1 |
                                  kSpreadBits[planes[2 * kPlaneBytes + at]] << 2 |
                                  kSpreadBits[planes[3 * kPlaneBytes + at]] << 3;
      std::memcpy(pixels.data() + 8 * at, &eight, sizeof eight);
    }
    std::copy(pixels.begin() + first, pixels.begin() + end, out + left + first);
  }
}

}  // namespace kaze
