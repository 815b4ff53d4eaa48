#include "platform/SdlConsole.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::size_t kScreenPixels = std::size_t{kScreenWidth} * kScreenHeight;
constexpr MonoTime kFrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
// A blocking wait wakes now and then even without events, so that a display
// that never sends one cannot hold the program forever in one call.
constexpr int kWaitSliceMs = 250;
// Esc keys handed out per window-close request: more than any menu depth, yet
// bounded, so that screens which deliberately ignore Esc (the examiner's lock)
// go back to waiting for real keys instead of being flooded.
constexpr int kQuitKeys = 64;

ConsoleUnavailable NoDisplay(std::string reason) { return ConsoleUnavailable{std::move(reason), true}; }

// SDL falls back to drivers that show nothing when it finds no display; the
// program must then refuse as on a machine without VGA, not run unseen. They
// are still used when asked for by name (SDL_VIDEODRIVER), e.g. for a test.
bool ShowsNothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

bool AskedForByName(std::string_view driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked != nullptr && std::string_view(asked).find(driver) != std::string_view::npos;
}

// The largest whole factor at which 640x480 fits into the usable desktop, at least 1.
int AutomaticScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
}

constexpr std::array<std::uint32_t, 16> ArgbPalette() {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | std::uint32_t{kVgaPalette[i].r} << 16 | std::uint32_t{kVgaPalette[i].g} << 8 |
              std::uint32_t{kVgaPalette[i].b};
  }
  return argb;
}
constexpr std::array<std::uint32_t, 16> kArgbPalette = ArgbPalette();

// Scan codes of the extended keys that Console.h does not name (nothing in
// the program asks for them, but they must not arrive as something else).
constexpr std::uint8_t kHomeScan = 71;
constexpr std::uint8_t kPageUpScan = 73;
constexpr std::uint8_t kEndScan = 79;
constexpr std::uint8_t kPageDownScan = 81;
constexpr std::uint8_t kInsertScan = 82;
constexpr std::uint8_t kDeleteScan = 83;

// The scan code of an extended key, 0 for keys that are not extended.
std::uint8_t ExtendedScanCode(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return static_cast<std::uint8_t>(keys::kF1 + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_UP: return keys::kUp;
    case SDLK_DOWN: return keys::kDown;
    case SDLK_LEFT: return keys::kLeft;
    case SDLK_RIGHT: return keys::kRight;
    case SDLK_HOME: return kHomeScan;
    case SDLK_END: return kEndScan;
    case SDLK_PAGEUP: return kPageUpScan;
    case SDLK_PAGEDOWN: return kPageDownScan;
    case SDLK_INSERT: return kInsertScan;
    case SDLK_DELETE: return kDeleteScan;
    default: return 0;
  }
}

// The control keys, which SDL never reports as text. Printable keys (space
// included) come only through text input, so no key is delivered twice.
std::uint8_t ControlCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keys::kEnter;
    case SDLK_ESCAPE: return keys::kEsc;
    case SDLK_BACKSPACE: return keys::kBackspace;
    case SDLK_TAB: return keys::kTab;
    default: return 0;
  }
}

