#pragma once
// Pictures compared window by window: ink counts, pixel differences, and a
// window drawn by the renderer itself for comparison with a snapshot.
#include <initializer_list>

#include "objects/ObjectBase.h"
#include "objects/Render.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/HeadlessConsole.h"
#include "shell/Screen.h"
#include "support/ScreenText.h"

namespace kaze::testing {

using Frame = WindowFrame;

// A window's frame as the Screen lays it out (`t`, `M`, `m`, `l`, `1`, `2`).
inline Frame WindowOf(char id) {
  struct Layout {
    Framebuffer frame;
    Graphics graphics{frame};
    HeadlessConsole console{frame, {}};
    Screen screen{graphics, console};
  };
  static const Layout layout;
  return layout.screen.FrameOf(id);
}

// The lines of text of window f as the user sees them (first_y: the y of line 0).
inline std::vector<std::string> LinesOf(const Framebuffer& frame, const Frame& f, int first_y = 1) {
  return WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1, first_y);
}

inline int InkInside(const Framebuffer& frame, const Frame& f) {
  int ink = 0;
  for (int y = f.y1 + 1; y < f.y2; ++y)
    for (int x = f.x1 + 1; x < f.x2; ++x) ink += frame.At(x, y) != 0;
  return ink;
}

inline int DifferencesInside(const Framebuffer& a, const Framebuffer& b, const Frame& f) {
  int differences = 0;
  for (int y = f.y1 + 1; y < f.y2; ++y)
    for (int x = f.x1 + 1; x < f.x2; ++x) differences += a.At(x, y) != b.At(x, y);
  return differences;
}

// Pixels that differ between a and b outside the viewports of the given
// windows (frames included: they are outside every viewport).
inline int DifferencesOutside(const Framebuffer& a, const Framebuffer& b, std::initializer_list<Frame> windows) {
  int differences = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      bool inside = false;
      for (const Frame& f : windows) inside = inside || (x > f.x1 && x < f.x2 && y > f.y1 && y < f.y2);
      differences += !inside && a.At(x, y) != b.At(x, y);
    }
  return differences;
}

// The definition as Render draws it in the viewport of window f, in the
// program's kPictureRect; zoom 0 fits it as a wire frame.
inline void RenderInWindow(Framebuffer& frame, const ObjectBase& base, const ObjectDef& def, const Frame& f,
                           const Angles& angles, double perspective, double zoom = 0.0) {
  Graphics graphics(frame);
  graphics.SetViewPort(f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1, false);
  Render(graphics, base, def, kPictureRect, angles, perspective, zoom);
}

}  // namespace kaze::testing
