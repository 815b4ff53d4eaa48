// The slide show with a subject at the keys: answers recorded under the name,
// mapped keys, quitting, sessions of the same name, the examiner's closing
// screen, and the answer log written as the test goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "experiment/ExperimentFixtures.h"
#include "experiment/SlideShow.h"
#include "platform/Machine.h"
#include "platform/Png.h"
#include "platform/Sha256.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/ReportTexts.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"
#include "support/Pictures.h"
#include "support/RunLogs.h"
#include "support/ScreenText.h"

namespace kaze {
namespace {

using testing::AddSlide;
using testing::Answer;
using testing::FileText;
using testing::kEmptyDirectory;
using testing::WorkstationBench;

// Slides 1..count showing images n and n + 1 (same object within a group of ten).
template <class Bench>
void AddSlides(Bench& bench, int count) {
  testing::WriteImageFiles(bench.workspace, bench.graphics, bench.ws.slides, count + 1);
  for (int n = 1; n <= count; ++n) AddSlide(bench.ws.slides, n, n + 1, n % 2 ? 'y' : 'n', {}, "Same?");
}

// The closing screen and the password.
const std::string kExaminerEnds = "XKELP<Enter>nnn";  // no save, the summary, no 1guy

std::string Keys(const Slide& slide) {
  std::string keys;
  for (const SubjectAnswer& a : slide.Answers) keys += std::string(a.Name.str()) + ":" + a.Answer + " ";
  return keys;
}

// The fields of the log's rows.
using LogRow = std::vector<std::string>;
std::vector<LogRow> LogRows() { return testing::FolderRows(); }

TEST(SlideShow, AnswersAreRecordedUnderThePaddedNameWithTheirTimes) {
  WorkstationBench bench("AB<Enter><wait 1.52>y<wait 0.8>z<wait 2.005>/" + kExaminerEnds, kEmptyDirectory);
  AddSlides(bench, 3);
  RunSlideShow(bench.ws);
  const auto& slides = bench.ws.slides.Slides;
  ASSERT_EQ(slides[0]->Answers.size(), 1u);
  EXPECT_EQ(slides[0]->Answers[0].Name, "AB   ");
  EXPECT_EQ(Keys(*slides[0]), "AB   :y ");
  EXPECT_EQ(Keys(*slides[1]), "AB   :n ") << "z answers no";
  EXPECT_EQ(Keys(*slides[2]), "AB   :y ") << "/ answers yes";
  EXPECT_DOUBLE_EQ(slides[0]->Answers[0].Time, 1.52);
  EXPECT_DOUBLE_EQ(slides[1]->Answers[0].Time, 0.80);
  EXPECT_DOUBLE_EQ(slides[2]->Answers[0].Time, 2.01) << "2.005 s rounds half up";
  EXPECT_EQ(bench.ws.screen.LastKey, '3');
}

TEST(SlideShow, OtherKeysAskAgainAndTheTimeRunsFromTheFirstPresentation) {
  WorkstationBench bench("<Enter><wait 0.5>a<wait 0.25><Down><wait 0.25>n" + kExaminerEnds, kEmptyDirectory);
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  const SubjectAnswer& answer = bench.ws.slides.Slides[0]->Answers.at(0);
  EXPECT_EQ(answer.Name, "    ") << "no name is four blanks";
  EXPECT_EQ(answer.Answer, 'n');
  EXPECT_DOUBLE_EQ(answer.Time, 1.0);
}

TEST(SlideShow, EscEndsTheTestAndQDiscardsTheSubjectBeforeItIsRecorded) {
  {
    WorkstationBench bench("ann<Enter>yn<Esc>" + kExaminerEnds, kEmptyDirectory);
    AddSlides(bench, 10);
    RunSlideShow(bench.ws);
    const auto& slides = bench.ws.slides.Slides;
    EXPECT_EQ(Keys(*slides[0]), "ann  :y ");
    EXPECT_EQ(Keys(*slides[1]), "ann  :n ");
    EXPECT_EQ(Keys(*slides[2]), "ann  :\x1b ");
    EXPECT_EQ(Keys(*slides[3]), "");
  }
  {
    WorkstationBench bench(
        "ann<Enter>y"
        "ynq" +
            kExaminerEnds,
        kEmptyDirectory);  // y: replace ann's answers
    AddSlides(bench, 10);
    for (auto& slide : bench.ws.slides.Slides) slide->Answers = {Answer("bob  ", 1.0, 'y'), Answer("ann  ", 2.0, 'n')};
    RunSlideShow(bench.ws);
    const auto& slides = bench.ws.slides.Slides;
    EXPECT_EQ(Keys(*slides[0]), "bob  :y ") << "ann's answers are gone, bob's stay";
    EXPECT_EQ(Keys(*slides[1]), "bob  :y ");
    EXPECT_EQ(Keys(*slides[2]), "bob  :y ann  :q ");
    EXPECT_EQ(Keys(*slides[9]), "bob  :y ");
  }
}

// After "q" the subject's answers are taken out of the base and the q stays
// on the slide where it was typed: the screen after the examiner's password
// says both, and that the log keeps every row; no summary (it would be
// another subject's) is offered, and 1guy.1gr stays as it was. The script
// has no key for a summary or a 1guy question.
TEST(SlideShow, AWithdrawnSubjectGetsNoSummaryAndNo1guyLine) {
  WorkstationBench bench(
      "ann<Enter>yq"
      "XKELP<Enter><snap withdrew.png>x"
      "n",
      kEmptyDirectory);
  AddSlides(bench, 3);
  for (auto& slide : bench.ws.slides.Slides) slide->Answers = {Answer("bob  ", 1.0, 'y')};
  const std::string old_report = "  0  20  40\r\nbob    1.00\r\n";
  bench.workspace.WriteFile("1guy.1gr", old_report);
  RunSlideShow(bench.ws);
  Framebuffer withdrew;
  bench.Snapshot("withdrew.png", withdrew);
  EXPECT_TRUE(bench.Text(withdrew, 'm')
                  .starts_with("The subject ann withdrew from the test (q) at slide 2. Their answers are taken out of "
                               "the slide base; a q under their name marks slide 2, where they withdrew. Every answer "
                               "of the session stays in " +
                               RunLogFiles(bench.ws.run_name).answers + "."))
      << bench.Text(withdrew, 'm');
  EXPECT_EQ(FileText("1guy.1gr"), old_report);
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[0]), "bob  :y ");
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[1]), "bob  :y ann  :q ") << "the q marks the slide of the withdrawal";
  EXPECT_EQ(LogRows().size(), 2u) << "the log keeps both rows";
  EXPECT_TRUE(bench.ws.slides.Modified) << "the q is recorded in the base";
}

TEST(SlideShow, ASecondSessionOfTheSameNameOverwritesInPlace) {
  WorkstationBench bench("bob<Enter>y<wait 3>nn" + kExaminerEnds, kEmptyDirectory);  // y: replace them
  AddSlides(bench, 2);
  for (auto& slide : bench.ws.slides.Slides) slide->Answers = {Answer("bob  ", 1.0, 'y'), Answer("cy   ", 2.0, 'n')};
  RunSlideShow(bench.ws);
  const auto& first = bench.ws.slides.Slides[0]->Answers;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Name, "bob  ");
  EXPECT_EQ(first[0].Answer, 'n');
  EXPECT_DOUBLE_EQ(first[0].Time, 3.0);
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[1]), "bob  :n cy   :n ");
}

