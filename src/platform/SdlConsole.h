#pragma once
// The console on a real display, through SDL2 (the only code that uses SDL).
// It offers:
//   - a window titled "LumiveraKAZE" showing the 640x480 framebuffer scaled by a
//     whole factor, nearest-neighbour; or desktop fullscreen, letterboxed
//     (the window opened over the whole display, as no window manager may
//     be there to make it so);
//   - presentation only when the framebuffer changed, at most about 60 times a
//     second (our own clock as well as vsync, which a virtual display may lack);
//   - a hardware renderer when there is one; without one (a virtual machine,
//     Xvfb, where SDL would fall back to OpenGL drawn by the CPU) the scaled
//     picture is written straight into the window's own surface, which costs
//     a fraction of that;
//   - keys as DOS codes: characters with shift applied, Enter 13, Esc 27,
//     Backspace 8, Tab 9, F1-F10 = 0,59-68, Up 0,72, Down 0,80, Left 0,75,
//     Right 0,77, Home 0,71, End 0,79, PgUp 0,73, PgDn 0,81, Ins 0,82, Del 0,83;
//   - key times from the monotonic clock at the moment the key event is taken
//     from SDL (SDL's own stamps are whole milliseconds of the last pump);
//   - waits that sleep in SDL until an event comes, never spinning;
//   - closing the window: the next keys the program asks for are Esc, so that
//     every menu unwinds and the program ends as if the user had escaped out.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Expected.h"
#include "platform/Framebuffer.h"
#include "platform/Settings.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace kaze {

class SdlConsole final : public Console {
 public:
  // Starts SDL video and opens the window; no_display when that is impossible
  // or the display is smaller than 640x480.
  static Expected<std::unique_ptr<SdlConsole>, ConsoleUnavailable> Open(const Settings& settings, Framebuffer& frame);
  ~SdlConsole() override;
  SdlConsole(const SdlConsole&) = delete;
  SdlConsole& operator=(const SdlConsole&) = delete;

  bool KeyPressed() override;
  KeyTiming WaitForKey() override;
  std::uint8_t ReadKey() override;
  MonoTime Now() override;
  void Pause(MonoTime duration) override;
  // The refresh rate is measured at the first call (a dozen presents of the
  // picture on screen, about 0.2 s) and kept.
  PresentationInfo Presentation() override;

  // How the picture reaches the display, for the timing check: "gpu (NAME
  // renderer, vsync)", "window surface (no hardware renderer)", or the
  // renderer SDL fell back to.
  std::string PresentationPath() const;
  // The refresh rate the window's display mode states; 0 when unknown.
  int StatedRefreshHz() const;
  // The whole scale the picture is shown at in the window's present size (Letterbox).
  int ScaleShown() const;

 private:
  struct SdlSession {  // SDL_Init's counterpart; destroyed last
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession();
  };
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const;
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* texture) const;
  };
  struct QueuedKey {
    std::uint8_t byte;
    MonoTime at;
  };

  explicit SdlConsole(Framebuffer& frame);

  // Takes every event SDL has queued.
  void Pump();
  // Sleeps in SDL, handling events as they come, until `until`; returns early
  // at the first key when `until_key`.
  void WaitUntil(MonoTime until, bool until_key);
  void Handle(const SDL_Event& event, MonoTime at);
  void Queue(std::uint8_t byte, MonoTime at);
  void QueueExtended(std::uint8_t scan_code, MonoTime at);
  // Hands out one Esc of a window-close request when no real key is waiting.
  void OfferQuitKey();

  // Shows a changed framebuffer, in the next frame slot.
  void PresentIfChanged();
  // Waits for the next of the slots about 1/60 s apart that pace presents and
  // idle polls (or, with `until_key`, for an earlier key).
  void TakeFrameSlot(bool until_key);
  void Present(bool content_changed);
  void PresentWithRenderer(bool content_changed);
  void Upload();
  // The window-surface way: the picture scaled into the window's own pixels.
  void PresentOnSurface();

  Framebuffer& frame_;
  SdlSession session_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  // Without a renderer the picture goes to the window surface (owned by SDL).
  bool on_surface_ = false;
  bool hardware_ = false;                  // the renderer is drawn by the graphics card
  std::optional<double> refresh_hz_;       // measured once
  std::vector<std::uint8_t> shown_;        // the colour indices on the surface
  std::vector<std::uint32_t> scaled_row_;  // one scaled row in the surface's format

  std::deque<QueuedKey> keys_;
  int quit_keys_left_ = 0;
  bool repaint_ = false;      // the window was exposed or resized
  MonoTime next_frame_at_{};  // the next frame slot
  MonoTime shown_at_{};       // when the current picture was put on screen
};

}  // namespace kaze
