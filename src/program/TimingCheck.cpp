/*
 * Measures how closely the slide show stamps keys and how soon the next slide follows, by running
 * a real show on typed test keys. RunTimingCheck prepares material in a scratch folder, runs the
 * show on its own thread while an Answerer types on a second and a watchdog waits on a third, and
 * gathers everything in a TimingRun. ComputeTimingFigures reduces that to figures, MissedGoals
 * judges them and FormatTimingReport words them. The scratch folder is the working directory only
 * while measuring; the report and the session row are written after the return to the starting
 * directory.
 */
#include "program/TimingCheck.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "experiment/SlideShow.h"
#include "platform/Append.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/Machine.h"
#include "platform/NumberFormat.h"
#include "platform/PictureBlock.h"
#include "platform/PrivateDirectory.h"
#include "platform/ReadFile.h"
#include "platform/SdlConsole.h"
#include "program/AnswerLogWatch.h"
#include "program/NewStudy.h"
#include "program/XTestKeys.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"
#include "shell/StatusPanel.h"
#include "shell/Workstation.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace kaze {

namespace {

using std::chrono::milliseconds;

// WriteMaterial saves the slide base under this name and RunTimingCheck loads it again by the same
// one.
constexpr std::string_view kBaseName = "TIMING";
constexpr std::string_view kSubject = "check";
// WriteMaterial numbers its images 1 to this count and wraps the slides' image numbers around it.
constexpr int kImages = 80;

double Ms(double ns) { return ns / 1e6; }

// Nearest rank; the values need not be sorted.
double Percentile(std::vector<std::int64_t> values, double p) {
  // Without values the result is 0, as for the next-slide times of a run with a single answer.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1. For 70 values p50 gives rank 35, and p99 gives 69.3, rounded up to 70,
  // the largest value; with so few values p99 and the maximum are the same.
  auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  // Keeps p = 0, whose rank would be 0, from indexing before the first value.
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return static_cast<double>(values[rank - 1]);
}

// The whole text must be a number: an empty field, a trailing blank or an overflow gives none
// instead of a partial value.
std::optional<std::int64_t> Integer(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1.23" as 123, read digit by digit as the file has it.
std::optional<std::int64_t> Hundredths(const std::string& text) {
  const auto point = text.find('.');
  // Exactly two digits must follow the point: "1.23" has its point at 1 and a size of 4, while
  // "1.5" and "1.234" are refused. Staying in integers lets the comparison with the recomputed
  // time be exact.
  if (point == std::string::npos || text.size() != point + 3) return std::nullopt;
  const auto whole = Integer(text.substr(0, point)), part = Integer(text.substr(point + 1));
  if (!whole || !part) return std::nullopt;
  return *whole * 100 + *part;
}

std::string Figure(double ms) { return FormatFixed(ms, 0, ms < 10 ? 2 : 1) + " ms"; }

}  // namespace

// Pairs row i of the log with key i sent, so both lists must be in the order of the slides. Times
// stay in whole nanoseconds until Ms turns the finished statistics into milliseconds.
Expected<TimingFigures, Error> ComputeTimingFigures(const TimingRun& run) {
  TimingFigures f;
  f.presentation_path = run.presentation_path;
  f.stated_hz = run.stated_hz;
  std::vector<std::int64_t> intervals;
  // Each interval lies between two neighbouring frames, so 120 frames give 119 intervals, and
  // fewer than two frames leave the frame figures at their defaults.
  for (std::size_t i = 1; i < run.frames.size(); ++i) intervals.push_back((run.frames[i] - run.frames[i - 1]).count());
  f.frames = intervals.size();
  if (!intervals.empty()) {
    double sum = 0;
    for (const auto v : intervals) sum += static_cast<double>(v);
    const double mean = sum / static_cast<double>(intervals.size());
    double squares = 0;
    for (const auto v : intervals) squares += (static_cast<double>(v) - mean) * (static_cast<double>(v) - mean);
    f.frame_mean_ms = Ms(mean);
    // The squares are divided by the number of intervals, not by one less: this is the spread of
    // these intervals themselves, not an estimate for a larger set.
    f.frame_sd_ms = Ms(std::sqrt(squares / static_cast<double>(intervals.size())));
    f.frame_min_ms = Ms(static_cast<double>(*std::min_element(intervals.begin(), intervals.end())));
    f.frame_max_ms = Ms(static_cast<double>(*std::max_element(intervals.begin(), intervals.end())));
    // A mean of 20,000,000 ns gives 50 Hz. The test keeps a mean of 0 from being divided by.
    f.refresh_hz = mean > 0 ? 1e9 / mean : 0;
  }

  // With one row or key too many, every later pair would compare different slides, so a difference
  // in number is an error and not a figure. An empty log is refused too.
  if (run.rows.size() != run.sent.size() || run.rows.empty()) {
    return Unexpected(Error{{},
                            0,
                            "the answer log holds " + FormatInteger(static_cast<std::int64_t>(run.rows.size())) +
                                " rows for " + FormatInteger(static_cast<std::int64_t>(run.sent.size())) +
                                " keys sent"});
  }
  f.answers = run.rows.size();
  std::vector<std::int64_t> errors, next_slide;
  std::int64_t previous_key = 0;
  for (std::size_t i = 0; i < run.rows.size(); ++i) {
    const auto& row = run.rows[i].fields;
    // One test serves all three columns read below, which holds as long as key_ns is the rightmost
    // of them.
    if (row.size() <= AnswerLogColumn("key_ns")) return Unexpected(Error{{}, 0, "a short row in the answer log"});
    const auto onset = Integer(row[AnswerLogColumn("onset_ns")]);
    const auto key = Integer(row[AnswerLogColumn("key_ns")]);
    const auto stored = Hundredths(row[AnswerLogColumn("stored_time")]);
    if (!onset || !key || !stored) return Unexpected(Error{{}, 0, "a row of the answer log without its times"});
    // Positive when the stamp is later than the sending. A key sent at 5,000,000 ns and stamped at
    // 5,300,000 ns is off by 0.3 ms.
    const std::int64_t error = *key - run.sent[i].count();
    // The size of the error goes into the percentiles without its sign, so early and late stamps
    // cannot cancel out; the early ones are counted separately below.
    errors.push_back(std::abs(error));
    if (error < 0) ++f.stamped_before_sent;
    // The time stored by the show is worked out again from the row's own two stamps; both sides
    // are whole hundredths, so any difference counts.
    if (*stored != RoundedHundredthsBetween(MonoTime(*onset), MonoTime(*key))) ++f.rounding_mismatches;
    // From the previous answer's key to this slide's onset. The first slide has no answer before
    // it, so 70 rows give 69 values.
    if (i > 0) next_slide.push_back(*onset - previous_key);
    previous_key = *key;
  }
  f.key_error_median_ms = Ms(Percentile(errors, 50));
  f.key_error_p99_ms = Ms(Percentile(errors, 99));
  f.key_error_max_ms = Ms(Percentile(errors, 100));
  f.next_slide_median_ms = Ms(Percentile(next_slide, 50));
  f.next_slide_p99_ms = Ms(Percentile(next_slide, 99));
  f.next_slide_max_ms = Ms(Percentile(next_slide, 100));
  std::vector<std::int64_t> syncs;
  for (const MonoTime s : run.log_syncs) syncs.push_back(s.count());
  f.sync_median_ms = Ms(Percentile(syncs, 50));
  f.sync_max_ms = Ms(Percentile(syncs, 100));
  return f;
}

// Returns one phrase for each goal missed, and an empty list when all are met. A figure equal to
// its goal meets it; early stamps and rounding differences are allowed none at all. Maxima, frame
// intervals and sync times are reported but not judged.
std::vector<std::string> MissedGoals(const TimingFigures& f, const TimingGoals& goals) {
  std::vector<std::string> missed;
  if (f.key_error_median_ms > goals.key_error_median_ms)
    missed.push_back("key stamp error median " + Figure(f.key_error_median_ms) + " > " +
                     Figure(goals.key_error_median_ms));
  if (f.key_error_p99_ms > goals.key_error_p99_ms)
    missed.push_back("key stamp error p99 " + Figure(f.key_error_p99_ms) + " > " + Figure(goals.key_error_p99_ms));
  if (f.stamped_before_sent > 0)
    missed.push_back(FormatInteger(static_cast<std::int64_t>(f.stamped_before_sent)) +
                     " keys stamped before they were sent");
  if (f.rounding_mismatches > 0)
    missed.push_back(FormatInteger(static_cast<std::int64_t>(f.rounding_mismatches)) +
                     " stored times not rounded right");
  if (f.next_slide_p99_ms > goals.next_slide_p99_ms)
    missed.push_back("answer to next slide p99 " + Figure(f.next_slide_p99_ms) + " > " +
                     Figure(goals.next_slide_p99_ms));
  return missed;
}

std::string FormatTimingReport(const TimingFigures& f, std::string_view started, std::string_view display) {
  // Default values: the goals printed in the lines below are the same ones the verdict is reached
  // with.
  const TimingGoals goals;
  std::string text = "LumiveraKAZE timing check\n";
  text += "started: " + std::string(started) + "\n";
  text += "display: " + std::string(display) + "\n";
  text += "refresh: " + FormatFixed(f.refresh_hz, 0, 1) + " Hz measured (frame interval mean " +
          Figure(f.frame_mean_ms) + ", sd " + Figure(f.frame_sd_ms) + ", min " + Figure(f.frame_min_ms) + ", max " +
          Figure(f.frame_max_ms) + ", " + FormatInteger(static_cast<std::int64_t>(f.frames)) +
          " intervals); the display mode states " +
          (f.stated_hz > 0 ? FormatInteger(f.stated_hz) + " Hz" : std::string("no rate")) + "\n";
  text += "presentation: " + f.presentation_path + "\n";
  // The 100-400 ms is fixed text that repeats the range of delay_ms in Answerer; change both
  // together.
  text += "answers: " + FormatInteger(static_cast<std::int64_t>(f.answers)) +
          " slides answered by keys of the X test extension, 100-400 ms after the previous answer's row\n";
  text += "key stamp error: median " + Figure(f.key_error_median_ms) + ", p99 " + Figure(f.key_error_p99_ms) +
          ", max " + Figure(f.key_error_max_ms) + "; " +
          FormatInteger(static_cast<std::int64_t>(f.stamped_before_sent)) +
          " stamped before they were sent (goal: median <= " + Figure(goals.key_error_median_ms) +
          ", p99 <= " + Figure(goals.key_error_p99_ms) + ")\n";
  text += "rounding check: " + FormatInteger(static_cast<std::int64_t>(f.rounding_mismatches)) + " of " +
          FormatInteger(static_cast<std::int64_t>(f.answers)) +
          " stored times differ from (key_ns - onset_ns) rounded half up to 0.01 s (goal: 0)\n";
  text += "answer to next slide: median " + Figure(f.next_slide_median_ms) + ", p99 " + Figure(f.next_slide_p99_ms) +
          ", max " + Figure(f.next_slide_max_ms) +
          ", with the log's sync to disk (goal: p99 <= " + Figure(goals.next_slide_p99_ms) + ")\n";
  text += "log sync: median " + Figure(f.sync_median_ms) + ", max " + Figure(f.sync_max_ms) +
          " per row appended and synced, in the scratch folder beside the current directory\n";
  const auto missed = MissedGoals(f, goals);
  if (missed.empty()) {
    text += "verdict: every goal met\n";
  } else {
    text += "verdict: GOAL MISSED:";
    // The first phrase follows the colon after a space, the others after a semicolon.
    for (std::size_t i = 0; i < missed.size(); ++i) text += (i ? "; " : " ") + missed[i];
    text += "\n";
  }
  return text;
}

namespace {

// The working directory for as long as the value lives.
class WorkingIn {
 public:
  // The old directory is stored before the change, and a failing change throws, so no object
  // exists that would have to undo it. The working directory belongs to the whole process: other
  // threads see the change too.
  explicit WorkingIn(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~WorkingIn() {
    std::error_code ignored;
    // The error_code form is used because a destructor must not throw; a failure to go back is
    // dropped.
    std::filesystem::current_path(previous_, ignored);
  }
  // A copy would switch the directory back a second time, at the end of its own life.
  WorkingIn(const WorkingIn&) = delete;
  WorkingIn& operator=(const WorkingIn&) = delete;

 private:
  std::filesystem::path previous_;
};

// Pictures that differ from image to image, and a base of `slides` slides
// pairing them, in the current directory.
Expected<void, Error> WriteMaterial(int slides) {
  if (auto made = files::MakeDirectory("images"); !made) return Unexpected(made.error());
  Framebuffer frame;
  Graphics graphics(frame);
  for (int n = 1; n <= kImages; ++n) {
    graphics.ClearViewPort();
    // The colour runs from 1 to 15 and never becomes 0: n = 14 gives 15, n = 15 gives 1 again.
    graphics.SetFillStyle(FillStyle::Solid, 1 + n % 15);
    graphics.SetColor(15);
    // Grows from 42 to 200 pixels, so images that share a colour still differ in size.
    const int size = 40 + 2 * n;
    const auto at = [](int x, int y) {
      return ScreenPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    };
    const ScreenPoint corners[] = {at(147 - size / 2, 147), at(147, 147 - size / 2), at(147 + size / 2, 147),
                                   at(147, 147 + n)};
    graphics.FillPoly(corners);
    const PictureBlock block = graphics.GetImage(0, 0, kPictureSide - 1, kPictureSide - 1);
    if (auto written = files::WriteAtomically(ImageFileName(static_cast<std::int16_t>(n)), block.data(), block.size());
        !written)
      return Unexpected(written.error());
  }
  SlideList list;
  for (int i = 0; i < slides; ++i) {
    auto slide = std::make_unique<Slide>();
    slide->Image1 = static_cast<std::int16_t>(i % kImages + 1);
    // Steps through the images by 7, so slide 0 pairs images 1 and 4, slide 1 images 2 and 11. The
    // two are never the same image: their numbers differ by 6i + 3, which is odd and so no
    // multiple of 80.
    slide->Image2 = static_cast<std::int16_t>((i * 7 + 3) % kImages + 1);
    slide->Text = "Timing check: the answers are typed by the program itself.";
    // Alternates, beginning with 'n' for the first slide.
    slide->Correct = i % 2 ? 'y' : 'n';
    list.push_back(std::move(slide));
  }
  if (auto written = files::WriteAtomically(SlideFileName(kBaseName), FormatSlideFile(list, "")); !written)
    return Unexpected(written.error());
  return {};
}

// Frames presented one after the other: the poll after each change returns
// at the next display refresh (or the console's own frame slot).
std::vector<MonoTime> MeasureFrames(Framebuffer& frame, Console& console, int frames) {
  Graphics graphics(frame);
  std::vector<MonoTime> times;
  for (int i = 0; i < frames; ++i) {
    graphics.SetColor(i % 2 ? 15 : 9);
    // Every pass draws in the other colour and on the next row, between 240 and 439, so that there
    // is a change to present each time.
    graphics.Line(0, 240 + i % 200, 639, 240 + i % 200);
    console.KeyPressed();
    // Taken right after the poll returns; the differences between these times become the frame
    // intervals in ComputeTimingFigures.
    times.push_back(MonotonicNow());
  }
  return times;
}

// The answering side, on its own thread: the subject's name, then each slide
// answered a random 100-400 ms after the previous answer's row reached the
// log (by then the next slide is on screen), then the examiner's keys.
struct Answerer {
  Answerer(XTestKeyboard& keys, AnswerLogWatch& watched, const Settings& examiner, int count)
      : keyboard(keys), log(watched), settings(examiner), slides(count) {}

