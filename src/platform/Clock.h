#pragma once
// Time: a monotonic clock for answer times (never wraps) and the time of day
// for seeding random numbers.
#include <chrono>
#include <cstdint>

namespace kaze {

// Monotonic time in nanoseconds: the readings of CLOCK_MONOTONIC, so that
// another process (a benchmark, a recording device's driver) can put its own
// events on the same time line as the answers.
using MonoTime = std::chrono::nanoseconds;

MonoTime MonotonicNow();

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
TimeOfDay CurrentTimeOfDay();

// Hundredths of a second from `from` to `to`, to the nearest, a half (5 ms
// exactly) rounded up; 0 if `to` is earlier. Computed on whole nanoseconds, so
// the answer time stored is exactly the logged interval rounded by this rule.
std::int64_t RoundedHundredthsBetween(MonoTime from, MonoTime to);

}  // namespace kaze
