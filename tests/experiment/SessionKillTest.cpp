// Sessions of the real program killed with SIGKILL at random moments: after
// every kill, the run's answer log holds whole rows only, still parses, its rows are the
// first slides of the session with the keys the subject typed, and every
// answer whose next slide had been drawn is there.
//
// Which slides had been drawn: the key script puts a <snap drawn-N.png> before
// the answer of slide N. The headless console writes it when the program waits
// for that answer, that is once slide N is complete on screen, and after the
// answer of slide N - 1 was logged. A file drawn-N.png, even one cut short by
// the kill, therefore proves that slide N had been shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "experiment/ExperimentFixtures.h"
#include "protocol/AnswerLog.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FileText;
using testing::HeadlessRun;
using testing::TempWorkspace;

constexpr int kSlides = 10;
constexpr int kKilledRuns = 60;
constexpr std::string_view kTypedKeys = "ynz/";   // slide n answers kTypedKeys[n % 4]
constexpr std::string_view kStoredKeys = "ynny";  // the same keys as stored

// Before the slides: past the title, load KILL.SLD in the slide management,
// back to the main menu, the slide show, the subject's name.
const std::string kRunUp = "x26KILL<Enter>03sub<Enter>";

std::string SessionScript() {
  std::string script = kRunUp;
  for (int n = 1; n <= kSlides; ++n) {
    script += "<snap drawn-" + std::to_string(n) + ".png>" + kTypedKeys[n % kTypedKeys.size()];
  }
  // The examiner: key, password, no save, the summary, no 1guy; then leaving
  // with the answers unsaved, and goodbye.
  return script + "XKELP<Enter>nxn0y<Space>";
}

// Slide n shows images n and n + 1.
void WriteSession(const TempWorkspace& workspace) {
  workspace.CopyDefaultBase();
  std::filesystem::create_directory(workspace.Path() / "images");
  std::string block(kPictureBlockSize, '\0');
  block[0] = block[2] = static_cast<char>(kPictureSide - 1);
  for (std::size_t i = 4; i + 2 < block.size(); i += 3) block[i] = '\x5A';
  for (int n = 1; n <= kSlides + 1; ++n) workspace.WriteFile("images/IMA." + std::to_string(n), block);
  SlideList slides;
  for (int n = 1; n <= kSlides; ++n) {
    auto slide = std::make_unique<Slide>();
    slide->Image1 = static_cast<std::int16_t>(n);
    slide->Image2 = static_cast<std::int16_t>(n + 1);
    slide->Text = "Same object?";
    slide->Correct = n % 2 ? 'y' : 'n';
    slides.push_back(std::move(slide));
  }
  workspace.WriteFile("KILL.SLD", FormatSlideFile(slides, ""));
}

// The slides 1..N whose snapshots exist; the first missing one ends the count.
int DrawnSlides(const TempWorkspace& workspace) {
  int drawn = 0;
  while (drawn < kSlides &&
         std::filesystem::exists(workspace.Path() / ("drawn-" + std::to_string(drawn + 1) + ".png"))) {
    ++drawn;
  }
  return drawn;
}