// Where the 640x480 picture goes in an output of the given size: the largest
// whole scale that fits, centred, with black bars around it.
SDL_Rect Letterbox(int output_width, int output_height) {
  const int scale = std::max(1, std::min(output_width / kScreenWidth, output_height / kScreenHeight));
  const int width = kScreenWidth * scale;
  const int height = kScreenHeight * scale;
  return SDL_Rect{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

// SDL counts an OpenGL renderer as accelerated even when the CPU draws it
// (Mesa's llvmpipe, softpipe and swrast, as on Xvfb and in most virtual
// machines); such a renderer costs far more than writing the window surface.
bool DrawnByHardware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_ACCELERATED) == 0) {
    return false;
  }
  if (!std::string_view(info.name).starts_with("opengl")) return true;
  // The renderer's context is current once it is made.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  std::string lower(reinterpret_cast<const char*>(name));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"}) {
    if (lower.find(software) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

SdlConsole::SdlSession::~SdlSession() { SDL_Quit(); }
void SdlConsole::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlConsole::RendererDeleter::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void SdlConsole::TextureDeleter::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

SdlConsole::SdlConsole(Framebuffer& frame) : frame_(frame) {}
SdlConsole::~SdlConsole() = default;

Expected<std::unique_ptr<SdlConsole>, ConsoleUnavailable> SdlConsole::Open(const Settings& settings,
                                                                           Framebuffer& frame) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string reason = SDL_GetError();
    SDL_Quit();
    return Unexpected{NoDisplay(std::move(reason))};
  }
  // From here the console owns SDL: every early return shuts it down again.
  std::unique_ptr<SdlConsole> console(new SdlConsole(frame));

  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (ShowsNothing(driver) && !AskedForByName(driver))) {
    return Unexpected{
        NoDisplay(std::string("no display found (SDL video driver: ") + (driver ? driver : "none") + ")")};
  }

  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return Unexpected{NoDisplay(SDL_GetError())};
  if (desktop.w < kScreenWidth || desktop.h < kScreenHeight) {
    return Unexpected{NoDisplay("the display is " + FormatInteger(desktop.w) + "x" + FormatInteger(desktop.h) +
                                ", smaller than 640x480")};
  }

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window surface is ours to write, not a texture of a hidden renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int scale = settings.scale > 0 ? settings.scale : AutomaticScale();
  const Uint32 flags = settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  // A fullscreen window is opened over the whole display already: without a
  // window manager nobody else would make it so, and SDL would draw for the
  // display's size into a window of the windowed size (a cropped picture).
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                 kScreenWidth * scale, kScreenHeight * scale};
  if (settings.fullscreen && SDL_GetDisplayBounds(0, &place) != 0) {
    return Unexpected{NoDisplay(SDL_GetError())};
  }
  auto open_window = [&](Uint32 more_flags) {
    console->window_.reset(SDL_CreateWindow("LumiveraKAZE", place.x, place.y, place.w, place.h, flags | more_flags));
    return console->window_ != nullptr;
  };
  // Hidden until it is known how the picture gets there.
  if (!open_window(SDL_WINDOW_HIDDEN)) return Unexpected{NoDisplay(SDL_GetError())};
  console->renderer_.reset(
      SDL_CreateRenderer(console->window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!console->renderer_) {
    // Some drivers cannot wait for vsync; our own pacing still holds the rate.
    console->renderer_.reset(SDL_CreateRenderer(console->window_.get(), -1, SDL_RENDERER_ACCELERATED));
  }
  if (console->renderer_ && DrawnByHardware(console->renderer_.get())) {
    console->hardware_ = true;
    SDL_ShowWindow(console->window_.get());
  } else {
    // A fresh window: the one a renderer was made for keeps that renderer's setup.
    console->renderer_.reset();
    if (!open_window(0)) return Unexpected{NoDisplay(SDL_GetError())};
    const SDL_Surface* surface = SDL_GetWindowSurface(console->window_.get());
    console->on_surface_ = surface != nullptr && surface->format->BytesPerPixel == 4;
    if (!console->on_surface_) {
      // A display of an odd pixel size: whatever renderer SDL has.
      if (surface != nullptr && !open_window(0)) return Unexpected{NoDisplay(SDL_GetError())};
      console->renderer_.reset(SDL_CreateRenderer(console->window_.get(), -1, 0));
    }
  }
  if (!console->on_surface_) {
    if (!console->renderer_) return Unexpected{NoDisplay(SDL_GetError())};
    console->texture_.reset(SDL_CreateTexture(console->renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
    if (!console->texture_) return Unexpected{NoDisplay(SDL_GetError())};
  }
  console->repaint_ = true;

  // Mouse motion would only wake the waits for nothing.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return console;
}

MonoTime SdlConsole::Now() { return MonotonicNow(); }

std::string SdlConsole::PresentationPath() const {
  if (on_surface_) return "window surface (no hardware renderer)";
  SDL_RendererInfo info{};
  if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0) return "unknown";
  const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  std::string path = DrawnByHardware(renderer_.get()) ? "gpu (" : "software renderer (";
  return path + info.name + (vsync ? ", vsync)" : ", no vsync)");
}

int SdlConsole::StatedRefreshHz() const {
  SDL_DisplayMode mode{};
  if (!window_ || SDL_GetWindowDisplayMode(window_.get(), &mode) != 0) return 0;
  return mode.refresh_rate;
}

PresentationInfo SdlConsole::Presentation() {
  // A renderer that is not the graphics card's is the CPU's work, as the surface is.
  PresentationInfo info{hardware_ ? "gpu" : "window-surface", 0, ScaleShown()};
  if (!refresh_hz_) {
    refresh_hz_ = 0.0;
    if (hardware_) {
      // Presents that wait for vsync come one refresh apart; ones that do
      // not come far faster than any display and tell nothing.
      PresentIfChanged();
      constexpr int kPresents = 13;
      std::vector<std::int64_t> intervals;
      MonoTime before = MonotonicNow();
      for (int i = 0; i < kPresents; ++i) {
        PresentWithRenderer(/*content_changed=*/false);
        const MonoTime after = MonotonicNow();
        if (i > 0) intervals.push_back((after - before).count());  // the first only finds the slot
        before = after;
      }
      std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
      const std::int64_t median_ns = intervals[intervals.size() / 2];
      constexpr std::int64_t kFastestRefreshNs = 2'000'000;  // 500 Hz
      if (median_ns >= kFastestRefreshNs) refresh_hz_ = 1e9 / static_cast<double>(median_ns);
    }
  }
  info.refresh_hz = *refresh_hz_;
  return info;
}

int SdlConsole::ScaleShown() const {
  int width = 0, height = 0;
  if (on_surface_) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) return 1;
    width = surface->w;
    height = surface->h;
  } else if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) {
    return 1;
  }
  return Letterbox(width, height).w / kScreenWidth;
}

