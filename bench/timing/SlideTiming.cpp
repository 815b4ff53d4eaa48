// Whole-process benchmark of answer-time accuracy: runs the real program in its
// SDL window on the X display of $DISPLAY (bench/slide-timing.sh starts Xvfb),
// with a slide base of many slides written directly into a scratch workspace,
// and answers every slide with a key event sent through the X test extension
// at a known CLOCK_MONOTONIC time: 100-400 ms (random) after the previous
// answer's row appeared in its answer log, so the slide is on screen by then.
// One slide in the middle is left waiting for a while to measure the
// program's CPU use while a subject thinks. From that log it reports
//   - the key time stamp's error |key_ns - time sent|: median, p99, maximum;
//   - rows whose stored_time is not (key_ns - onset_ns) rounded to the nearest
//     hundredth, half up, computed here on whole nanoseconds;
//   - from an answer key to the next slide on screen (onset_ns of slide n+1 -
//     key_ns of slide n): median, p99, maximum;
//   - the program's CPU while a slide waits for the answer;
//   - with ITI_MS > 0 (an options file BENCH.EXP with iti_ms = ITI_MS, keys
//     sent that much later): onset_ns of slide n+1 - key_ns of slide n -
//     ITI_MS, median, p99 and maximum, which should stay within one refresh.
// The program's monotonic clock is CLOCK_MONOTONIC (platform/Clock.cpp), so
// the times of both processes are on one clock.
//
// Usage: kaze_slide_timing KAZE_BINARY SCRATCH_DIR [SLIDES [IDLE_SECONDS [SEED [ITI_MS]]]]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/PictureBlock.h"
#include "program/AnswerLogWatch.h"
#include "program/XTestKeys.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImages = 80;
constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerHundredth = 10'000'000;
constexpr const char* kSubject = "bench";
constexpr const char* kBaseName = "BENCH";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "kaze_slide_timing: %s\n", why.c_str());
  std::exit(1);
}

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntil(std::int64_t at_ns) {
  const timespec at{static_cast<time_t>(at_ns / 1'000'000'000), static_cast<long>(at_ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}
void SleepFor(std::int64_t ns) { SleepUntil(MonotonicNs() + ns); }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) Fail("cannot write " + path.string());
}

// A picture block with a pattern of its own per image number.
std::string Picture(int number) {
  std::string block(kaze::kPictureBlockSize, '\0');
  block[0] = block[2] = static_cast<char>((kaze::kPictureSide - 1) & 0xFF);
  block[1] = block[3] = static_cast<char>((kaze::kPictureSide - 1) >> 8);
  for (std::size_t i = 4; i + 2 < block.size(); ++i) {
    block[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(number) * 13 + i / 148) & 0xFF);
  }
  return block;
}

// DEFLT.STR, the images and BENCH.SLD with `slides` slides pairing the images.
void PrepareWorkspace(const fs::path& dir, int slides) {
  fs::create_directories(dir / "images");
  fs::copy_file(fs::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR", dir / "DEFLT.STR",
                fs::copy_options::overwrite_existing);
  for (int n = 1; n <= kImages; ++n) WriteBytes(dir / "images" / ("IMA." + std::to_string(n)), Picture(n));
  kaze::SlideList list;
  for (int i = 0; i < slides; ++i) {
    auto slide = std::make_unique<kaze::Slide>();
    slide->Image1 = static_cast<std::int16_t>(i % kImages + 1);
    slide->Image2 = static_cast<std::int16_t>((i * 7 + 3) % kImages + 1);
    slide->Text = "Do the two pictures show the same object?";
    slide->Correct = i % 2 ? 'y' : 'n';
    list.push_back(std::move(slide));
  }
  WriteBytes(dir / kaze::SlideFileName(kBaseName), kaze::FormatSlideFile(list, ""));
}

// The program in its own process, in the scratch directory.
pid_t StartProgram(const fs::path& binary, const fs::path& dir) {
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid > 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) _exit(127);
  dup2(out, 1);
  dup2(err, 2);
  unsetenv("KAZE_VIDEO");
  unsetenv("KAZE_KEYS");
  unsetenv("KAZE_FULLSCREEN");
  unsetenv("KAZE_EXAMINER_KEY");
  unsetenv("KAZE_EXAMINER_PASSWORD");
  setenv("KAZE_SCALE", "1", 1);
  execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The program's own answer log in DIR/logs: the partner of the session log
// its pid names (it may not be there yet).
std::filesystem::path RunAnswerLog(const std::filesystem::path& dir, pid_t program) {
  const std::string ending = "-" + std::to_string(program) + ".csv";
  for (const kaze::FolderLog& log : kaze::FolderLogs(dir))
    if (log.sessions && log.sessions->ends_with(ending)) return log.answers;
  Fail("the program wrote no session log in logs/");
}