TEST(SlideShow, OnlyTheExaminerLeavesTheClosingScreenAndThePasswordIsNeverShown) {
  WorkstationBench bench(
      "ann<Enter>y"
      "xq<snap closing.png>X"
      "KEL<snap typed.png>P<Esc>"
      "KEL<Enter>"
      "KELP<Enter><snap save.png>nnn",
      kEmptyDirectory);
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  Framebuffer closing, typed, save;
  bench.Snapshot("closing.png", closing);
  bench.Snapshot("typed.png", typed);
  bench.Snapshot("save.png", save);
  const auto closing_lines = bench.Lines(closing, 'm');
  EXPECT_EQ(closing_lines.at(0), "Thank you for taking the test.");
  EXPECT_EQ(closing_lines.at(2), "Please call the examinator.");
  EXPECT_EQ(bench.Lines(typed, 'm').front(), "Password:***");
  // Esc counts as wrong even after the right letters; KEL is wrong; KELP opens.
  EXPECT_EQ(bench.Lines(save, 'm').front(), "Do you want to save?");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(FileText(entry.path().filename().string()).find("KELP"), std::string::npos) << entry.path();
  }
}

TEST(SlideShow, EveryAnswerIsInTheLogAsItIsRecorded) {
  WorkstationBench bench("ann<Enter><wait 1.52>y<wait 0.8><Esc>" + kExaminerEnds, kEmptyDirectory);
  AddSlides(bench, 3);
  RunSlideShow(bench.ws);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 2u);
  const LogRow& first = rows[0];
  const LogRow& second = rows[1];
  EXPECT_EQ(first[1], "none");
  EXPECT_EQ(first[2], "ann");
  EXPECT_EQ(first[3], "1");
  EXPECT_EQ(first[9], "y");
  EXPECT_EQ(first[10], "true");
  EXPECT_EQ(first[11], "1520.000");
  EXPECT_EQ(first[12], "1.52");
  EXPECT_EQ(second[9], "ESC");
  EXPECT_EQ(second[12], "0.80");
  EXPECT_EQ(std::stoll(second[14]) - std::stoll(second[13]), 800'000'000);
}

// An answer given after the F1 help keeps its own time stamp: the F1 key at
// 1 s is no answer, the y at 3 s is.
TEST(SlideShow, AnAnswerAfterTheHelpIsTimedByItsOwnKey) {
  WorkstationBench bench("ann<Enter><wait 1><F1><wait 2>y" + kExaminerEnds, kEmptyDirectory);
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 1u);
  constexpr auto onset = AnswerLogColumn("onset_ns");
  constexpr auto key = AnswerLogColumn("key_ns");
  EXPECT_EQ(std::stoll(rows[0][key]) - std::stoll(rows[0][onset]), 3'000'000'000);
  EXPECT_EQ(rows[0][AnswerLogColumn("rt_ms")], "3000.000");
  EXPECT_EQ(rows[0][AnswerLogColumn("stored_time")], "3.00");
  EXPECT_DOUBLE_EQ(bench.ws.slides.Slides[0]->Answers.at(0).Time, 3.0);
  EXPECT_EQ(rows[0][AnswerLogColumn("help_shown")], "true");
}

// F1 shows the help in place of the left picture while the clock runs; the key
// after it, when it is no answer, brings back the slide exactly as it was, and
// the answer that follows keeps its own time. The next slide, without F1, is
// logged without the mark.
TEST(SlideShow, TheSlideIsWholeAgainAfterTheHelpAndTheTrialIsMarked) {
  WorkstationBench bench(
      "ann<Enter><snap before.png><wait 1><F1><snap help.png><wait 1>a<snap after.png>"
      "<wait 1.5>y<wait 0.5>n" +
          kExaminerEnds,
      kEmptyDirectory);
  AddSlides(bench, 2);
  RunSlideShow(bench.ws);
  Framebuffer before, help, after;
  bench.Snapshot("before.png", before);
  bench.Snapshot("help.png", help);
  bench.Snapshot("after.png", after);
  std::string shown;
  for (const auto& line : bench.Lines(help, '1', 0)) shown += line + " ";
  EXPECT_NE(shown.find("Use the keys 'y' or '/' for yes, 'n' or 'z' for no, to answer the question"), std::string::npos)
      << shown;
  EXPECT_EQ(testing::DifferencesOutside(before, help, {testing::WindowOf('1')}), 0)
      << "only the left picture gives way";
  EXPECT_GT(testing::DifferencesInside(before, help, testing::WindowOf('1')), 0);
  EXPECT_EQ(testing::DifferencesOutside(before, after, {}), 0) << "panes, title and question as before F1";
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][AnswerLogColumn("rt_ms")], "3500.000") << "from the first presentation to the y";
  EXPECT_EQ(rows[0][AnswerLogColumn("help_shown")], "true");
  EXPECT_EQ(rows[1][AnswerLogColumn("rt_ms")], "500.000");
  EXPECT_EQ(rows[1][AnswerLogColumn("help_shown")], "false");
  EXPECT_DOUBLE_EQ(bench.ws.slides.Slides[0]->Answers.at(0).Time, 3.5);
}

// The subject-name prompt and the closing screen have help of their own; the
// closing screen's says nothing of how it is left.
TEST(SlideShow, TheNamePromptAndTheClosingScreenShowTheirOwnHelp) {
  WorkstationBench bench("<F1><snap name.png>ann<Enter>y<F1><snap closing.png>" + kExaminerEnds, kEmptyDirectory);
  AddSlides(bench, 1);
  bench.ws.screen.HelpText = "The menu's help.   ";
  RunSlideShow(bench.ws);
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[0]), "ann  :y ") << "the key after the help is typed";
  EXPECT_EQ(bench.HelpIn("name.png"),
            "Give the subject's name (up to 5 letters): the answers are stored under it, in the place of "
            "any answers already stored under the same name. Esc goes back without a test.");
  const std::string closing = bench.HelpIn("closing.png");
  EXPECT_EQ(closing, "The test is over. Please call the examinator.");
  for (const char* leaving : {"quit", "'q'", "X", "Password", "key"})
    EXPECT_EQ(closing.find(leaving), std::string::npos) << leaving;
}

TEST(SlideShow, NoSlidesNoTestAndAnUnreadableImageStopsItBeforeTheSubjectSitsDown) {
  {
    WorkstationBench bench("", kEmptyDirectory);
    RunSlideShow(bench.ws);  // asks nothing: an empty script would throw at the first prompt
  }
  {
    WorkstationBench bench("<snap refused.png><Enter>", kEmptyDirectory);
    AddSlides(bench, 2);
    std::filesystem::remove("images/IMA.3");
    RunSlideShow(bench.ws);
    Framebuffer refused;
    bench.Snapshot("refused.png", refused);
    const std::string message = bench.Text(refused, 'm');
    EXPECT_NE(message.find("Slide 2 shows image 3"), std::string::npos) << message;
    EXPECT_TRUE(bench.ws.slides.Slides[0]->Answers.empty());
    EXPECT_EQ(bench.ws.screen.LastKey, '3');
  }
  {
    WorkstationBench bench("<Esc>", kEmptyDirectory);
    AddSlides(bench, 1);
    RunSlideShow(bench.ws);
    EXPECT_TRUE(bench.ws.slides.Slides[0]->Answers.empty()) << "Esc at the name starts no test";
    EXPECT_EQ(bench.ws.screen.LastKey, '3');
  }
}