void SdlConsole::Pause(MonoTime duration) {
  const MonoTime until = MonotonicNow() + duration;
  Pump();
  PresentIfChanged();
  WaitUntil(until, /*until_key=*/false);  // keys that come meanwhile are queued
  if (repaint_) Present(/*content_changed=*/false);
}

bool SdlConsole::KeyPressed() {
  Pump();
  if (frame_.TakeChanged()) {
    TakeFrameSlot(/*until_key=*/false);
    Present(/*content_changed=*/true);
  } else if (keys_.empty()) {
    // Nothing to show and no key: a loop that only polls still must not spin.
    TakeFrameSlot(/*until_key=*/true);
  }
  if (repaint_) Present(/*content_changed=*/false);
  OfferQuitKey();
  return !keys_.empty();
}

KeyTiming SdlConsole::WaitForKey() {
  Pump();
  PresentIfChanged();
  const MonoTime shown_at = shown_at_;
  OfferQuitKey();
  while (keys_.empty()) {
    SDL_Event event;
    const bool got_event = SDL_WaitEventTimeout(&event, kWaitSliceMs) == 1;
    if (got_event) Handle(event, MonotonicNow());
    Pump();
    if (repaint_) Present(/*content_changed=*/false);
    OfferQuitKey();
  }
  return KeyTiming{shown_at, keys_.front().at};
}

std::uint8_t SdlConsole::ReadKey() {
  if (keys_.empty()) WaitForKey();
  const std::uint8_t byte = keys_.front().byte;
  keys_.pop_front();
  return byte;
}

void SdlConsole::Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) Handle(event, MonotonicNow());
}

void SdlConsole::WaitUntil(MonoTime until, bool until_key) {
  while (!(until_key && !keys_.empty())) {
    const MonoTime left = until - MonotonicNow();
    if (left <= MonoTime::zero()) return;
    // Round up: waking a little late is harmless, waking early would spin.
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left_ms)) == 1) Handle(event, MonotonicNow());
  }
}

void SdlConsole::Handle(const SDL_Event& event, MonoTime at) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      // Printable ASCII only; anything else has no DOS code here.
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) Queue(byte, at);
      }
      break;
    case SDL_KEYDOWN:
      if (const std::uint8_t code = ControlCode(event.key.keysym.sym)) {
        Queue(code, at);
      } else if (const std::uint8_t scan = ExtendedScanCode(event.key.keysym.sym)) {
        QueueExtended(scan, at);
      }
      break;
    case SDL_QUIT: quit_keys_left_ = kQuitKeys; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: repaint_ = true; break;
        default: break;
      }
      break;
    default: break;
  }
}

