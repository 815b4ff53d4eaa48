// The real window under a private Xvfb (which has no hardware renderer, so the
// picture goes through the window surface), read back from the X server: every
// pixel of the framebuffer at scale 2, after the first present and after a few
// rows changed. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Framebuffer.h"
#include "platform/SdlConsole.h"
#include "platform/Settings.h"

// The display libraries and drivers that SDL loads while it opens the window
// keep allocations to the end of the process (some in drivers it unloads
// again); they are not ours to free. The leak checker of the sanitizer build
// is told to look away while the window opens.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace kaze {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xvfb on a display number it picks itself (-displayfd), ended with the test.
// Xvfbs started side by side (other tests, other checkouts) may race for a
// number, and the loser dies: a server that takes no connection is tried again.
class PrivateXvfb {
 public:
  PrivateXvfb() {
    for (int attempt = 0; attempt < 5 && !display_; ++attempt) {
      Stop();
      Start();
      for (int wait = 0; wait < 20 && !name_.empty() && !display_; ++wait) {
        display_.reset(XOpenDisplay(name_.c_str()));
        if (!display_) usleep(100'000);
      }
    }
    if (!display_) name_.clear();
  }
  ~PrivateXvfb() {
    display_.reset();
    Stop();
  }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& Name() const { return name_; }  // empty when it did not start
  Display* Connection() const { return display_.get(); }

 private:
  void Start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      freopen("/dev/null", "w", stderr);  // its notes on display numbers already taken
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid_ > 0 && poll(&ready, 1, 10'000) == 1 && read(fds[0], number, sizeof number - 1) > 0) {
      name_ = ":" + std::to_string(std::atoi(number));
    }
    close(fds[0]);
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    name_.clear();
  }

  pid_t pid_ = -1;
  std::string name_;
  std::unique_ptr<Display, DisplayCloser> display_;
};

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

Window FindWindow(Display* display, Window parent, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, parent, &name) != 0 && name != nullptr) {
    const bool found = std::string(name) == title;
    XFree(name);
    if (found) return parent;
  }
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

// Where the picture should be inside what is read back: its top-left corner
// and whole scale; everything else is black.
struct Placement {
  int x = 0;
  int y = 0;
  int scale = 1;
};

// How many pixels of a width x height area at the drawable's top-left differ
// from the framebuffer placed there; the first one is described in `first`.
long Mismatches(Display* display, Drawable drawable, int width, int height, Placement at, const Framebuffer& frame,
                std::string& first) {
  std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                                                          static_cast<unsigned>(height), AllPlanes, ZPixmap));
  if (!image) {
    first = "no image";
    return -1;
  }
  long wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int px = x - at.x, py = y - at.y;
      const bool inside = px >= 0 && py >= 0 && px < kScreenWidth * at.scale && py < kScreenHeight * at.scale;
      const Rgb want = inside ? kVgaPalette[frame.At(px / at.scale, py / at.scale)] : Rgb{0, 0, 0};
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      const Rgb got{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                    static_cast<std::uint8_t>(pixel)};
      if (got.r == want.r && got.g == want.g && got.b == want.b) continue;
      if (wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return wrong;
}

// How many pixels of the window differ from the framebuffer scaled by 2.
long Mismatches(Display* display, Window window, const Framebuffer& frame, std::string& first) {
  return Mismatches(display, window, 2 * kScreenWidth, 2 * kScreenHeight, Placement{0, 0, 2}, frame, first);
}

// A picture whose every edge row and column differs from its neighbour, so that
// a crop or shift by one pixel anywhere shows.
void DrawPattern(Framebuffer& frame) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, static_cast<std::uint8_t>((x / 7 + y / 5) % 16));
  }
  for (int x = 0; x < kScreenWidth; ++x) {
    frame.Set(x, 0, 15);
    frame.Set(x, kScreenHeight - 1, 14);
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    frame.Set(0, y, 12);
    frame.Set(kScreenWidth - 1, y, 10);
  }
}

std::unique_ptr<SdlConsole> OpenConsole(const Settings& settings, Framebuffer& frame, const std::string& display) {
  if (__lsan_disable != nullptr) __lsan_disable();
  auto console = SdlConsole::Open(settings, frame);
  if (__lsan_enable != nullptr) __lsan_enable();
  EXPECT_TRUE(console.has_value()) << console.error().reason << " on " << display;
  return console.has_value() ? std::move(*console) : nullptr;
}

TEST(SdlConsoleWindow, ShowsEveryPixelAtScaleTwoAndTheRowsThatChanged) {
  const PrivateXvfb xvfb;
  if (xvfb.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  Display* display = xvfb.Connection();

  Framebuffer frame;
  DrawPattern(frame);
  Settings settings;
  settings.scale = 2;
  auto console = OpenConsole(settings, frame, xvfb.Name());
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->KeyPressed());  // presents the changed framebuffer

  const Window window = FindWindow(display, DefaultRootWindow(display), "LumiveraKAZE");
  ASSERT_NE(window, 0u);
  std::string first;
  EXPECT_EQ(Mismatches(display, window, frame, first), 0) << "first at " << first;

  for (int y = 200; y < 210; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, 14);
  }
  frame.Set(639, 479, 1);
  EXPECT_FALSE(console->KeyPressed());
  EXPECT_EQ(Mismatches(display, window, frame, first), 0) << "first at " << first;
}

// Without a window manager nobody makes the window fullscreen but the program
// itself: the screen shows the whole picture at the largest whole scale,
// centred in black, read back from the screen as a person sees it.
TEST(SdlConsoleWindow, FullscreenWithoutWindowManagerShowsTheWholePictureCentred) {
  const PrivateXvfb xvfb;
  if (xvfb.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  Display* display = xvfb.Connection();
  const Window root = DefaultRootWindow(display);
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));

  Framebuffer frame;
  DrawPattern(frame);
  Settings settings;
  settings.fullscreen = true;
  auto console = OpenConsole(settings, frame, xvfb.Name());
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->KeyPressed());
  XSync(display, False);

  const int scale = std::min(screen_width / kScreenWidth, screen_height / kScreenHeight);
  const Placement centred{(screen_width - kScreenWidth * scale) / 2, (screen_height - kScreenHeight * scale) / 2,
                          scale};
  std::string first;
  EXPECT_EQ(Mismatches(display, root, screen_width, screen_height, centred, frame, first), 0)
      << "first at " << first << " of the " << screen_width << "x" << screen_height << " screen";

  // The rows that change later land in the same place.
  for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, kScreenHeight - 2, 9);
  EXPECT_FALSE(console->KeyPressed());
  XSync(display, False);
  EXPECT_EQ(Mismatches(display, root, screen_width, screen_height, centred, frame, first), 0) << "first at " << first;
}

}  // namespace
}  // namespace kaze