// Waiting for the program's rows in its answer log, failing when it ends or stalls.
std::int64_t WaitForRows(kaze::AnswerLogWatch& log, std::size_t rows, pid_t program) {
  const std::int64_t give_up = MonotonicNs() + 30'000 * kNsPerMs;
  while (!log.WaitForRows(rows, std::chrono::milliseconds(100))) {
    if (MonotonicNs() > give_up) Fail("no new row in the answer log for 30 s");
    if (waitpid(program, nullptr, WNOHANG) == program) Fail("the program ended during the test");
  }
  return MonotonicNs();
}

// ---------------------------------------------------------------------------
// CPU of the program: ticks from /proc/<pid>/stat, and nanoseconds on a CPU
// from every thread's schedstat for a finer figure.

struct CpuSample {
  std::int64_t at_ns = 0;
  std::int64_t ticks = 0;
  std::int64_t run_ns = 0;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample sample;
  sample.at_ns = MonotonicNs();
  const fs::path proc = "/proc/" + std::to_string(pid);
  const std::string stat = ReadText(proc / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) sample.ticks += std::stoll(field);  // utime, stime
  }
  for (const auto& task : fs::directory_iterator(proc / "task")) {
    std::istringstream schedstat(ReadText(task.path() / "schedstat"));
    std::int64_t run = 0;
    if (schedstat >> run) sample.run_ns += run;
  }
  return sample;
}

// ---------------------------------------------------------------------------
// The figures.

std::int64_t Percentile(std::vector<std::int64_t> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank.
  auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return values[rank - 1];
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / kNsPerMs; }

// "1.23" -> 123; the stored time as the file has it, read digit by digit.
std::int64_t Hundredths(const std::string& text) {
  const auto point = text.find('.');
  if (point == std::string::npos || text.size() != point + 3) Fail("stored_time not with 2 decimals: " + text);
  return std::stoll(text.substr(0, point)) * 100 + std::stoll(text.substr(point + 1));
}

std::int64_t RoundedHundredths(std::int64_t from_ns, std::int64_t to_ns) {
  if (to_ns <= from_ns) return 0;
  const std::int64_t ns = to_ns - from_ns;
  return ns / kNsPerHundredth + (ns % kNsPerHundredth >= kNsPerHundredth / 2 ? 1 : 0);
}