// Checks the log the run left; returns its number of rows.
std::size_t CheckLog(const TempWorkspace& workspace, int drawn, bool ended_normally) {
  const std::string text = testing::RunLogText(workspace.Path());
  const auto log = ParseAnswerLog(text);
  EXPECT_TRUE(log.has_value()) << (log ? "" : log.error().Message());
  if (!log) return 0;
  const std::vector<CsvRecord>& rows = log->rows;
  if (!text.empty()) {
    EXPECT_TRUE(text.starts_with(AnswerLogHeader())) << "the header is written with the first row";
  }
  // One write per row: a piece after the last line end could only be a row
  // whose write the kill cut short, and then its next slide was never drawn.
  const std::size_t whole = text.rfind("\r\n") == std::string::npos ? 0 : text.rfind("\r\n") + 2;
  if (whole != text.size()) {
    EXPECT_LT(static_cast<int>(rows.size()), drawn) << "a row cut short after its next slide was drawn";
  }

  EXPECT_GE(static_cast<int>(rows.size()), drawn - 1) << "an answer whose next slide was drawn is missing";
  EXPECT_LE(static_cast<int>(rows.size()), drawn) << "a row for a slide that was never shown";
  if (ended_normally) {
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(kSlides));
  }
  const std::size_t slide = AnswerLogColumn("slide"), subject = AnswerLogColumn("subject"),
                    key = AnswerLogColumn("answer_key");
  const std::size_t image1 = AnswerLogColumn("image1"), base = AnswerLogColumn("slide_base"),
                    started = AnswerLogColumn("session_started");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i].fields;
    const int n = static_cast<int>(i + 1);
    EXPECT_EQ(row[slide], std::to_string(n)) << "row " << n;
    EXPECT_EQ(row[image1], std::to_string(n)) << "row " << n;
    EXPECT_EQ(row[subject], "sub") << "row " << n;
    EXPECT_EQ(row[base], "KILL") << "row " << n;
    EXPECT_EQ(row[key], std::string(1, kStoredKeys[static_cast<std::size_t>(n) % kStoredKeys.size()])) << "row " << n;
    EXPECT_EQ(row[started], rows[0].fields[started]) << "one session";
  }
  return rows.size();
}

// How long the program takes with `script`, in a fresh workspace.
Clock::duration TimeOfRun(const std::string& script, int expected_exit) {
  const TempWorkspace workspace;
  WriteSession(workspace);
  const auto start = Clock::now();
  HeadlessRun run(workspace.Path(), script);
  EXPECT_EQ(run.Wait(), expected_exit) << FileText("stderr.txt");
  return Clock::now() - start;
}

TEST(SessionKillTest, EveryAnswerWhoseNextSlideWasDrawnSurvivesAKill) {
  // Measured once: the run up to the first slide and the whole session, which
  // also shows the script right (10 rows, exit 0).
  const auto run_up = TimeOfRun(kRunUp, 3);  // the script runs out at the first slide
  const TempWorkspace complete;
  WriteSession(complete);
  const auto start = Clock::now();
  {
    HeadlessRun run(complete.Path(), SessionScript());
    ASSERT_EQ(run.Wait(), 0) << FileText("stderr.txt");
  }
  const auto whole = Clock::now() - start;
  ASSERT_EQ(CheckLog(complete, DrawnSlides(complete), true), static_cast<std::size_t>(kSlides));

  // Kills spread over the slides (a little before the first and after the end).
  using std::chrono::microseconds;
  const auto earliest = std::chrono::duration_cast<microseconds>(run_up) * 9 / 10;
  const auto latest = std::chrono::duration_cast<microseconds>(whole) * 21 / 20;
  std::mt19937 random(20240501);
  std::uniform_int_distribution<std::int64_t> kill_after(earliest.count(), std::max(latest, earliest).count());
  int none = 0, some = 0, all = 0;
  for (int k = 0; k < kKilledRuns; ++k) {
    const microseconds delay(kill_after(random));
    SCOPED_TRACE("run " + std::to_string(k + 1) + ", killed after " + std::to_string(delay.count()) + " us");
    const TempWorkspace workspace;
    WriteSession(workspace);
    bool ended_normally = false;
    {
      HeadlessRun run(workspace.Path(), SessionScript());
      std::this_thread::sleep_for(delay);
      run.Kill();
      ended_normally = run.Wait() == 0;
    }
    const std::size_t rows = CheckLog(workspace, DrawnSlides(workspace), ended_normally);
    (rows == 0 ? none : rows == kSlides ? all : some) += 1;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf(
      "killed runs: %d without a row, %d in the middle of the session, %d after every answer "
      "(run-up %lld us, whole run %lld us)\n",
      none, some, all, static_cast<long long>(earliest.count() * 10 / 9),
      static_cast<long long>(latest.count() * 20 / 21));
}

}  // namespace
}  // namespace kaze