void SdlConsole::Queue(std::uint8_t byte, MonoTime at) {
  // A real key ends a close request: the person is still there and typing.
  quit_keys_left_ = 0;
  keys_.push_back(QueuedKey{byte, at});
}

void SdlConsole::QueueExtended(std::uint8_t scan_code, MonoTime at) {
  Queue(keys::kExtended, at);
  Queue(scan_code, at);
}

void SdlConsole::OfferQuitKey() {
  if (quit_keys_left_ == 0 || !keys_.empty()) return;
  --quit_keys_left_;
  keys_.push_back(QueuedKey{keys::kEsc, MonotonicNow()});
}

void SdlConsole::PresentIfChanged() {
  if (!frame_.TakeChanged()) {
    if (repaint_) Present(/*content_changed=*/false);
    return;
  }
  TakeFrameSlot(/*until_key=*/false);
  Present(/*content_changed=*/true);
}

void SdlConsole::TakeFrameSlot(bool until_key) {
  WaitUntil(next_frame_at_, until_key);
  const MonoTime now = MonotonicNow();
  if (now < next_frame_at_) return;  // a key came first; the slot is still free
  // A steady cadence: oversleeping a little is made up next frame; after a
  // longer pause the count starts afresh instead of rushing frames out.
  next_frame_at_ = now - next_frame_at_ < kFrameInterval ? next_frame_at_ + kFrameInterval : now + kFrameInterval;
}

void SdlConsole::Present(bool content_changed) {
  if (on_surface_) {
    PresentOnSurface();
  } else {
    PresentWithRenderer(content_changed);
  }
  if (content_changed) shown_at_ = MonotonicNow();
  repaint_ = false;
}

void SdlConsole::PresentWithRenderer(bool content_changed) {
  if (content_changed) Upload();
  SDL_Renderer* renderer = renderer_.get();
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
  const SDL_Rect target = Letterbox(output_width, output_height);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture_.get(), nullptr, &target);
  SDL_RenderPresent(renderer);
}

void SdlConsole::PresentOnSurface() {
  // A new surface after every change of the window's size.
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr) return;
  const SDL_Rect target = Letterbox(surface->w, surface->h);
  const int scale = target.w / kScreenWidth;
  if (surface->w < target.w || surface->h < target.h) return;  // smaller than 640x480
  // Only the rows that differ from the picture on screen are written and
  // sent; a repaint sends everything, black bars included.
  const bool everything = repaint_ || shown_.size() != kScreenPixels;
  int first = 0, last = kScreenHeight - 1;
  if (everything) {
    shown_.resize(kScreenPixels);
  } else {
    auto same_row = [this](int y) {
      return std::memcmp(frame_.Row(y), &shown_[static_cast<std::size_t>(y) * kScreenWidth], kScreenWidth) == 0;
    };
    while (first <= last && same_row(first)) ++first;
    while (last >= first && same_row(last)) --last;
    if (first > last) return;
  }
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = SDL_MapRGB(surface->format, kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  scaled_row_.resize(static_cast<std::size_t>(target.w));
  for (int y = first; y <= last; ++y) {
    const std::uint8_t* source = frame_.Row(y);
    std::memcpy(&shown_[static_cast<std::size_t>(y) * kScreenWidth], source, kScreenWidth);
    for (int x = 0; x < kScreenWidth; ++x) {
      std::fill_n(&scaled_row_[static_cast<std::size_t>(x) * scale], scale, colours[source[x] & 0x0F]);
    }
    for (int copy = 0; copy < scale; ++copy) {
      auto* row = static_cast<std::uint8_t*>(surface->pixels) +
                  static_cast<std::ptrdiff_t>(target.y + y * scale + copy) * surface->pitch;
      std::memcpy(row + target.x * 4, scaled_row_.data(), scaled_row_.size() * 4);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (everything) {
    SDL_UpdateWindowSurface(window_.get());
  } else {
    const SDL_Rect band{target.x, target.y + first * scale, target.w, (last - first + 1) * scale};
    SDL_UpdateWindowSurfaceRects(window_.get(), &band, 1);
  }
}

void SdlConsole::Upload() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* source = frame_.Row(y);
    auto* target = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < kScreenWidth; ++x) target[x] = kArgbPalette[source[x] & 0x0F];
  }
  SDL_UnlockTexture(texture_.get());
}

}  // namespace kaze
