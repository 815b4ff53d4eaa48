/*
 * Checks two clock functions: one counts the hundredths of a second between two instants, the
 * other reads the time of day. The first is run over a table of fixed instants, so its results are
 * exact; the second reads the real clock, so only the range of each field can be checked.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace kaze {
namespace {

using namespace std::chrono_literals;

struct HundredthsCase {
  MonoTime from, to;
  std::int64_t hundredths;
};

class HundredthsBetweenTest : public ::testing::TestWithParam<HundredthsCase> {};

TEST_P(HundredthsBetweenTest, TruncatesAndNeverGoesNegative) {
  EXPECT_EQ(HundredthsBetween(GetParam().from, GetParam().to), GetParam().hundredths);
}

// From 5 s to 6.52 s is 1.52 s, hence 152; 1,529,999,999 ns is one nanosecond short of 1.53 s and
// still gives 152. The last two rows end before they start and expect 0.
INSTANTIATE_TEST_SUITE_P(Table, HundredthsBetweenTest,
                         ::testing::Values(HundredthsCase{0ns, 0ns, 0},
                                           HundredthsCase{0ns, 9'999'999ns, 0},
                                           HundredthsCase{0ns, 10ms, 1},
                                           HundredthsCase{5s, 6520ms, 152},
                                           HundredthsCase{0ns, 1'529'999'999ns, 152},
                                           // No wrap at 655.36 s, nor at a day.
                                           HundredthsCase{0ns, 655360ms, 65536},
                                           HundredthsCase{0ns, 86400s + 10ms, 8640001},
                                           HundredthsCase{2s, 1s, 0}, HundredthsCase{1ns, 0ns, 0}));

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
