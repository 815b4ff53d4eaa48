#pragma once
// The screen: 640x480 pixels, one byte each holding a colour index 0-15 of the
// standard 16-colour VGA palette. Everything draws into it; consoles present it.
#include <array>
#include <cstdint>

namespace kaze {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard VGA 16-colour palette, index = colour number.
constexpr std::array<Rgb, 16> kVgaPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

class Framebuffer {
 public:
  Framebuffer() { pixels_.fill(0); }
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  // Callers keep x, y inside the screen; out-of-range writes are ignored, reads give 0.
  std::uint8_t At(int x, int y) const { return Inside(x, y) ? pixels_[Index(x, y)] : 0; }
  void Set(int x, int y, std::uint8_t colour) {
    if (!Inside(x, y)) return;
    pixels_[Index(x, y)] = colour & 0x0F;
    changed_ = true;
  }
  static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }
  const std::uint8_t* Row(int y) const { return &pixels_[Index(0, y)]; }
  std::uint8_t* MutableRow(int y) {
    changed_ = true;
    return &pixels_[Index(0, y)];
  }

  // True once after anything was drawn since the last call: consoles present only then.
  bool TakeChanged() {
    bool was = changed_;
    changed_ = false;
    return was;
  }

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels_{};
  bool changed_ = true;
};

}  // namespace kaze
