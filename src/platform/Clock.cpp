#include "platform/Clock.h"

#include <time.h>

#include <ctime>

namespace kaze {

MonoTime MonotonicNow() {
  // CLOCK_MONOTONIC itself, not whatever the library's steady clock is, so that
  // the logged onset_ns and key_ns compare with other processes' readings.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TimeOfDay CurrentTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t whole_seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  // to_time_t may round; take the fraction from the same whole second it chose.
  auto fraction = now - system_clock::from_time_t(whole_seconds);
  if (fraction < system_clock::duration::zero()) fraction = system_clock::duration::zero();
  const auto hundredths = duration_cast<milliseconds>(fraction).count() / 10;
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(hundredths > 99 ? 99 : hundredths)};
}

namespace {
constexpr std::int64_t kNanosecondsPerHundredth = 10'000'000;
}  // namespace

std::int64_t RoundedHundredthsBetween(MonoTime from, MonoTime to) {
  if (to <= from) return 0;
  return ((to - from).count() + kNanosecondsPerHundredth / 2) / kNanosecondsPerHundredth;
}

}  // namespace kaze