  // The three references are not owned: the objects behind them must live until the thread is
  // joined.
  XTestKeyboard& keyboard;
  AnswerLogWatch& log;
  const Settings& settings;
  int slides;
  // One entry per slide, in slide order. The answering thread alone adds to it; RunTimingCheck
  // reads it after the join.
  std::vector<MonoTime> sent;
  std::string failure;  // why it stopped; written before `failed` is set
  std::atomic<bool> failed{false};

  void Fail(std::string why) {
    failure = std::move(why);
    // Set last, so that a thread that sees `failed` as true also sees the finished text.
    failed = true;
  }

  void operator()() {
    const MonoTime gap = milliseconds(120);
    keyboard.TypeSlowly(std::string(kSubject) + "\r", gap);
    // The first slide has no earlier row to wait for, so a fixed pause stands in for one, and the
    // random delay is added to it.
    SleepUntil(MonotonicNow() + milliseconds(600));  // the first slide has no row before it
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(100, 400);
    const std::string answer_keys = "ynz/";
    for (int n = 1; n <= slides; ++n) {
      MonoTime row_seen = MonotonicNow();
      if (n > 1) {
        // Slide n may be answered once n - 1 rows are in the log: for slide 3 the thread waits for
        // two rows. Typing on a fixed beat instead could send a key before its slide is up.
        const auto seen = log.WaitForRows(static_cast<std::size_t>(n - 1), milliseconds(10'000));
        if (!seen) {
          Fail("no answer reached the log for 10 s: the keys do not reach the window (is another window focused?)");
          return;
        }
        row_seen = *seen;
      }
      // Counted from the moment the row was seen, not from now, so the time spent here does not
      // add to the delay.
      SleepUntil(row_seen + milliseconds(delay_ms(random)));
      // Type returns the time of sending, which the stamp in the log is later compared with. As n
      // starts at 1, the keys go 'n', 'z', '/', 'y' and round again.
      sent.push_back(keyboard.Type(answer_keys[static_cast<std::size_t>(n) % answer_keys.size()]));
    }
    // The last row must be in the log before the examiner's keys are typed, or they could arrive
    // while a slide still waits for its answer.
    if (!log.WaitForRows(static_cast<std::size_t>(slides), milliseconds(10'000))) {
      Fail("the last answer did not reach the log");
      return;
    }
    SleepUntil(MonotonicNow() + milliseconds(200));
    // The examiner: key, password, no save, the summary, no summary file.
    keyboard.TypeSlowly(std::string(1, settings.examiner_key) + settings.examiner_password + "\rnxn", gap);
  }
};

// Times each AppendRecord call as a whole, on a file of its own, so that the answer log being
// measured gains no rows.
std::vector<MonoTime> TimeLogSyncs(int count) {
  std::vector<MonoTime> times;
  for (int i = 0; i < count; ++i) {
    const MonoTime start = MonotonicNow();
    (void)files::AppendRecord("sync-probe.csv", "a row of about the length of an answer,1,2,3,4,5,6,7,8,9\r\n",
                              "h\r\n");
    times.push_back(MonotonicNow() - start);
  }
  return times;
}

constexpr std::string_view kTimingCheckOption = "--timing-check";
constexpr std::string_view kShortOption = "--short";
constexpr std::string_view kNewStudyOption = "--new-study";

// Used both to make the scratch folder and to find those left behind; a folder made under another
// prefix would not be found.
constexpr std::string_view kScratchPrefix = ".timing-check-";

// Gives kTimingCannotRun for bad settings, a keyboard that does not open or a missing display;
// later failures give kTimingGoalMissed, as a missed goal does.
int RunTimingCheck(bool short_run, const EnvironmentLookup& environment) {
  const std::string kName = "kaze " + std::string(kTimingCheckOption) + ": ";
  // The lab's window settings; the examiner's keys are the check's own.
  const auto lookup = [&](const char* name) -> const char* {
    const std::string_view variable(name);
    // Reported as not set, so ReadSettings keeps the defaults: a window instead of headless, no
    // key script. A bad examiner setting of the lab cannot stop the check either.
    if (variable == "KAZE_VIDEO" || variable == "KAZE_KEYS" || variable.starts_with("KAZE_EXAMINER")) return nullptr;
    return environment(name);
  };
  auto read = ReadSettings(lookup);
  if (!read) {
    std::cerr << read.error().Message() << '\n';
    return exit_code::kTimingCannotRun;
  }
  Settings settings = *read;
  // Answerer types the examiner's key and password from this same Settings object, so the show and
  // the typist agree.
  settings.examiner_key = 'X';
  settings.examiner_password = "KELP";

  auto keyboard = XTestKeyboard::Open();
  if (!keyboard) {
    std::cout << kName << keyboard.error().Message() << "; nothing measured\n";
    return exit_code::kTimingCannotRun;
  }
  const char* display = environment("DISPLAY");
  // The short run still gives every kind of figure, but from 8 answers and 29 frame intervals
  // instead of 70 and 119.
  const int slides = short_run ? 8 : 70;
  const int frames = short_run ? 30 : 120;

  // The scratch folder, removed with everything in it however the check ends.
  RemoveStaleTimingScratch();
  const auto scratch = files::PrivateDirectory::Make(kScratchPrefix, std::filesystem::current_path());
  if (!scratch) {
    std::cerr << kName << scratch.error().Message() << '\n';
    return exit_code::kTimingGoalMissed;
  }
  // Made absolute before the working directory changes, since a relative path would then point
  // somewhere else.
  const std::filesystem::path scratch_path = std::filesystem::absolute(scratch->Path());
  const std::string started = IsoLocalTime(std::chrono::system_clock::now());
  TimingRun run;
  std::string run_name;
  try {
    // Declared inside the try block, so each way out of it, by return or exception, goes back to
    // the starting directory before `scratch` is destroyed.
    const WorkingIn working(scratch_path);
    if (auto written = WriteMaterial(slides); !written) {
      std::cerr << kName << written.error().Message() << '\n';
      return exit_code::kTimingGoalMissed;
    }
    Framebuffer frame;
    auto console = SdlConsole::Open(settings, frame);
    if (!console) {
      std::cout << kName << "no display: " << console.error().reason << "; nothing measured\n";
      return exit_code::kTimingCannotRun;
    }
    // The keys go to whichever window has the focus, so nothing is typed until this process's own
    // window has it.
    if (!(*keyboard)->FocusWindow("LumiveraKAZE", getpid(), milliseconds(10'000))) {
      std::cerr << kName << "the window did not appear on " << display << '\n';
      return exit_code::kTimingGoalMissed;
    }
    Graphics graphics(frame);
    Workstation ws(settings, graphics, **console);
    run_name = ws.run_name;
    const RunLogs scratch_logs = RunLogFiles(run_name);
    if (auto loaded = ws.slides.Load(kBaseName); !loaded) {
      std::cerr << kName << loaded.error().Message() << '\n';
      return exit_code::kTimingGoalMissed;
    }
    // Measured before the slide show starts, while no other thread uses the console; the lines
    // drawn here are cleared afterwards.
    run.frames = MeasureFrames(frame, **console, frames);
    // The screen a session's slide show is seen on.
    graphics.ClearViewPort();
    ws.screen.ShowLogo();
    ShowStatus(ws);
    run.presentation_path = (*console)->PresentationPath();
    run.presentation = (*console)->Presentation();
    run.stated_hz = (*console)->StatedRefreshHz();

    if (auto made = files::MakeDirectory(kLogFolder); !made) {  // watched before the slide show makes it
      std::cerr << kName << made.error().Message() << '\n';
      return exit_code::kTimingGoalMissed;
    }
    // The path is absolute, so the watch does not depend on the working directory.
    AnswerLogWatch log(scratch_path / scratch_logs.answers);
    Answerer answerer{**keyboard, log, settings, slides};
    // std::ref keeps the thread on this very object; the sent times and the failure text are read
    // from it after the join.
    std::thread answering(std::ref(answerer));
    // The answerer's failure leaves the show waiting for a key that never
    // comes; nothing but the end of the process can stop it then.
    std::atomic<bool> show_done{false};
    std::thread watchdog([&] {
      // One second per slide and 30 more: 100 s for 70 slides, 38 s for the short run.
      const MonoTime give_up = MonotonicNow() + milliseconds((slides + 30) * 1000);
      while (!show_done && MonotonicNow() < give_up) {
        if (answerer.failed) break;
        SleepUntil(MonotonicNow() + milliseconds(100));
      }
      if (show_done) return;
      // Gives a show that is just ending another half second before the process is ended.
      SleepUntil(MonotonicNow() + milliseconds(500));
      if (show_done) return;
      std::cerr << kName << (answerer.failed ? answerer.failure : std::string("the slide show did not end")) << '\n';
      std::error_code ignored;
      std::filesystem::remove_all(scratch_path, ignored);  // _Exit runs no destructor
      std::_Exit(exit_code::kTimingGoalMissed);
    });
    // Runs on the thread that opened the console and returns when the show is over.
    RunSlideShow(ws);
    // Must come before the joins: without it the watchdog would wait out its time and then end the
    // process.
    show_done = true;
    answering.join();
    watchdog.join();
    if (answerer.failed) {
      std::cerr << kName << answerer.failure << '\n';
      return exit_code::kTimingGoalMissed;
    }
    // Both threads have been joined, so the times can be read without a lock.
    run.sent = answerer.sent;
    // Still relative to the scratch folder, which is the working directory until the try block
    // ends.
    const auto bytes = files::ReadWhole(scratch_logs.answers);
    if (!bytes) {
      std::cerr << kName << bytes.error().Message() << '\n';
      return exit_code::kTimingGoalMissed;
    }
    auto parsed = ParseAnswerLog(AsText(*bytes));
    if (!parsed) {
      std::cerr << kName << "the scratch answer log does not read: " << parsed.error().Message() << '\n';
      return exit_code::kTimingGoalMissed;
    }
    run.rows = std::move(parsed->rows);
    // Done here, while the scratch folder is still the working directory, so the probe file goes
    // away with it.
    run.log_syncs = TimeLogSyncs(20);
  } catch (const std::exception& error) {
    std::cerr << kName << error.what() << '\n';
    return exit_code::kTimingGoalMissed;
  }

  const auto figures = ComputeTimingFigures(run);
  if (!figures) {
    std::cerr << kName << figures.error().Message() << '\n';
    return exit_code::kTimingGoalMissed;
  }
  const std::string report = FormatTimingReport(*figures, started, display ? display : "");
  std::cout << report;
  // Written back in the starting directory, so the report outlives the scratch folder. It is
  // printed first and so is seen even if this fails.
  if (auto written = files::WriteAtomically(kTimingReportFile, report); !written) {
    std::cerr << kName << written.error().Message() << '\n';
    return exit_code::kTimingGoalMissed;
  }
  std::cout << "Written to " << kTimingReportFile << "\n";
  const bool met = MissedGoals(*figures).empty();
  // The machine's record beside the lab's sessions: which machine, when, and how it did.
  SessionRow row;
  row.session_started = started;
  row.timing_check = true;
  row.station = HostName();
  row.program_version = std::string(ProgramVersion());
  row.presentation = run.presentation.kind;
  row.refresh_hz = figures->refresh_hz;
  row.scale = settings.scale;
  row.scale_in_use = run.presentation.scale;
  row.picture_px = kPictureSide * run.presentation.scale;
  row.fullscreen = settings.fullscreen;
  row.outcome = met ? SessionOutcome::kGoalsMet : SessionOutcome::kGoalMissed;
  row.trials = static_cast<int>(figures->answers);
  // The same relative name as in the scratch run, but now resolved in the starting directory,
  // where it reaches the lab's own session log. A missed goal is recorded too.
  if (auto recorded = AppendSessionRow(row, RunLogFiles(run_name).sessions); !recorded) {
    std::cerr << kName << recorded.error().Message() << '\n';
    return exit_code::kTimingGoalMissed;
  }
  return met ? exit_code::kDone : exit_code::kTimingGoalMissed;
}

}  // namespace

// Looks in the current directory, where RunTimingCheck makes its folder, so it must run before any
// change of directory.
void RemoveStaleTimingScratch() {
  (void)files::RemoveStalePrivateDirectories(std::filesystem::current_path(), kScratchPrefix);
}

// Takes `--new-study FOLDER` or `--timing-check`, the latter alone or with `--short`. Anything
// else, an empty list included, prints the usage and returns a code without running either.
int RunWithArguments(const std::vector<std::string_view>& arguments, const EnvironmentLookup& environment) {
  if (!arguments.empty() && arguments[0] == kNewStudyOption) {
    if (arguments.size() == 2) return RunNewStudy(arguments[1], std::cout, std::cerr);
    std::cerr << "usage: kaze " << kNewStudyOption << " FOLDER\n";
    return exit_code::kNewStudyRefused;
  }
  const bool timing = !arguments.empty() && arguments[0] == kTimingCheckOption;
  const bool short_run = arguments.size() == 2 && arguments[1] == kShortOption;
  // `--timing-check --short` passes; `--timing-check` with another second word or with a third one
  // does not.
  if (!timing || arguments.size() > 2 || (arguments.size() == 2 && !short_run)) {
    std::cerr << "usage: kaze [" << kTimingCheckOption << " [" << kShortOption << "] | " << kNewStudyOption
              << " FOLDER]\n";
    return exit_code::kTimingCannotRun;
  }
  return RunTimingCheck(short_run, environment);
}

}  // namespace kaze
