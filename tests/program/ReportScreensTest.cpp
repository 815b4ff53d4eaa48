// The report screens of the slide management and the main menu: they ask for
// the name under the list of the report's files and write (or do not write)
// the file.
#include "experiment/Reports.h"
#include "workshop/SlideManagement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "experiment/ExperimentFixtures.h"
#include "platform/DirectoryListing.h"
#include "protocol/ReportFixtures.h"
#include "protocol/ReportTexts.h"

namespace kaze {
namespace {

using testing::AddSlide;
using testing::Answer;
using testing::Exists;
using testing::FileText;
using testing::kBobLine;
using testing::kEmptyDirectory;
using testing::kThreeSubjectReport;
using testing::ThreeSubjectBase;
using testing::TwoSubjectBase;
using testing::WorkstationBench;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The screens.

TEST(WriteSlideReportTest, LeavesLastKeyEight) {
  // Once with the report written and once with the prompt left by <Esc>: the key left behind must
  // be the same.
  for (const char* script : {"rep<Enter>", "<Esc>"}) {
    WorkstationBench h(script, kEmptyDirectory);
    ThreeSubjectBase(h.ws.slides);
    WriteSlideReport(h.ws);
    EXPECT_EQ(h.ws.screen.LastKey, '8') << script;
  }
}

TEST(WriteSlideReportTest, AFailedWriteSaysWhyAndWaitsForAKey) {
  WorkstationBench h("rep<Enter>x", kEmptyDirectory);
  // A directory under the report's name makes the write fail whatever the user's rights. The bench
  // comes first because the relative name has to be resolved in its workspace.
  std::filesystem::create_directory("rep.REP");
  ThreeSubjectBase(h.ws.slides);
  WriteSlideReport(h.ws);
  EXPECT_TRUE(h.Lines('m')[0].starts_with("Cannot write rep.REP:"));
  EXPECT_EQ(h.Lines('m')[2], "Press any key...");
  // The failed write must not have replaced the directory by a file.
  EXPECT_TRUE(std::filesystem::is_directory("rep.REP"));
  EXPECT_EQ(h.ws.screen.LastKey, '8');
}

TEST(OneGuyReportTest, ShowsTheMeansInWindowMThenSavesToANewFileWithItsHeader) {
  // The snapshot is taken while the summary waits for a key. "x" closes it and "y" answers the
  // question; since the name is passed in, no prompt for one follows.
  WorkstationBench h("<snap summary.png>xy", kEmptyDirectory);
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  EXPECT_EQ(FileText("1guy.1gr"), OneGuyHeaderLine() + std::string(kBobLine));
  EXPECT_EQ(h.Lines('m')[0], "Do you want to save 1guy?");

  Framebuffer shown;
  ASSERT_TRUE(testing::LoadSnapshot("summary.png", shown));
  const WindowFrame m = h.ws.screen.FrameOf('m');
  // Reads the text row that starts y pixels below the top inside the frame. The width x2 - x1 - 1
  // leaves out both border columns: from 10 to 20 there are 9 columns between.
  const auto line = [&](int y) {
    return testing::WindowLines(shown, m.x1 + 1, m.y1 + 1, m.x2 - m.x1 - 1, m.y2 - m.y1 - 1, y)[0];
  };
  EXPECT_EQ(line(1), "0     20    40    60    80    100   120   140   160   180");
  EXPECT_EQ(line(h.ws.screen.CellHeight), "0.75  0.00  0.00  0.00  2.00  0.00  0.00  0.00  0.00  100.50");
}

// Both subject reports say how many slides they took and how many they left
// out for a text, counted here by hand: of TwoSubjectBase's six same-object
// slides the 1guy report leaves out "Same?" and the long question, the All
// guys report only the long question (its test is a text under 7
// characters). A base whose slides all have a question gives nothing, and
// says so; the files stay as they were.
TEST(SubjectReportScreens, SayHowManySlidesTheyCountedAndThatTextsAreLeftOut) {
  const auto questions = [](SlideBase& base) {
    AddSlide(base, 3, 7, 'y', {Answer("ANNA ", 1.52, 'y')}, "Is it the same object?");
    AddSlide(base, 15, 15, 'y', {Answer("ANNA ", 1.00, 'y')}, "Same or mirrored?");
  };
  struct Case {
    void (*base)(SlideBase&);
    Lines one_guy;   // below the means, from the fourth line
    Lines all_guys;  // above the All guys name prompt
    std::string one_guy_file;
    std::string all_guys_file;
  };
  const Case cases[] = {
      {TwoSubjectBase,
       {"Subject: BOB", "4 slides counted: the same-object slides without a text.",
        "2 same-object slides with a text are left out."},
       {"5 slides counted: the same-object slides without a text.", "", "1 same-object slide with a text is left out."},
       OneGuyHeaderLine() + std::string(kBobLine),
       "0101000123015203000007\r\n02007505000200    9999\r\n"},
      {questions,
       {"Subject: ANNA", "0 slides counted: the same-object slides without a text.",
        "2 same-object slides with a text are left out."},
       {"0 slides counted: the same-object slides without a text.", "",
        "2 same-object slides with a text are left out."},
       OneGuyHeaderLine() + "ANNA \t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n",
       "01\r\n"},
  };
  for (const Case& c : cases) {
    WorkstationBench h(
        "<snap summary.png>xy"
        "all<snap prompt.png><Enter>",
        kEmptyDirectory);
    c.base(h.ws.slides);
    OneGuyReport(h.ws, "1guy");
    AllGuysReport(h.ws);
    Framebuffer summary;
    h.Snapshot("summary.png", summary);
    const WindowFrame m = h.ws.screen.FrameOf('m');
    Lines below;
    for (int line = 3; line < 6; ++line) {
      below.push_back(testing::WindowLines(summary, m.x1 + 1, m.y1 + 1, m.x2 - m.x1 - 1, m.y2 - m.y1 - 1,
                                           line * h.ws.screen.CellHeight)[0]);
    }
    EXPECT_EQ(below, c.one_guy);
    Lines above = h.SnapshotLines("prompt.png", 'm');
    EXPECT_EQ(above.at(3), "Give a (max 5 char) name for the All guys report:all");
    above.resize(3);
    EXPECT_EQ(above, c.all_guys);
    EXPECT_EQ(FileText("1guy.1gr"), c.one_guy_file) << "the file has the means alone";
    EXPECT_EQ(FileText("all.agr"), c.all_guys_file);
  }
}

TEST(OneGuyReportTest, AnExistingFileGetsOneMoreLineAndNoSecondHeader) {
  WorkstationBench h("xy", kEmptyDirectory);
  // The old text ends in a line break, so the new line starts on a row of its own.
  const std::string old = OneGuyHeaderLine() + "ANNA \t1.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n";
  h.workspace.WriteFile("1guy.1gr", old);
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  EXPECT_EQ(FileText("1guy.1gr"), old + std::string(kBobLine));
}

TEST(OneGuyReportTest, OnlyYSaves) {
  // "x" only closes the summary; the second key is the answer. "Y" is among the refusals, so the
  // case of the letter counts.
  for (const char* script : {"xn", "xY", "x<Esc>"}) {
    WorkstationBench h(script, kEmptyDirectory);
    TwoSubjectBase(h.ws.slides);
    OneGuyReport(h.ws, "1guy");
    EXPECT_FALSE(Exists("1guy.1gr")) << script;
  }
}

TEST(OneGuyReportTest, AnExtendedKeyLeavesTheSummaryWhole) {
  WorkstationBench h("<F1>y", kEmptyDirectory);  // its scan code must not answer the question
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  // F1 reaches a program as a zero and the scan code 59. Left unread, the 59 would answer the
  // question as ";", and nothing would be saved.
  EXPECT_EQ(FileText("1guy.1gr"), OneGuyHeaderLine() + std::string(kBobLine));
}

// Each report asks for its name under the list of its files and writes the
// named file, replacing an old one (the 1guy report adds to it instead).
TEST(ReportScreensTest, EachReportWritesTheNamedFileUnderTheListOfItsFiles) {
  struct Case {
    void (*report)(Workstation&);
    void (*base)(SlideBase&);
    const char* script;
    const char* old_file;  // shown in the list, before the new file
    const char* file;
    std::string expected;
    const char* prompt_line;
    std::size_t prompt_at = 0;  // the prompt's line in window m
  };
  const auto one_guy = [](Workstation& ws) { OneGuyReport(ws, ""); };
  const Case cases[] = {
      {WriteSlideReport, ThreeSubjectBase, "rep<Enter>", "OLD.REP", "rep.REP", std::string(kThreeSubjectReport),
       "Give a name for the report file (max5chrs): rep"},
      {one_guy, TwoSubjectBase, "xyrep<Enter>", "OLD.1GR", "rep.1gr", OneGuyHeaderLine() + std::string(kBobLine),
       "Give a (max 5 char) name for the 1guy report:rep"},
      {AllGuysReport, TwoSubjectBase, "rep<Enter>", "OLD.agr", "rep.agr",
       "0101000123015203000007\r\n02007505000200    9999\r\n", "Give a (max 5 char) name for the All guys report:rep",
       3},
  };
  for (const Case& c : cases) {
    WorkstationBench h(c.script, kEmptyDirectory);
    h.workspace.WriteFile(c.old_file, "");
    if (c.report != one_guy)
      h.workspace.WriteFile(c.file, "an old report, longer than the new one ......................");
    c.base(h.ws.slides);
    c.report(h.ws);
    EXPECT_EQ(FileText(c.file), c.expected) << c.file;
    EXPECT_EQ(h.Lines('l', 10)[0], c.old_file) << c.file;
    EXPECT_EQ(h.Lines('m').at(c.prompt_at), c.prompt_line) << c.file;
  }
}

TEST(ReportScreensTest, AnEmptyNameOrEscAtTheNamePromptWritesNothing) {
  struct Case {
    void (*report)(Workstation&);
    const char* script;
  };
  const auto one_guy = [](Workstation& ws) { OneGuyReport(ws, ""); };
  for (const Case c : {Case{WriteSlideReport, "<Enter>"}, Case{WriteSlideReport, "re<Esc>"}, Case{one_guy, "xy<Enter>"},
                       Case{one_guy, "xyab<Esc>"}, Case{AllGuysReport, "<Enter>"}, Case{AllGuysReport, "al<Esc>"}}) {
    WorkstationBench h(c.script, kEmptyDirectory);
    TwoSubjectBase(h.ws.slides);
    c.report(h.ws);
    EXPECT_EQ(files::ListMatching("*.*")->size(), 0u) << c.script;
  }
}

}  // namespace
}  // namespace kaze