TEST(SlideShow, SavingABaseWithoutItsFileAsksForAName) {
  WorkstationBench bench(
      "ann<Enter>y"
      "XKELP<Enter>"
      "y"
      "exp<Enter>"
      "nn",
      kEmptyDirectory);
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  EXPECT_NE(FileText("EXP.SLD").find("ann"), std::string::npos);
  EXPECT_EQ(bench.ws.slides.Name, "EXP");
}

// When neither the log nor the save could take the answers, the examiner is
// not told that the log has them.
TEST(SlideShow, AFailedSaveAfterAFailedLogSaysTheAnswersAreInMemoryOnly) {
  // n: the test runs although the log cannot be written.
  WorkstationBench bench(
      "ann<Enter>n"
      "y"
      "XKELP<Enter>"
      "x"
      "y"
      "bad<Enter><snap failed.png>"
      "x"
      "nn",
      kEmptyDirectory);
  AddSlides(bench, 1);
  std::filesystem::create_directories(RunLogFiles(bench.ws.run_name).answers);
  std::filesystem::create_directory("BAD.SLD");
  RunSlideShow(bench.ws);
  Framebuffer failed;
  bench.Snapshot("failed.png", failed);
  const std::string shown = bench.Text(failed, 'm');
  EXPECT_NE(shown.find("The answers are kept in memory only."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("in memory and in"), std::string::npos) << shown;
}

// The base's file was saved by another workstation during the session: the
// save after the show refuses it, asks for another name, and both are kept.
TEST(SlideShow, SavingOverAFileAnotherProgramChangedAsksForAnotherName) {
  WorkstationBench bench(
      "ann<Enter>y"
      "XKELP<Enter>"
      "y"
      "<snap said.png>x"
      "two<Enter>"
      "nn",
      kEmptyDirectory);
  testing::WriteImageFiles(bench.workspace, bench.graphics, bench.ws.slides, 2);
  bench.workspace.WriteFile("EXP.SLD", "first\r\n \" 1 2 y\r\n");
  ASSERT_TRUE(bench.ws.slides.Load("EXP"));
  const std::string theirs = "first\r\n \" 1 2 y bob   1.00 y\r\n";
  bench.workspace.WriteFile("EXP.SLD", theirs);
  RunSlideShow(bench.ws);
  EXPECT_EQ(bench.SnapshotLines("said.png", 'm').at(0),
            "EXP.SLD was changed by another program since it was loaded. Save");
  EXPECT_EQ(FileText("EXP.SLD"), theirs);
  EXPECT_EQ(FileText("TWO.SLD"), "\r\n \" 1 2 y ann   0.00 y\r\n");  // a new file: no note lines
  EXPECT_EQ(bench.ws.slides.Name, "TWO");
}

// ---------------------------------------------------------------------------
// Sessions under the experiment options.

constexpr std::size_t kSlideColumn = 3;
constexpr std::size_t kAnswerColumn = 9;
constexpr std::size_t kStoredTimeColumn = 12;
constexpr std::size_t kOnsetColumn = 13;
constexpr std::size_t kKeyColumn = 14;
constexpr std::size_t kPhaseColumn = 15;
constexpr std::size_t kTrialColumn = 16;
constexpr std::size_t kSeedColumn = 17;
constexpr std::size_t kKeyMapColumn = 18;

// The slides (from 0) of one subject's rows, in the order presented.
std::vector<std::size_t> PresentedOrder(const std::vector<LogRow>& rows, const std::string& subject) {
  std::vector<std::size_t> order;
  for (const LogRow& row : rows) {
    if (row[2] == subject) order.push_back(static_cast<std::size_t>(std::stoi(row[kSlideColumn]) - 1));
  }
  return order;
}

// Answers to ten slides: trial t waits t tenths of a second, so every stored
// time tells which trial it came from.
std::string TenTimedAnswers() {
  std::string keys;
  for (int trial = 1; trial <= 10; ++trial)
    keys += "<wait " + std::to_string(trial / 10.0) + ">" + (trial % 2 ? "y" : "n");
  return keys;
}

TEST(SlideShowOptions, AShuffledSessionStoresEveryAnswerOnItsOwnSlideAndLogsTheSeed) {
  WorkstationBench bench(
      "ann<Enter>" + TenTimedAnswers() + kExaminerEnds + "<wait 7>bob<Enter>" + TenTimedAnswers() + kExaminerEnds,
      kEmptyDirectory);
  AddSlides(bench, 10);
  bench.ws.slides.Options.order = SlideOrder::kShuffled;
  RunSlideShow(bench.ws);
  RunSlideShow(bench.ws);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 20u);
  const auto ann = PresentedOrder(rows, "ann");
  const auto bob = PresentedOrder(rows, "bob");
  std::vector<std::size_t> file_order(10);
  std::iota(file_order.begin(), file_order.end(), std::size_t{0});
  EXPECT_TRUE(std::is_permutation(ann.begin(), ann.end(), file_order.begin(), file_order.end()));
  EXPECT_TRUE(std::is_permutation(bob.begin(), bob.end(), file_order.begin(), file_order.end()));
  EXPECT_NE(ann, file_order);
  EXPECT_NE(ann, bob) << "every session draws its own order";
  EXPECT_NE(rows[0][kSeedColumn], rows[10][kSeedColumn]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LogRow& row = rows[i];
    const int trial = static_cast<int>(i % 10) + 1;
    EXPECT_EQ(row[kTrialColumn], std::to_string(trial));
    EXPECT_EQ(row[kPhaseColumn], "measured");
    EXPECT_EQ(row[kSeedColumn], rows[i - i % 10][kSeedColumn]) << "one seed a session";
    EXPECT_EQ(row[kAnswerColumn], trial % 2 ? "y" : "n");
    // The answer stored on the slide the row names is the one given at this trial.
    const Slide& slide = *bench.ws.slides.Slides[static_cast<std::size_t>(std::stoi(row[kSlideColumn]) - 1)];
    const SubjectAnswer& stored = slide.Answers.at(i < 10 ? 0 : 1);
    EXPECT_EQ(stored.Answer, row[kAnswerColumn][0]);
    EXPECT_DOUBLE_EQ(stored.Time, trial / 10.0) << "trial " << trial;
  }
  // The logged seed gives the order again.
  RandomSource replay(static_cast<std::uint64_t>(std::stoll(rows[0][kSeedColumn])));
  EXPECT_EQ(PresentationOrder(10, 0, true, replay), ann);
}

// A console that keeps what window `m` showed at each pause.
class PauseWatch final : public Console {
 public:
  explicit PauseWatch(Console& inner) : inner_(inner) {}
  bool KeyPressed() override { return inner_.KeyPressed(); }
  KeyTiming WaitForKey() override { return inner_.WaitForKey(); }
  std::uint8_t ReadKey() override { return inner_.ReadKey(); }
  MonoTime Now() override { return inner_.Now(); }
  void Pause(MonoTime duration) override {
    shown.push_back(at_pause());
    durations.push_back(duration);
    inner_.Pause(duration);
  }

  std::function<std::string()> at_pause;
  std::vector<std::string> shown;
  std::vector<MonoTime> durations;

 private:
  Console& inner_;
};

