#pragma once
// A Screen on the headless console, fed a key script, drawing into a
// framebuffer the test can read.
#include <stdexcept>
#include <string_view>
#include <vector>
#include <string>

#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/HeadlessConsole.h"
#include "platform/KeyScript.h"
#include "shell/Screen.h"
#include "support/ScreenText.h"

namespace kaze::testing {

inline KeyScript ScriptOf(std::string_view text) {
  auto parsed = ParseKeyScript(text);
  if (!parsed) throw std::runtime_error(parsed.error().message);
  return std::move(parsed).value();
}

struct HeadlessScreen {
  explicit HeadlessScreen(std::string_view script) : console(frame, ScriptOf(script)) {}

  // The lines of a window as the user sees them (first_y: the y of line 0).
  std::vector<std::string> Lines(char id, int first_y = 1) const {
    const WindowFrame f = screen.FrameOf(id);
    return WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1, first_y);
  }

  Framebuffer frame;
  Graphics graphics{frame};
  HeadlessConsole console;
  Screen screen{graphics, console};
};

}  // namespace kaze::testing
