#pragma once
// Key events sent through the X test extension, stamped with the monotonic
// clock just before each is flushed to the server: the way the timing check
// (and the answer-time benchmark) answer the program's slides at known times.
// The X headers stay in XTestKeys.cpp; without libXtst at build time Open
// says so and nothing else changes.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

class XTestKeyboard {
 public:
  // The display of $DISPLAY, with the extension; otherwise why not.
  static Expected<std::unique_ptr<XTestKeyboard>, Error> Open();
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  // Waits up to `timeout` for a viewable window titled `title` of process
  // `pid` (the _NET_WM_PID the window states; a window that states none is
  // taken by its title alone), raises it and gives it the keyboard focus.
  bool FocusWindow(std::string_view title, pid_t pid, MonoTime timeout);

  // Presses and releases the key of `c` (a letter, with shift for capitals, a
  // digit, '/', ' ', or '\r' for Enter); the monotonic time just before the
  // press was flushed to the server.
  MonoTime Type(char c);
  // Keys that need no timing, `gap` apart.
  void TypeSlowly(std::string_view text, MonoTime gap);
  // How long the flush of the last press took.
  MonoTime LastFlush() const { return last_flush_; }

 private:
  struct Connection;
  explicit XTestKeyboard(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
  MonoTime last_flush_{};
};

// Sleeps until the monotonic clock reads `at`.
void SleepUntil(MonoTime at);

}  // namespace kaze