struct WatchedWorkstation {
  explicit WatchedWorkstation(std::string_view script) : headless(frame, testing::ParsedScript(script)) {
    watch.at_pause = [this] {
      const WindowFrame f = ws.screen.FrameOf('m');
      return testing::WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1).at(0);
    };
  }
  testing::TempWorkspace workspace;
  Framebuffer frame;
  Graphics graphics{frame};
  HeadlessConsole headless;
  PauseWatch watch{headless};
  Settings settings;
  Workstation ws{settings, graphics, watch};
};

TEST(SlideShowOptions, PracticeSlidesComeFirstWithFeedbackAndStayOutOfTheBase) {
  // Slides 1 and 2 are practice (correct y, then n); the subject is right, then wrong.
  WatchedWorkstation bench(
      "ann<Enter><wait 1>y<wait 1>y<wait 1>y<wait 1>n"
      "XKELP<Enter>y"
      "exp<Enter>"
      "nn");
  AddSlides(bench, 4);
  bench.ws.slides.Options.practice = 2;
  bench.ws.slides.Options.feedback = true;
  bench.ws.slides.Options.order = SlideOrder::kShuffled;
  RunSlideShow(bench.ws);
  EXPECT_EQ(bench.watch.shown, (std::vector<std::string>{"Correct", "Wrong"}));
  EXPECT_EQ(bench.watch.durations,
            (std::vector<MonoTime>{std::chrono::milliseconds(800), std::chrono::milliseconds(800)}));
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][kSlideColumn], "1");
  EXPECT_EQ(rows[1][kSlideColumn], "2") << "practice in file order, before the measured slides";
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i][kPhaseColumn], i < 2 ? "practice" : "measured");
    EXPECT_EQ(rows[i][kTrialColumn], std::to_string(i + 1));
  }
  EXPECT_EQ(rows[0][kStoredTimeColumn], "1.00");
  // The next slide's time starts after the feedback.
  EXPECT_EQ(std::stoll(rows[1][kOnsetColumn]) - std::stoll(rows[0][kKeyColumn]), 800'000'000);
  std::vector<std::size_t> measured{static_cast<std::size_t>(std::stoi(rows[2][kSlideColumn])),
                                    static_cast<std::size_t>(std::stoi(rows[3][kSlideColumn]))};
  std::sort(measured.begin(), measured.end());
  EXPECT_EQ(measured, (std::vector<std::size_t>{3, 4})) << "only measured slides are shuffled";
  SlideBase saved;
  ASSERT_TRUE(saved.Load("EXP"));
  EXPECT_TRUE(saved.Slides[0]->Answers.empty());
  EXPECT_TRUE(saved.Slides[1]->Answers.empty());
  EXPECT_EQ(saved.Slides[2]->Answers.size(), 1u);
  EXPECT_EQ(saved.Slides[3]->Answers.size(), 1u);
}

TEST(SlideShowOptions, NoFeedbackWithoutTheOptionAndNoneForMeasuredSlides) {
  WatchedWorkstation bench("ann<Enter>yyy" + kExaminerEnds + "bob<Enter>yyy" + kExaminerEnds);
  AddSlides(bench, 3);
  bench.ws.slides.Options.practice = 1;
  RunSlideShow(bench.ws);
  bench.ws.slides.Options.feedback = true;
  bench.ws.slides.Options.practice = 0;
  RunSlideShow(bench.ws);
  EXPECT_TRUE(bench.watch.shown.empty());
  EXPECT_EQ(LogRows().size(), 6u);
}

TEST(SlideShowOptions, AlternateKeysSwapZAndSlashForTheSecondSubject) {
  WorkstationBench bench("ann<Enter>z" + kExaminerEnds + "bob<Enter><F1><snap help.png>z" + kExaminerEnds +
                             "cy<Enter>z" + kExaminerEnds + "ann<Enter>y/" + kExaminerEnds,
                         kEmptyDirectory);
  AddSlides(bench, 1);
  bench.ws.slides.Name = "EXP";
  bench.ws.slides.Options.answer_keys = AnswerKeys::kAlternate;
  const auto answer_of = [&bench](std::string_view name) {
    for (const SubjectAnswer& a : bench.ws.slides.Slides[0]->Answers) {
      if (a.Name == name) return a.Answer;
    }
    return '?';
  };
  RunSlideShow(bench.ws);
  EXPECT_EQ(answer_of("ann  "), 'n') << "the first subject has the standard keys";
  RunSlideShow(bench.ws);
  EXPECT_EQ(answer_of("bob  "), 'y') << "for the second, z means yes";
  Framebuffer help;
  bench.Snapshot("help.png", help);
  std::string shown;
  for (const auto& line : bench.Lines(help, '1', 0)) shown += line + " ";
  EXPECT_NE(shown.find("'z' for yes"), std::string::npos) << "[" << shown << "]";
  RunSlideShow(bench.ws);
  EXPECT_EQ(answer_of("cy   "), 'n') << "the third has the standard keys again";
  RunSlideShow(bench.ws);
  EXPECT_EQ(answer_of("ann  "), 'y') << "a returning subject keeps the keys: / is yes";
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][kKeyMapColumn], "standard");
  EXPECT_EQ(rows[1][kKeyMapColumn], "swapped");
  EXPECT_EQ(rows[2][kKeyMapColumn], "standard");
  EXPECT_EQ(rows[3][kKeyMapColumn], "standard");
  EXPECT_EQ(rows[1][kAnswerColumn], "y");
}

// A log that does not read cannot count the subjects: the test does not start
// (no name is asked), says why, and the log stays as it was.
TEST(SlideShowOptions, AlternateKeysNeedALogThatReads) {
  WorkstationBench bench("x", kEmptyDirectory);
  AddSlides(bench, 1);
  bench.ws.slides.Options.answer_keys = AnswerKeys::kAlternate;
  const std::string broken = AnswerLogHeader() + "1,2,3\r\n";
  bench.workspace.WriteFile("answers.csv", broken);
  RunSlideShow(bench.ws);
  const auto lines = bench.Lines('m');
  EXPECT_TRUE(lines[0].starts_with("answers.csv:2: 3 fields instead of 24.")) << lines[0];
  EXPECT_NE((lines[1] + lines[2]).find("cannot start"), std::string::npos) << lines[1] << lines[2];
  EXPECT_EQ(FileText("answers.csv"), broken);
  EXPECT_TRUE(bench.ws.slides.Slides[0]->Answers.empty());
  EXPECT_EQ(bench.ws.screen.LastKey, '3');
}

TEST(SlideShowOptions, TheKeyMapCountsOnlyTheSubjectsOfThisBase) {
  AnswerRow row;
  row.slide_base = "OTHER";
  row.subject = "ann  ";
  std::string log = AnswerLogHeader() + AnswerLogRow(row);
  EXPECT_FALSE(SwapsAnswerKeys(log, "EXP", "bob  ")) << "ann tested another base";
  row.slide_base = "EXP";
  log += AnswerLogRow(row) + AnswerLogRow(row);
  EXPECT_FALSE(SwapsAnswerKeys(log, "EXP", "ann  "));
  EXPECT_TRUE(SwapsAnswerKeys(log, "EXP", "bob  "));
  EXPECT_FALSE(SwapsAnswerKeys("not a log", "EXP", "bob  ")) << "an unreadable log: standard keys";
}