const char* Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kaze_slide_timing KAZE_BINARY SCRATCH_DIR [SLIDES [IDLE_SECONDS [SEED [ITI_MS]]]]\n");
    return 2;
  }
  const fs::path binary = fs::absolute(argv[1]);
  const fs::path dir = fs::absolute(argv[2]);
  const int slides = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int idle_seconds = argc > 4 ? std::atoi(argv[4]) : 10;
  const unsigned seed = argc > 5 ? static_cast<unsigned>(std::atol(argv[5])) : std::random_device{}();
  const int iti_ms = argc > 6 ? std::atoi(argv[6]) : 0;
  if (slides < 2) Fail("at least 2 slides");
  const int idle_slide = slides / 2;  // 1-based: this slide waits idle_seconds for its answer

  PrepareWorkspace(dir, slides);
  if (iti_ms > 0) WriteBytes(dir / kaze::OptionsFileName(kBaseName), "iti_ms = " + std::to_string(iti_ms) + "\n");
  auto opened = kaze::XTestKeyboard::Open();
  if (!opened) Fail(opened.error().Message());
  kaze::XTestKeyboard& keyboard = **opened;
  const pid_t program = StartProgram(binary, dir);
  if (!keyboard.FocusWindow("LumiveraKAZE", program, std::chrono::seconds(20))) {
    Fail("the program's window did not appear");
  }
  SleepFor(500 * kNsPerMs);  // the program reaches its title animation
  const kaze::MonoTime gap = std::chrono::milliseconds(120);
  // Past the title, slide management, load BENCH, back, slide show, the subject.
  keyboard.TypeSlowly(std::string("x26") + kBaseName + "\r03" + kSubject + "\r", gap);
  SleepFor(1000 * kNsPerMs);  // the first slide has no row before it to wait for
  // The session's start row has named the run's logs by now.
  const std::filesystem::path answers = RunAnswerLog(dir, program);
  kaze::AnswerLogWatch log(answers);

  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> delay_ms(100, 400);
  const std::string answer_keys = "ynz/";
  std::vector<std::int64_t> sent(static_cast<std::size_t>(slides));
  std::int64_t longest_flush_ns = 0;
  CpuSample idle_start, idle_end;
  for (int n = 1; n <= slides; ++n) {
    const std::int64_t row_seen = n == 1 ? MonotonicNs() : WaitForRows(log, static_cast<std::size_t>(n - 1), program);
    if (n == idle_slide) {
      SleepFor(1000 * kNsPerMs);
      idle_start = SampleCpu(program);
      SleepFor(std::int64_t{idle_seconds} * 1000 * kNsPerMs);
      idle_end = SampleCpu(program);
    } else {
      SleepUntil(row_seen + (iti_ms + delay_ms(random)) * kNsPerMs);
    }
    sent[static_cast<std::size_t>(n - 1)] =
        keyboard.Type(answer_keys[static_cast<std::size_t>(n) % answer_keys.size()]).count();
    longest_flush_ns = std::max(longest_flush_ns, keyboard.LastFlush().count());
  }
  WaitForRows(log, static_cast<std::size_t>(slides), program);
  // The examiner: key, password, no save, the summary, no 1guy; then leaving
  // without saving the answers, and goodbye.
  SleepFor(200 * kNsPerMs);
  keyboard.TypeSlowly("XKELP\rnxn0y ", gap);
  int status = 0;
  const std::int64_t give_up = MonotonicNs() + 20'000 * kNsPerMs;
  while (waitpid(program, &status, WNOHANG) != program) {
    if (MonotonicNs() > give_up) {
      kill(program, SIGKILL);
      waitpid(program, &status, 0);
      Fail("the program did not end after the examiner's keys");
    }
    SleepFor(50 * kNsPerMs);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the program did not end with exit code 0");

  const auto parsed = kaze::ParseAnswerLog(ReadText(answers));
  if (!parsed) Fail("the answer log does not parse: " + parsed.error().Message());
  const std::vector<kaze::CsvRecord>& rows = parsed->rows;
  if (rows.size() != static_cast<std::size_t>(slides))
    Fail("the answer log has " + std::to_string(rows.size()) + " rows");
  const std::size_t onset_column = kaze::AnswerLogColumn("onset_ns"), key_column = kaze::AnswerLogColumn("key_ns");
  const std::size_t stored_column = kaze::AnswerLogColumn("stored_time"), slide_column = kaze::AnswerLogColumn("slide");
  std::vector<std::int64_t> errors, next_slide;
  std::int64_t early_keys = 0, mismatches = 0, most_negative = 0;
  std::int64_t previous_key = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i].fields;
    if (std::stoll(row[slide_column]) != static_cast<std::int64_t>(i + 1)) Fail("rows out of order");
    const std::int64_t onset = std::stoll(row[onset_column]);
    const std::int64_t key = std::stoll(row[key_column]);
    const std::int64_t error = key - sent[i];
    most_negative = std::min(most_negative, error);
    errors.push_back(std::abs(error));
    if (sent[i] < onset) ++early_keys;
    if (Hundredths(row[stored_column]) != RoundedHundredths(onset, key)) ++mismatches;
    if (i > 0) next_slide.push_back(onset - previous_key - std::int64_t{iti_ms} * kNsPerMs);
    previous_key = key;
  }

  const double idle_wall = static_cast<double>(idle_end.at_ns - idle_start.at_ns);
  const double cpu_ticks_percent = 100.0 * static_cast<double>(idle_end.ticks - idle_start.ticks) /
                                   static_cast<double>(sysconf(_SC_CLK_TCK)) / (idle_wall / 1e9);
  const double cpu_run_percent = 100.0 * static_cast<double>(idle_end.run_ns - idle_start.run_ns) / idle_wall;

  std::printf("slides answered: %d (seed %u), key delays %d-%d ms after the previous row\n", slides, seed, iti_ms + 100,
              iti_ms + 400);
  std::printf("key time stamp error |key_ns - sent|: median %.3f ms, p99 %.3f ms, max %.3f ms  (%s)\n",
              Ms(Percentile(errors, 50)), Ms(Percentile(errors, 99)), Ms(Percentile(errors, 100)),
              Verdict(Percentile(errors, 50) <= kNsPerMs && Percentile(errors, 99) <= 2 * kNsPerMs));
  std::printf(
      "  most negative key_ns - sent: %.3f ms; keys sent before their slide's onset: %lld; "
      "longest XFlush of a key: %.3f ms\n",
      Ms(most_negative), static_cast<long long>(early_keys), Ms(longest_flush_ns));
  std::printf("stored_time differing from (key_ns - onset_ns) rounded half up to 0.01 s: %lld of %zu  (%s)\n",
              static_cast<long long>(mismatches), rows.size(), Verdict(mismatches == 0));
  if (iti_ms > 0) std::printf("with iti_ms = %d, the figures below are onset - key - %d ms\n", iti_ms, iti_ms);
  std::printf("answer key to next slide on screen: median %.3f ms, p99 %.3f ms, max %.3f ms  (%s)\n",
              Ms(Percentile(next_slide, 50)), Ms(Percentile(next_slide, 99)), Ms(Percentile(next_slide, 100)),
              Verdict(Percentile(next_slide, 99) * 6 <= 100 * kNsPerMs));  // 16.7 ms
  std::printf(
      "CPU while slide %d waited %.1f s: %.3f %% (on-CPU time of all threads), %.2f %% (/proc stat ticks)  (%s)\n",
      idle_slide, idle_wall / 1e9, cpu_run_percent, cpu_ticks_percent,
      Verdict(cpu_run_percent < 1.0 && cpu_ticks_percent < 1.0));
  return 0;
}
