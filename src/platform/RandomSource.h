#pragma once
// The program's one source of random numbers (the turntable's steps, the random
// slide base). Seeded once from the console's clock, so a headless run, whose
// clock is virtual, draws the same numbers every time.
#include <cstdint>
#include <random>

namespace kaze {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}

  // A whole number from 0 to n - 1 (0 when n < 1).
  int Random(int n) {
    if (n < 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
  }

  // 64 random bits, every value equally likely.
  std::uint64_t Bits() { return engine_(); }

  void Seed(std::uint64_t seed) { engine_.seed(seed); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace kaze