TEST(SlideShowOptions, TheKeyMapCountsTheSubjectsOfTheLogFileInPieces) {
  testing::TempWorkspace workspace;
  EXPECT_FALSE(SwapsAnswerKeysInFolder({}, "EXP", "ann")) << "no log yet: the first subject";
  // More than the reader's piece of a megabyte: names counted across pieces.
  AnswerRow row;
  row.slide_base = "EXP";
  std::string log = AnswerLogHeader();
  for (int i = 0; log.size() < 2'500'000; ++i) {
    row.subject = "s" + std::to_string(i % 4001);
    log += AnswerLogRow(row);
  }
  workspace.WriteFile("answers.csv", log);
  for (const char* name : {"s0", "s1", "s3999", "s4000", "s4001", "nobody"}) {
    EXPECT_EQ(SwapsAnswerKeysInFolder({}, "EXP", name), SwapsAnswerKeys(log, "EXP", name)) << name;
  }
  EXPECT_TRUE(SwapsAnswerKeysInFolder({}, "EXP", "s3999"));
  EXPECT_FALSE(SwapsAnswerKeysInFolder({}, "EXP", "s4000"));
  EXPECT_TRUE(SwapsAnswerKeysInFolder({}, "EXP", "nobody")) << "4001 names before it";
  workspace.WriteFile("answers.csv", log + "1,2,3\r\n" + AnswerLogRow(row));
  EXPECT_FALSE(SwapsAnswerKeysInFolder({}, "EXP", "s1")) << "a bad row after the name: the log does not read";
}

// ---------------------------------------------------------------------------
// How a session runs: the interval, breaks, instructions, a returning name
// and the record of each session.

constexpr std::int64_t kMs = 1'000'000;

// The interval between slides: each onset 250 ms after the answer key, the
// time of each slide still from its own onset; the blank shows a cross in
// the middle of each pane and nothing else.
TEST(SlideShowFlow, TheIntervalPutsEachOnsetItsLengthAfterTheKey) {
  WatchedWorkstation bench("ann<Enter><wait 1>y<wait 0.5>n<wait 2>y" + kExaminerEnds);
  AddSlides(bench, 3);
  bench.ws.slides.Options.iti_ms = 250;
  bench.ws.slides.Options.fixation = true;
  int blanks = 0;
  bench.watch.at_pause = [&] {
    if (!WritePng(bench.frame, "blank" + std::to_string(++blanks) + ".png")) ADD_FAILURE() << "no snapshot";
    return std::string();
  };
  RunSlideShow(bench.ws);
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(std::stoll(rows[i][kOnsetColumn]) - std::stoll(rows[i - 1][kKeyColumn]), 250 * kMs) << i;
  }
  EXPECT_EQ(rows[1][AnswerLogColumn("rt_ms")], "500.000") << "from the slide's own onset";
  EXPECT_EQ(bench.watch.durations,
            (std::vector<MonoTime>{std::chrono::milliseconds(250), std::chrono::milliseconds(250)}))
      << "no interval after the last slide";
  ASSERT_EQ(blanks, 2);
  Framebuffer blank;
  ASSERT_TRUE(testing::LoadSnapshot("blank1.png", blank));
  for (const char pane : {'1', '2'}) {
    // Inside the frame, only the cross is lit: one glyph, in the middle.
    const WindowFrame f = bench.ws.screen.FrameOf(pane);
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = f.y1 + 1; y < f.y2; ++y) {
      for (int x = f.x1 + 1; x < f.x2; ++x) {
        if (blank.Row(y)[x] == 0) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(right, 0) << pane << ": no cross";
    EXPECT_LE(right - left, 7) << pane;
    EXPECT_LE(bottom - top, 7) << pane;
    EXPECT_NEAR((left + right) / 2.0, (f.x1 + f.x2) / 2.0, 4) << pane;
    EXPECT_NEAR((top + bottom) / 2.0, (f.y1 + f.y2) / 2.0, 4) << pane;
  }
  const WindowFrame m = bench.ws.screen.FrameOf('m');
  for (const auto& line : testing::WindowLines(blank, m.x1 + 1, m.y1 + 1, m.x2 - m.x1 - 1, m.y2 - m.y1 - 1))
    EXPECT_EQ(line, "") << "no question during the blank";
}

// The break comes after every second measured slide, not after the last,
// and only SPACE ends it; the trial numbers go on across it.
TEST(SlideShowFlow, TheBreakComesAfterEveryNMeasuredTrialsButNotAfterTheLast) {
  // One practice slide, then four measured ones: a break after the second
  // measured one, none after the fourth, which is the last.
  WorkstationBench bench(
      "ann<Enter>"
      "y"
      "yy"
      "<snap break.png>x<Enter>y<Space>"
      "yy"
      "<snap closing.png>" +
          kExaminerEnds,
      kEmptyDirectory);
  AddSlides(bench, 5);
  bench.ws.slides.Options.practice = 1;
  bench.ws.slides.Options.break_every = 2;
  RunSlideShow(bench.ws);
  Framebuffer shown;
  bench.Snapshot("break.png", shown);
  EXPECT_EQ(bench.Lines(shown, 'm').at(0), "Take a short break. Press SPACE to go on.");
  bench.Snapshot("closing.png", shown);
  EXPECT_EQ(bench.Lines(shown, 'm').at(0), "Thank you for taking the test.") << "no break after the last slide";
  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 5u) << "the keys x, Enter and y during the break answered nothing";
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kTrialColumn], std::to_string(i + 1));
}

// The instructions, paged: read off the screen page by page; only SPACE turns.
TEST(SlideShowFlow, TheInstructionsArePagedBeforeThePractice) {
  std::string text =
      "Two pictures are shown side by side. Press y when they show the same object, turned, and n "
      "when they show an object and its mirror image.\n\n";
  for (int line = 1; line <= 40; ++line) text += "Line " + std::to_string(line) + "\n";
  WorkstationBench bench("ann<Enter><snap page1.png>y<Space><snap page2.png>n<Space><snap slide.png>y" + kExaminerEnds,
                         kEmptyDirectory);
  AddSlides(bench, 1);
  bench.ws.slides.Options.instructions = "INS.TXT";
  bench.ws.slides.Options.instructions_text = text;
  RunSlideShow(bench.ws);
  const auto area = [&bench](const Framebuffer& shown) {
    const WindowFrame left = bench.ws.screen.FrameOf('1');
    const WindowFrame right = bench.ws.screen.FrameOf('2');
    return testing::WindowLines(shown, left.x1 + 8, left.y1 + 8, right.x2 - left.x1 - 16, right.y2 - left.y1 - 16, 0);
  };
  Framebuffer page1, page2, slide;
  bench.Snapshot("page1.png", page1);
  bench.Snapshot("page2.png", page2);
  bench.Snapshot("slide.png", slide);
  const auto first = area(page1);
  EXPECT_EQ(first.at(0), "Two pictures are shown side by side. Press y when they show the same object,");
  EXPECT_EQ(first.at(1), "turned, and n when they show an object and its mirror image.");
  EXPECT_EQ(first.at(3), "Line 1");
  EXPECT_EQ(first.back(), "SPACE: next page");
  const auto second = area(page2);
  EXPECT_NE(std::find(second.begin(), second.end(), "Line 40"), second.end());
  EXPECT_EQ(second.back(), "SPACE: start");
  EXPECT_EQ(bench.Lines(slide, 'm').at(0), "Same?") << "the slide after the last page";
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[0]), "ann  :y ") << "y and n on the pages answered nothing";
}

