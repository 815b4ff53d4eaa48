#pragma once
// The timing self-test of a lab machine, `kaze --timing-check`: in the real
// window, slides shown by the slide show itself and answered with key events
// of the X test extension sent at known monotonic times, in a private scratch
// folder beside the current directory (so the answer log is synced on the
// lab's own disk, never into its answers.csv). The figures go to
// timing-check.txt in the current directory and to stdout.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Csv.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/Settings.h"

namespace kaze {

constexpr std::string_view kTimingReportFile = "timing-check.txt";

// Removes the scratch folders that timing checks killed halfway left in the
// current directory (those of processes of this machine that no longer run).
void RemoveStaleTimingScratch();

// What a run recorded.
struct TimingRun {
  std::vector<MonoTime> frames;  // when each changed frame's poll returned
  std::string presentation_path;
  int stated_hz = 0;
  PresentationInfo presentation;    // as sessions.csv names it
  std::vector<MonoTime> sent;       // when each slide's answer key was sent, in slide order
  std::vector<CsvRecord> rows;      // the scratch answer log's rows
  std::vector<MonoTime> log_syncs;  // how long each append of a row and its sync took
};

struct TimingFigures {
  std::size_t frames = 0;
  double refresh_hz = 0, frame_mean_ms = 0, frame_sd_ms = 0, frame_min_ms = 0, frame_max_ms = 0;
  std::string presentation_path;
  int stated_hz = 0;
  std::size_t answers = 0;
  double key_error_median_ms = 0, key_error_p99_ms = 0, key_error_max_ms = 0;
  std::size_t stamped_before_sent = 0;
  std::size_t rounding_mismatches = 0;
  double next_slide_median_ms = 0, next_slide_p99_ms = 0, next_slide_max_ms = 0;
  double sync_median_ms = 0, sync_max_ms = 0;
};

// The figures of a run; an error when the log does not hold one row per key sent.
Expected<TimingFigures, Error> ComputeTimingFigures(const TimingRun& run);

// The goals the README states for answer times in the real window.
struct TimingGoals {
  double key_error_median_ms = 1.0;
  double key_error_p99_ms = 2.0;
  double next_slide_p99_ms = 16.7;  // one refresh at 60 Hz
};
// The goals missed, each as a short text; none when every goal is met.
std::vector<std::string> MissedGoals(const TimingFigures& figures, const TimingGoals& goals = {});

// The report's text: one "name: figures" line each, the verdict last.
std::string FormatTimingReport(const TimingFigures& figures, std::string_view started, std::string_view display);

// `kaze` with arguments: "--timing-check" (with "--short", about 3 s instead
// of about 20 s). Exits kDone when every goal is met, kTimingGoalMissed when
// one is missed or the run fails, kTimingCannotRun without a display or the X
// test extension, or for other arguments (platform/ExitCodes.h).
int RunWithArguments(const std::vector<std::string_view>& arguments, const EnvironmentLookup& environment);

}  // namespace kaze
