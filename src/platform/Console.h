#pragma once
// A console presents the Framebuffer and delivers keys and time. Keys arrive as
// DOS codes: ordinary keys as their character (Enter 13, Esc 27, Backspace 8),
// extended keys as 0 followed, on the next ReadKey, by the scan code.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Clock.h"

namespace kaze {

namespace keys {
constexpr std::uint8_t kExtended = 0;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSpace = 32;
// Scan codes, the second byte of an extended key.
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kDown = 80;
}  // namespace keys

// When the program waited for a key: the moment the screen it waited on was
// shown, and the moment the key event that ended the wait happened; and
// whether F1 showed the help before that key.
struct KeyTiming {
  MonoTime shown_at{};
  MonoTime key_at{};
  bool help_shown = false;
};

// How the frames reach the display, for the record of a session: `kind` gpu
// (a hardware renderer), window-surface (written into the window by the CPU)
// or headless; `refresh_hz` measured from the times of presents that wait for
// the display's refresh, 0 when unknown; `scale` the screen pixels each
// framebuffer pixel takes on each side as shown now (the largest whole
// scale that fits the window, automatic scaling and full screen included;
// 1 headless, where the framebuffer is the picture).
struct PresentationInfo {
  std::string kind;
  double refresh_hz = 0;
  int scale = 1;
};

class Console {
 public:
  virtual ~Console() = default;

  // True when a key byte is waiting; consumes nothing. Presents the framebuffer
  // first when it changed, at most once per display refresh (so animation loops
  // that poll are paced at the display rate).
  virtual bool KeyPressed() = 0;

  // Presents the framebuffer if it changed, then blocks until a key byte is
  // waiting (without spinning). Consumes nothing.
  virtual KeyTiming WaitForKey() = 0;

  // Waits for and consumes one key byte.
  virtual std::uint8_t ReadKey() = 0;

  // The console's monotonic clock (virtual in headless mode).
  virtual MonoTime Now() = 0;

  // Presents the framebuffer if it changed and keeps it on screen while
  // `duration` passes on the console's clock (a timed message). Keys pressed
  // meanwhile stay queued for the next read.
  virtual void Pause(MonoTime duration) = 0;

  // A console without a display says so (a test's wrapper of the headless one included).
  virtual PresentationInfo Presentation() { return {"headless", 0, 1}; }
};

// Why a console could not be had, for stderr.
struct ConsoleUnavailable {
  std::string reason;
  bool no_display = false;  // true: no 640x480 display (the refusal); false: bad key script
};

// Thrown when a scripted run wants a key and its script is exhausted:
// the program prints "key script exhausted" and exits with code 3.
class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("key script exhausted") {}
};

}  // namespace kaze