// A name with answers in the base: "n" asks for a name again and changes
// nothing; "y" runs the test and its answers replace the stored ones.
TEST(SlideShowFlow, AReturningNameIsAskedAboutBeforeItsAnswersAreReplaced) {
  const std::string save_ends =
      "XKELP<Enter>"
      "y"
      "nn";  // saved, no summary, no 1guy line
  WorkstationBench bench(
      "bob<Enter><snap asked.png>n"
      "cy<Enter>y" +
          save_ends +
          "bob<Enter>y"
          "n" +
          save_ends,
      kEmptyDirectory);
  testing::WriteImageFiles(bench.workspace, bench.graphics, bench.ws.slides, 2);
  bench.workspace.WriteFile("EXP.SLD", "\r\n \" 1 2 y bob   1.00 y\r\n");
  ASSERT_TRUE(bench.ws.slides.Load("EXP"));
  RunSlideShow(bench.ws);
  Framebuffer asked;
  bench.Snapshot("asked.png", asked);
  EXPECT_NE(bench.Text(asked, 'm').find("bob has answers in this slide base already. Replace them? (y/n)"),
            std::string::npos)
      << bench.Text(asked, 'm');
  EXPECT_EQ(FileText("EXP.SLD"), "\r\n \" 1 2 y bob   1.00 y cy    0.00 y\r\n") << "n: bob's answers stay";
  RunSlideShow(bench.ws);
  EXPECT_EQ(FileText("EXP.SLD"), "\r\n \" 1 2 y bob   0.00 n cy    0.00 y\r\n") << "y: replaced in place";
}

std::vector<LogRow> SessionRows() { return testing::FolderRows({}, /*sessions=*/true); }

// sessions.csv: a start and an end row for a completed, a "q" and an Esc
// session, each end row with its outcome and the trials presented.
TEST(SlideShowFlow, EverySessionIsRecordedWithItsOutcome) {
  WorkstationBench bench("ann<Enter>yyy" + kExaminerEnds +
                             "bob<Enter>yq"
                             "XKELP<Enter><Enter>n" +
                             "cy<Enter><Esc>" + kExaminerEnds,
                         kEmptyDirectory);
  AddSlides(bench, 3);  // correct y, n, y
  ASSERT_TRUE(bench.ws.slides.Save("EXP"));
  bench.workspace.WriteFile("EXP.EXP", "order = shuffled\nmax_run = 2\niti_ms = 100\nbreak_every = 5\n");
  ASSERT_TRUE(bench.ws.slides.Load("EXP"));
  RunSlideShow(bench.ws);
  RunSlideShow(bench.ws);
  RunSlideShow(bench.ws);
  const auto rows = SessionRows();
  ASSERT_EQ(rows.size(), 6u);
  const auto column = [](std::string_view name) {
    for (std::size_t i = 0; i < kSessionLogColumnCount; ++i)
      if (kSessionLogColumns[i] == name) return i;
    return kSessionLogColumnCount;
  };
  const std::vector<std::pair<std::string, std::string>> outcomes{{"completed", "3"}, {"quit", "2"}, {"escape", "1"}};
  const std::vector<std::string> subjects{"ann", "bob", "cy"};
  const auto answers = LogRows();
  for (std::size_t session = 0; session < 3; ++session) {
    const LogRow& start = rows[2 * session];
    const LogRow& end = rows[2 * session + 1];
    EXPECT_EQ(start[column("event")], "start");
    EXPECT_EQ(end[column("event")], "end");
    EXPECT_EQ(start[column("session_started")], end[column("session_started")]);
    EXPECT_EQ(start[column("subject")], subjects[session]);
    EXPECT_EQ(start[column("outcome")], "");
    EXPECT_EQ(start[column("trials")], "");
    EXPECT_EQ(end[column("outcome")], outcomes[session].first);
    EXPECT_EQ(end[column("trials")], outcomes[session].second);
    EXPECT_EQ(start[column("slide_base")], "EXP");
    EXPECT_EQ(start[column("slide_base_sha256")].size(), 64u);
    EXPECT_EQ(start[column("presentation")], "headless");
    EXPECT_EQ(start[column("refresh_hz")], "0.00");
    EXPECT_EQ(start[column("order")], "shuffled");
    EXPECT_EQ(start[column("max_run")], "2");
    EXPECT_EQ(start[column("iti_ms")], "100");
    EXPECT_EQ(start[column("break_every")], "5");
    EXPECT_EQ(start[column("practice")], "0");
    EXPECT_EQ(start[column("program_version")], std::string(ProgramVersion()));
    EXPECT_EQ(start[column("station")], HostName());
    EXPECT_FALSE(start[column("order_seed")].empty());
  }
  EXPECT_EQ(rows[0][column("order_seed")], answers.at(0)[kSeedColumn]) << "the seed of the answer rows";
  EXPECT_EQ(rows[0][column("slide_base_sha256")], SlidesSha256(bench.ws.slides.Slides));
}

// Answers saved into the base after each session change its file, never the
// hash the sessions record: that of the slides, which is the file's before
// any answer was stored. The rows say the scale and picture size on screen
// and the key as pressed beside the answer it meant.
TEST(SlideShowFlow, EverySessionOfOneBaseRecordsOneHashThoughEachSaveChangesTheFile) {
  const std::string saved =
      "XKELP<Enter>"
      "y"
      "nn";  // saved, no summary, no 1guy line
  WorkstationBench bench("ann<Enter>/z/" + saved + "bob<Enter>yny" + saved, kEmptyDirectory);
  AddSlides(bench, 3);  // correct y, n, y
  ASSERT_TRUE(bench.ws.slides.Save("EXP"));
  const std::string unanswered = Sha256Hex(FileText("EXP.SLD"));
  ASSERT_TRUE(bench.ws.slides.Load("EXP"));
  RunSlideShow(bench.ws);
  const std::string after_first = FileText("EXP.SLD");
  RunSlideShow(bench.ws);
  ASSERT_NE(Sha256Hex(after_first), unanswered) << "the first save stored answers";
  ASSERT_NE(FileText("EXP.SLD"), after_first) << "so did the second";
  const auto rows = SessionRows();
  ASSERT_EQ(rows.size(), 4u);
  for (const LogRow& row : rows) {
    EXPECT_EQ(row[SessionLogColumn("slide_base_sha256")], unanswered);
    EXPECT_EQ(row[SessionLogColumn("slide_base_sha256_of")], "slides");
    EXPECT_EQ(row[SessionLogColumn("scale_in_use")], "1") << "headless: the framebuffer is the picture";
    EXPECT_EQ(row[SessionLogColumn("picture_px")], "295");
  }
  const auto answers = LogRows();
  ASSERT_EQ(answers.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> pressed_meant{{"/", "y"}, {"z", "n"}, {"/", "y"},
                                                                       {"y", "y"}, {"n", "n"}, {"y", "y"}};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i][AnswerLogColumn("key_pressed")], pressed_meant[i].first) << "row " << i;
    EXPECT_EQ(answers[i][AnswerLogColumn("answer_key")], pressed_meant[i].second) << "row " << i;
  }
}

