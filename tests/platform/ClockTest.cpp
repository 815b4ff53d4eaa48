#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace kaze {
namespace {

using namespace std::chrono_literals;

// A stored answer time is the interval from onset to key in hundredths of a
// second, to the nearest, a half (exactly 5 ms) rounded up, and never below 0.
struct RoundingCase {
  MonoTime from, to;
  std::int64_t hundredths;
};

class RoundedHundredthsTest : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundedHundredthsTest, NearestHundredthHalvesUpNeverNegative) {
  EXPECT_EQ(RoundedHundredthsBetween(GetParam().from, GetParam().to), GetParam().hundredths);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundedHundredthsTest,
    ::testing::Values(RoundingCase{0ns, 0ns, 0}, RoundingCase{3s, 3s, 0},
                      // Either side of a half, and the half itself, which goes up from even and odd alike.
                      RoundingCase{0ns, 4'999'999ns, 0}, RoundingCase{0ns, 5ms, 1}, RoundingCase{0ns, 10ms, 1},
                      RoundingCase{0ns, 14'999'999ns, 1}, RoundingCase{0ns, 15ms, 2}, RoundingCase{0ns, 25ms, 3},
                      RoundingCase{5s, 6520ms, 152}, RoundingCase{5s, 6'524'999'999ns, 152},
                      RoundingCase{5s, 6525ms, 153},
                      // The interval is rounded, not its ends: 6 ms to 11 ms is a half.
                      RoundingCase{6ms, 11ms, 1},
                      // Readings before the clock's zero.
                      RoundingCase{-20ms, -5ms, 2}, RoundingCase{-1ms, 4ms, 1},
                      // No wrap at 655.36 s, nor at a day.
                      RoundingCase{0ns, 655355ms, 65536}, RoundingCase{0ns, 86400s + 4'999'999ns, 8640000},
                      RoundingCase{0ns, 86400s + 5ms, 8640001},
                      // A key read before the onset: 0, not a negative or rounded-down time.
                      RoundingCase{1ns, 0ns, 0}, RoundingCase{15ms, 0ns, 0}, RoundingCase{2s, 1s, 0},
                      RoundingCase{0ns, -6ms, 0}));

TEST(Clock, TimeOfDayFieldsAreInRange) {
  const TimeOfDay now = CurrentTimeOfDay();
  EXPECT_GE(now.hours, 0);
  EXPECT_LE(now.hours, 23);
  EXPECT_GE(now.minutes, 0);
  EXPECT_LE(now.minutes, 59);
  EXPECT_GE(now.seconds, 0);
  EXPECT_LE(now.seconds, 60);  // a leap second
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

}  // namespace
}  // namespace kaze
