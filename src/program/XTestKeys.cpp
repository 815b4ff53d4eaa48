/*
 * Finds a window by its title on the X display, gives it the keyboard focus and sends it key
 * events whose send times are read from the monotonic clock. Open makes the one display connection
 * that the other calls share, and it is closed with the object. FocusWindow has to succeed before
 * keys are typed, because the events name no window and go wherever the focus is. Built without
 * KAZE_WITH_XTEST, the same members exist as stubs and Open returns an error.
 */
#include "program/XTestKeys.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#ifdef KAZE_WITH_XTEST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace kaze {

// The deadline is absolute, so going back to sleep after a signal does not lengthen the wait, and
// a time already past returns at once. For example, 1'500'000'000 ns splits into 1 s and
// 500'000'000 ns.
void SleepUntil(MonoTime at) {
  const timespec when{static_cast<time_t>(at.count() / 1'000'000'000), static_cast<long>(at.count() % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

#ifdef KAZE_WITH_XTEST

struct XTestKeyboard::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

namespace {

// Gives nothing when the window states no process id. With True, XInternAtom does not create the
// atom, so None means that no client of this server has ever used the property.
std::optional<unsigned long> WindowPid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> pid;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr && items == 1 && format == 32) {
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, so the data must be
    // read as unsigned long.
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// Searches depth first, testing a window before its children, and stops at the first match. A
// window with the right title but another process id is passed over and its children are still
// searched; a pid of 0 accepts any owner.
std::optional<Window> FindWindow(Display* display, Window under, std::string_view title, pid_t pid) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) && name != nullptr) {
    const bool titled = title == name;
    XFree(name);
    if (titled) {
      const auto owner = WindowPid(display, under);
      if (pid == 0 || !owner || *owner == static_cast<unsigned long>(pid)) return under;
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], title, pid);
  if (children) XFree(children);
  return found;
}

}  // namespace

Expected<std::unique_ptr<XTestKeyboard>, Error> XTestKeyboard::Open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return Unexpected(Error{{}, 0, "no X display: DISPLAY is not set"});
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(nullptr);
  // The connection already sits in its owner, so the error return below closes the display too.
  if (!connection->display) return Unexpected(Error{{}, 0, "no X display: cannot open " + std::string(name)});
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(connection->display, &event, &error, &major, &minor))
    return Unexpected(Error{{}, 0, "the X server of " + std::string(name) + " has no X test extension (XTEST)"});
  return std::unique_ptr<XTestKeyboard>(new XTestKeyboard(std::move(connection)));
}

// Looks again every 50 ms until the window is there and viewable; a timeout of zero returns false
// without looking.
bool XTestKeyboard::FocusWindow(std::string_view title, pid_t pid, MonoTime timeout) {
  Display* display = connection_->display;
  const MonoTime give_up = MonotonicNow() + timeout;
  while (MonotonicNow() < give_up) {
    if (const auto window = FindWindow(display, DefaultRootWindow(display), title, pid)) {
      XWindowAttributes attributes{};
      // Setting the focus to a window that is not viewable is an X error, and Xlib's default
      // handler ends the process on one.
      if (XGetWindowAttributes(display, *window, &attributes) && attributes.map_state == IsViewable) {
        XRaiseWindow(display, *window);
        XWarpPointer(display, None, *window, 0, 0, 0, 0, 100, 100);
        XSetInputFocus(display, *window, RevertToParent, CurrentTime);
        // Waits until the server has handled the requests above, so that keys typed after the
        // return find the focus set.
        XSync(display, False);
        return true;
      }
    }
    SleepUntil(MonotonicNow() + std::chrono::milliseconds(50));
  }
  return false;
}

MonoTime XTestKeyboard::Type(char c) {
  Display* display = connection_->display;
  // Capitals use the lower-case key with shift held: 'C' becomes XK_a + 2.
  const bool shifted = c >= 'A' && c <= 'Z';
  KeySym symbol = XK_space;
  if (c == '\r')
    symbol = XK_Return;
  else if (c == '/')
    symbol = XK_slash;
  else if (shifted)
    symbol = XK_a + (c - 'A');
  else if (c >= 'a' && c <= 'z')
    symbol = XK_a + (c - 'a');
  else if (c >= '0' && c <= '9')
    symbol = XK_0 + (c - '0');
  const KeyCode code = XKeysymToKeycode(display, symbol);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) {
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    // Shift is flushed by itself beforehand, so the timed flush carries only the key press.
    XFlush(display);
  }
  // Read after the key code lookups, which may have to fetch the keyboard map from the server.
  const MonoTime sent = MonotonicNow();
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  last_flush_ = MonotonicNow() - sent;
  // The releases are queued after last_flush_ is taken, so they do not count in it.
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XFlush(display);
  return sent;
}

#else  // built without libXtst

struct XTestKeyboard::Connection {};

Expected<std::unique_ptr<XTestKeyboard>, Error> XTestKeyboard::Open() {
  return Unexpected(Error{{}, 0, "built without the X test extension (install libxtst-dev and build again)"});
}
bool XTestKeyboard::FocusWindow(std::string_view, pid_t, MonoTime) { return false; }
MonoTime XTestKeyboard::Type(char) { return MonotonicNow(); }

#endif

XTestKeyboard::XTestKeyboard(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Connection to
// delete it.
XTestKeyboard::~XTestKeyboard() = default;

void XTestKeyboard::TypeSlowly(std::string_view text, MonoTime gap) {
  for (const char c : text) {
    Type(c);
    SleepUntil(MonotonicNow() + gap);
  }
}

}  // namespace kaze