// The options' questions after the name: a typed age (asked again until it
// is one), sex by its key in either case, Esc at handedness leaving it empty;
// the answers go to both rows of the session, and the test runs after them.
TEST(SlideShowOptions, TheQuestionsAfterTheNameGoToTheSessionLog) {
  WorkstationBench bench(
      "ann<Enter><snap age.png>abc<Enter><snap again.png>34<Enter><snap sex.png>xF"
      "<snap hand.png><Esc>yny" +
          kExaminerEnds,
      kEmptyDirectory);
  AddSlides(bench, 3);
  ASSERT_TRUE(bench.ws.slides.Save("EXP"));
  bench.workspace.WriteFile("EXP.EXP", "questions = age, sex, handedness\n");
  ASSERT_TRUE(bench.ws.slides.Load("EXP"));
  RunSlideShow(bench.ws);
  const std::pair<const char*, const char*> asked[] = {
      {"age.png", "Your age in years (Esc: no answer):"},
      {"again.png", "Your age in years (Esc: no answer):"},
      {"sex.png", "Your sex: f female, m male, o other (Esc: no answer)"},
      {"hand.png", "Your handedness: r right, l left, a both (Esc: no answer)"},
  };
  for (const auto& [snap, question] : asked) {
    Framebuffer shown;
    bench.Snapshot(snap, shown);
    EXPECT_NE(bench.Text(shown, 'm').find(question), std::string::npos) << snap << ": " << bench.Text(shown, 'm');
  }
  const auto rows = SessionRows();
  ASSERT_EQ(rows.size(), 2u);
  for (const LogRow& row : rows) {
    EXPECT_EQ(row[SessionLogColumn("age")], "34");
    EXPECT_EQ(row[SessionLogColumn("sex")], "female");
    EXPECT_EQ(row[SessionLogColumn("handedness")], "");
  }
  EXPECT_EQ(LogRows().size(), 3u) << "every slide answered after the questions";
}

// ---------------------------------------------------------------------------
// The summary after a session, the checks before it, and the names and keys
// a subject is told.

// Five experiment slides of one object, image 1 beside images 2 to 6: angle
// classes 1 to 5 (20 to 100 degrees), all correct y, without a text.
template <class Bench>
void AddClassSlides(Bench& bench, std::vector<SubjectAnswer> answers = {}) {
  testing::WriteImageFiles(bench.workspace, bench.graphics, bench.ws.slides, 6);
  for (int n = 2; n <= 6; ++n) AddSlide(bench.ws.slides, 1, n, 'y', answers, " ");
}

// The summary as the examiner reads it: the means, then the lines below them.
struct ShownSummary {
  std::string means;
  std::vector<std::string> below;
};
ShownSummary SummaryIn(const WorkstationBench& bench, std::string_view file) {
  Framebuffer shown;
  bench.Snapshot(file, shown);
  const int cell = bench.ws.screen.CellHeight;
  return {bench.Lines(shown, 'm', cell).at(0),
          {bench.Lines(shown, 'm', 3 * cell).at(0), bench.Lines(shown, 'm', 4 * cell).at(0)}};
}

std::string OneGuyFileLine(std::string_view name, std::string_view means) {
  return std::string(name) + "\t" + std::string(means) + "\r\n";
}

// The summary at the end of a session holds that session's answers alone,
// under the subject's name: after another subject, a session ended with Esc
// after two answers shows those two (the slides it never reached hold the
// first subject's answers, last in their lists), and its 1guy line is its own.
TEST(SessionSummary, ASessionEndedWithEscAfterAnotherSubjectSummarisesItsOwnAnswers) {
  const std::string save_summary =
      "XKELP<Enter>n"
      "<snap summary.png>x"
      "y";
  WorkstationBench bench("ann<Enter><wait 1>y<wait 2>y<wait 3>y<wait 4>y<wait 5>y" + save_summary +
                             "bob<Enter><wait 0.5>y<wait 0.75>y<Esc>"
                             "XKELP<Enter>n"
                             "<snap bob.png>x"
                             "y",
                         kEmptyDirectory);
  AddClassSlides(bench);
  RunSlideShow(bench.ws);
  RunSlideShow(bench.ws);
  const ShownSummary ann = SummaryIn(bench, "summary.png");
  EXPECT_EQ(ann.means, "0.00  1.00  2.00  3.00  4.00  5.00  0.00  0.00  0.00  0.00");
  EXPECT_EQ(ann.below,
            (std::vector<std::string>{"Subject: ann", "5 slides counted: the same-object slides without a text."}));
  const ShownSummary bob = SummaryIn(bench, "bob.png");
  EXPECT_EQ(bob.means, "0.00  0.50  0.75  0.00  0.00  0.00  0.00  0.00  0.00  0.00") << "not ann's 3.00, 4.00, 5.00";
  EXPECT_EQ(bob.below,
            (std::vector<std::string>{"Subject: bob", "2 slides counted: the same-object slides without a text."}))
      << "the Esc counts as no answer";
  EXPECT_EQ(FileText("1guy.1gr"),
            OneGuyHeaderLine() + OneGuyFileLine("ann  ", "0.00\t1.00\t2.00\t3.00\t4.00\t5.00\t0.00\t0.00\t0.00\t0.00") +
                OneGuyFileLine("bob  ", "0.00\t0.50\t0.75\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00"));
}

// A returning subject whose answers are replaced: the replaced records keep
// their place before another subject's, and the slides this session did not
// reach keep the old answers; the summary and the 1guy line hold this
// session's answer alone.
TEST(SessionSummary, AReturningSubjectsSummaryHoldsOnlyTheAnswersOfThisSession) {
  WorkstationBench bench(
      "ann<Enter>y"
      "<wait 1.5>y<Esc>"
      "XKELP<Enter>n"
      "<snap summary.png>x"
      "y",
      kEmptyDirectory);
  AddClassSlides(bench, {Answer("ann  ", 9.0, 'y'), Answer("bob  ", 7.0, 'y')});
  RunSlideShow(bench.ws);
  const ShownSummary ann = SummaryIn(bench, "summary.png");
  EXPECT_EQ(ann.means, "0.00  1.50  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00");
  EXPECT_EQ(ann.below,
            (std::vector<std::string>{"Subject: ann", "1 slide counted: the same-object slides without a text."}));
  EXPECT_EQ(FileText("1guy.1gr"),
            OneGuyHeaderLine() + OneGuyFileLine("ann  ", "0.00\t1.50\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00"));
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[0]), "ann  :y bob  :y ") << "replaced in place";
}

// A session without a measured answer offers no summary: Esc at the first
// slide, and a session of practice slides alone. The scripts hold no key for
// a summary: one asked for would run out of keys.
TEST(SessionSummary, ASessionWithoutAMeasuredAnswerOffersNoSummary) {
  for (const std::size_t practice : {std::size_t{0}, std::size_t{4}}) {
    WorkstationBench bench(practice == 0 ? "ann<Enter><Esc>"
                                           "XKELP<Enter>n"
                                         : "ann<Enter>yyyy<Esc>"
                                           "XKELP<Enter>n",
                           kEmptyDirectory);
    AddClassSlides(bench, {Answer("bob  ", 1.0, 'y')});
    bench.ws.slides.Options.practice = practice;
    bench.workspace.WriteFile("1guy.1gr", "as it was\r\n");
    RunSlideShow(bench.ws);
    EXPECT_EQ(FileText("1guy.1gr"), "as it was\r\n") << practice;
    EXPECT_EQ(bench.ws.screen.LastKey, '3');
  }
}

