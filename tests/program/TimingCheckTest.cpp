// The timing check's figures from a run's records: the key stamp error
// against the times the keys were sent, the rounding of the stored times,
// the time from an answer to the next slide, the refresh, and the verdict.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program/TimingCheck.h"
#include "protocol/AnswerLog.h"

namespace kaze {
namespace {

using std::chrono::nanoseconds;

// Checks the timing figures on hand-made runs whose right results can be worked out on paper. Row
// builds one answer log record that fills just the columns the figures need, found by name, and
// ThreeSlides joins three of them with frame times, send times and sync durations into a
// TimingRun. Each test hands such a run, as built or altered in a few places, to
// ComputeTimingFigures, then passes the figures on to MissedGoals or FormatTimingReport. The times
// are constants, so the expected numbers are exact.
CsvRecord Row(std::int64_t onset_ns, std::int64_t key_ns, std::string stored) {
  CsvRecord row;
  row.fields.assign(kAnswerLogColumnCount, "");
  row.fields[AnswerLogColumn("onset_ns")] = std::to_string(onset_ns);
  row.fields[AnswerLogColumn("key_ns")] = std::to_string(key_ns);
  row.fields[AnswerLogColumn("stored_time")] = std::move(stored);
  row.ended = true;
  return row;
}

// Times stay whole nanoseconds, so 5 * kMs lies exactly on the rounding half of 0.005 s and
// 4999999 lies one nanosecond below it.
constexpr std::int64_t kMs = 1'000'000;

// Three slides: keys stamped 0.4, 1.5 and 0.2 ms after they were sent; the
// next slides on screen 3 and `third_after_ms` (20) ms after the answers;
// frames 16, 17, 18 ms apart.
TimingRun ThreeSlides(std::int64_t third_after_ms = 20) {
  TimingRun run;
  run.presentation_path = "window surface (no hardware renderer)";
  run.stated_hz = 60;
  // Four frame times make three intervals; the frame at zero only opens the first one.
  run.frames = {nanoseconds(0), nanoseconds(16 * kMs), nanoseconds(33 * kMs), nanoseconds(51 * kMs)};
  // Every later onset hangs on the key before it, which sets the gap to the next slide directly.
  // Here the key comes at 2234.4 ms, 1.2344 s after the onset, hence the stored 1.23.
  const std::int64_t onset1 = 1000 * kMs, key1 = onset1 + 1234 * kMs + kMs * 4 / 10;
  const std::int64_t onset2 = key1 + 3 * kMs, key2 = onset2 + 5 * kMs;               // 0.005 s: a half, rounded up
  const std::int64_t onset3 = key2 + third_after_ms * kMs, key3 = onset3 + 4999999;  // just below the half
  run.rows = {Row(onset1, key1, "1.23"), Row(onset2, key2, "0.01"), Row(onset3, key3, "0.00")};
  run.sent = {nanoseconds(key1 - 4 * kMs / 10), nanoseconds(key2 - 15 * kMs / 10), nanoseconds(key3 - 2 * kMs / 10)};
  // Unsorted, the middle element is 3 ms; the expected median of 2 ms comes out only when the
  // durations are put in order.
  run.log_syncs = {nanoseconds(kMs), nanoseconds(3 * kMs), nanoseconds(2 * kMs)};
  return run;
}

TEST(TimingFigures, FromTheRowsAndTheTimesSent) {
  const auto f = ComputeTimingFigures(ThreeSlides());
  ASSERT_TRUE(f.has_value()) << f.error().Message();
  EXPECT_EQ(f->frames, 3u);
  EXPECT_DOUBLE_EQ(f->frame_mean_ms, 17.0);
  EXPECT_NEAR(f->refresh_hz, 1000.0 / 17.0, 1e-9);
  EXPECT_NEAR(f->frame_sd_ms, 0.8164965809, 1e-9);  // population sd of 16, 17, 18
  EXPECT_DOUBLE_EQ(f->frame_min_ms, 16.0);
  EXPECT_DOUBLE_EQ(f->frame_max_ms, 18.0);
  EXPECT_EQ(f->answers, 3u);
  // In order the errors are 0.2, 0.4 and 1.5 ms. With so few values the p99 is the largest one.
  EXPECT_DOUBLE_EQ(f->key_error_median_ms, 0.4);
  EXPECT_DOUBLE_EQ(f->key_error_p99_ms, 1.5);
  EXPECT_DOUBLE_EQ(f->key_error_max_ms, 1.5);
  EXPECT_EQ(f->stamped_before_sent, 0u);
  EXPECT_EQ(f->rounding_mismatches, 0u);
  // Three answers give two gaps, 3 and 20 ms. The median of an even count is the lower middle
  // value, not the mean of 11.5.
  EXPECT_DOUBLE_EQ(f->next_slide_median_ms, 3.0);
  EXPECT_DOUBLE_EQ(f->next_slide_p99_ms, 20.0);
  EXPECT_DOUBLE_EQ(f->sync_median_ms, 2.0);
  EXPECT_DOUBLE_EQ(f->sync_max_ms, 3.0);
  // Key errors of 0.4 and 1.5 ms keep within their goals of 1 and 2 ms, so the 20 ms gap is the
  // one miss.
  EXPECT_EQ(MissedGoals(*f), (std::vector<std::string>{"answer to next slide p99 20.0 ms > 16.7 ms"}));
}

TEST(TimingFigures, WrongRoundingEarlyStampsAndMissingRowsAreCaught) {
  TimingRun run = ThreeSlides();
  run.rows[1].fields[AnswerLogColumn("stored_time")] = "0.00";  // 5 ms exactly rounds up to 0.01
  run.rows[2].fields[AnswerLogColumn("stored_time")] = "0.01";  // 4.999999 ms rounds down
  // The send time moves from 0.4 ms before the stamp to 0.6 ms after it.
  run.sent[0] = nanoseconds(run.sent[0].count() + kMs);         // stamped 0.6 ms before it was sent
  const auto f = ComputeTimingFigures(run);
  ASSERT_TRUE(f.has_value()) << f.error().Message();
  EXPECT_EQ(f->rounding_mismatches, 2u);
  EXPECT_EQ(f->stamped_before_sent, 1u);
  // By size the errors are 0.2, 0.6 and 1.5 ms; with their signs kept the median would be 0.2.
  EXPECT_DOUBLE_EQ(f->key_error_median_ms, 0.6);  // the error's size counts
  const auto missed = MissedGoals(*f);
  EXPECT_EQ(missed,
            (std::vector<std::string>{"1 keys stamped before they were sent", "2 stored times not rounded right",
                                      "answer to next slide p99 20.0 ms > 16.7 ms"}));

  // Rows and sent keys are paired by position, so unequal counts end in an error instead of
  // figures.
  run.sent.pop_back();
  const auto short_of_keys = ComputeTimingFigures(run);
  ASSERT_FALSE(short_of_keys.has_value());
  EXPECT_EQ(short_of_keys.error().Message(), "the answer log holds 3 rows for 2 keys sent");
  run = ThreeSlides();
  // A number with anything after its digits is refused, not read as 12.
  run.rows[0].fields[AnswerLogColumn("key_ns")] = "12x";
  EXPECT_FALSE(ComputeTimingFigures(run).has_value());
}

TEST(TimingFigures, TheReportHasEveryFieldAndTheVerdictFollowsTheGoals) {
  // A third gap of 4 ms instead of 20 brings the p99 under 16.7 ms, so no goal is missed.
  const auto f = ComputeTimingFigures(ThreeSlides(4));
  ASSERT_TRUE(f.has_value()) << f.error().Message();
  EXPECT_TRUE(MissedGoals(*f).empty());
  EXPECT_EQ(
      FormatTimingReport(*f, "2024-05-01T14:03:07+02:00", ":5"),
      "LumiveraKAZE timing check\n"
      "started: 2024-05-01T14:03:07+02:00\n"
      "display: :5\n"
      "refresh: 58.8 Hz measured (frame interval mean 17.0 ms, sd 0.82 ms, min 16.0 ms, max 18.0 ms, 3 intervals); "
      "the display mode states 60 Hz\n"
      "presentation: window surface (no hardware renderer)\n"
      "answers: 3 slides answered by keys of the X test extension, 100-400 ms after the previous answer's row\n"
      "key stamp error: median 0.40 ms, p99 1.50 ms, max 1.50 ms; 0 stamped before they were sent "
      "(goal: median <= 1.00 ms, p99 <= 2.00 ms)\n"
      "rounding check: 0 of 3 stored times differ from (key_ns - onset_ns) rounded half up to 0.01 s (goal: 0)\n"
      "answer to next slide: median 3.00 ms, p99 4.00 ms, max 4.00 ms, with the log's sync to disk "
      "(goal: p99 <= 16.7 ms)\n"
      "log sync: median 2.00 ms, max 3.00 ms per row appended and synced, in the scratch folder beside the "
      "current directory\n"
      "verdict: every goal met\n");
  // The verdict is worked out from the figures alone: changing two of them in a copy turns it, and
  // the misses are joined by semicolons.
  TimingFigures slow = *f;
  slow.key_error_median_ms = 1.2;
  slow.key_error_p99_ms = 2.5;
  const std::string report = FormatTimingReport(slow, "t", ":5");
  EXPECT_NE(report.find("\nverdict: GOAL MISSED: key stamp error median 1.20 ms > 1.00 ms; key stamp error p99 2.50 ms "
                        "> 2.00 ms\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace kaze