// What the session writes is tried before the first slide: a folder where
// sessions.csv or answers.csv cannot be written is said to the examiner at
// once, with the reason; "y" stops before any slide (nothing recorded), "n"
// runs the test. Files in the way stop the writes whoever runs the test.
TEST(SessionChecks, UnwritableRecordsAreSaidBeforeTheFirstSlide) {
  const struct {
    const char* name;
    bool sessions;       // a directory in the place of the run's session log, else of its answer log
    std::string action;  // before the file's name
    const char* reason;  // after it
    const char* answer;
  } cases[] = {
      {"the session log, stop", true, "Cannot append to ", ":", "y"},
      {"the answer log, stop", false, "Cannot write ", ": it is a directory, not a regular file", "y"},
      {"the answer log, go on", false, "Cannot write ", ": it is a directory, not a regular file", "n"},
  };
  for (const auto& c : cases) {
    const bool goes_on = std::string_view(c.answer) == "n";
    WorkstationBench bench(std::string("ann<Enter><snap told.png>") + c.answer +
                               // the closing message of the unwritten rows, no save, the summary, no 1guy
                               (goes_on ? "<snap slide.png>yyyyy"
                                          "XKELP<Enter>"
                                          "x"
                                          "n"
                                          "x"
                                          "n"
                                        : ""),
                           kEmptyDirectory);
    AddClassSlides(bench);
    const RunLogs logs = RunLogFiles(bench.ws.run_name);
    const std::string in_the_way = c.sessions ? logs.sessions : logs.answers;
    std::filesystem::create_directories(in_the_way);
    RunSlideShow(bench.ws);
    Framebuffer told;
    bench.Snapshot("told.png", told);
    const std::string shown = bench.Text(told, 'm');
    EXPECT_TRUE(shown.starts_with("Not everything this session writes can be written:")) << c.name << ": " << shown;
    EXPECT_NE(shown.find(c.action + in_the_way + c.reason), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("The answers of this session may be lost. Stop before the test? (y/n)"), std::string::npos)
        << c.name << ": " << shown;
    EXPECT_EQ(testing::InkInside(told, testing::WindowOf('1')), 0) << c.name << ": no slide yet";
    EXPECT_EQ(Keys(*bench.ws.slides.Slides[0]), goes_on ? "ann  :y " : "") << c.name;
    if (goes_on) {
      EXPECT_EQ(bench.SnapshotLines("slide.png", 't').at(0),
                "LumiveraKAZE 1.1: Look at the pictures and answer the question    (F1=Help) 1");
    }
  }
}

// A name that differs from one in use in case alone is asked about at the
// name prompt, whether the base or only the answer log has it: "n" asks for a
// name again, "y" takes it as typed. The very name in use and another name
// are not asked about.
TEST(SubjectNamePrompt, ANameDifferingInCaseAloneFromOneInUseIsAskedAbout) {
  AnswerRow logged;
  logged.slide_base = "OTHER";
  logged.subject = "A01";
  const struct {
    const char* name;
    bool in_base;  // else in the log only
    const char* typed;
    bool asked;
  } cases[] = {
      {"in the base", true, "a01", true},
      {"in the log only", false, "a01", true},
      {"the very name in the log", false, "A01", false},
      {"another name", true, "a02", false},
  };
  for (const auto& c : cases) {
    // n: the name prompt again; the name typed again and taken with y.
    WorkstationBench bench(std::string(c.typed) + "<Enter><snap asked.png>" +
                               (c.asked ? "n<snap again.png>a01<Enter>y" : "") +
                               "y"
                               "XKELP<Enter>nxn",
                           kEmptyDirectory);
    testing::WriteImageFiles(bench.workspace, bench.graphics, bench.ws.slides, 2);
    AddSlide(bench.ws.slides, 1, 2, 'y',
             c.in_base ? std::vector<SubjectAnswer>{Answer("A01  ", 1.0, 'y')} : std::vector<SubjectAnswer>{}, " ");
    if (!c.in_base) bench.workspace.WriteFile("answers.csv", AnswerLogHeader() + AnswerLogRow(logged));
    RunSlideShow(bench.ws);
    if (c.asked) {
      EXPECT_EQ(bench.SnapshotLines("again.png", 'm').at(0), "Give a short name (max5char) for the subject:") << c.name;
    }
    Framebuffer asked;
    bench.Snapshot("asked.png", asked);
    const std::string shown = bench.Text(asked, 'm');
    EXPECT_EQ(shown.starts_with("a01 is not A01, who has answers already: the BIDS export and the analyses take names "
                                "that differ only in case for one subject. Go on with this name? (y/n)"),
              c.asked)
        << c.name << ": " << shown;
    std::string stored;
    for (const SubjectAnswer& a : bench.ws.slides.Slides[0]->Answers) stored += a.Name.str() + std::string(",");
    EXPECT_EQ(stored, std::string(c.in_base ? "A01  ," : "") + c.typed + "  ,") << c.name;
  }
}

// The instructions name the subject's keys through {same} and {different},
// filled from the key map of the session, and F1 on a slide names every key
// that answers: under alternating keys the second subject's are swapped;
// under fixed keys "/" and "z" answer too and are named.
TEST(SubjectKeys, TheInstructionsAndTheHelpNameTheKeysOfTheSessionsKeyMap) {
  const std::string closing = "XKELP<Enter>nxn";
  WorkstationBench bench("ann<Enter><snap ann.png><Space><F1><snap ann-help.png>y" + closing +
                             "bob<Enter><snap bob.png><Space><F1><snap bob-help.png>y" + closing +
                             "cy<Enter><snap cy.png><Space><F1><snap cy-help.png>y" + closing,
                         kEmptyDirectory);
  AddClassSlides(bench);
  bench.ws.slides.Slides.resize(1);
  bench.ws.slides.Name = "EXP";
  bench.ws.slides.Options.instructions = "INS.TXT";
  bench.ws.slides.Options.instructions_text =
      "Press {same} when both show one object, {different} when they do not.\nKeys: {same}/{different}; {other} stays.";
  const auto page = [&bench](std::string_view file) {
    Framebuffer shown;
    bench.Snapshot(file, shown);
    const WindowFrame left = bench.ws.screen.FrameOf('1');
    const WindowFrame right = bench.ws.screen.FrameOf('2');
    auto lines =
        testing::WindowLines(shown, left.x1 + 8, left.y1 + 8, right.x2 - left.x1 - 16, right.y2 - left.y1 - 16, 0);
    lines.resize(2);
    return lines;
  };
  const struct {
    const char* subject;
    AnswerKeys keys;
    std::vector<std::string> instructions;
    const char* help;
  } cases[] = {
      {"ann",
       AnswerKeys::kAlternate,
       {"Press y or / when both show one object, n or z when they do not.", "Keys: y or //n or z; {other} stays."},
       "Use the keys 'y' or '/' for yes, 'n' or 'z' for no, to answer the question, 'q' to quit the test."},
      {"bob",
       AnswerKeys::kAlternate,
       {"Press y or z when both show one object, n or / when they do not.", "Keys: y or z/n or /; {other} stays."},
       "Use the keys 'y' or 'z' for yes, 'n' or '/' for no, to answer the question, 'q' to quit the test."},
      {"cy",
       AnswerKeys::kFixed,
       {"Press y or / when both show one object, n or z when they do not.", "Keys: y or //n or z; {other} stays."},
       "Use the keys 'y' or '/' for yes, 'n' or 'z' for no, to answer the question, 'q' to quit the test."},
  };
  for (const auto& c : cases) {
    bench.ws.slides.Options.answer_keys = c.keys;
    RunSlideShow(bench.ws);
    EXPECT_EQ(page(std::string(c.subject) + ".png"), c.instructions) << c.subject;
    EXPECT_EQ(bench.HelpIn(std::string(c.subject) + "-help.png"), c.help) << c.subject;
  }
}

}  // namespace
}  // namespace kaze
