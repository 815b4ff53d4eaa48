// The status panel, the current-object lines and the file list in window `l`.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>

#include "platform/Machine.h"
#include "platform/NumberFormat.h"
#include "platform/Settings.h"
#include "shell/StatusPanel.h"
#include "shell/Workstation.h"
#include "support/TempWorkspace.h"
#include "support/WorkstationBench.h"

namespace kaze {
namespace {

using testing::TempWorkspace;

// Checks window `l` as a user sees it: the panel is drawn into a framebuffer and its characters
// are read back as lines of text. A test fills the object and slide bases of a real Workstation
// directly, calls ShowStatus, ShowCurrent or ShowFileList, and then looks at the lines that Panel
// returns. The Workstation runs on a headless console inside a temporary workspace, so the file
// list shows just what the test wrote there.
class StatusPanelTest : public ::testing::Test {
 protected:
  // Reads the area inside the frame: `l`, framed 526,17 to 636,158, gives 109 by 140 pixels from
  // 527,18, which is room for 13 characters of 8 pixels. The argument first_y is the pixel row
  // within that area where the first line of text begins.
  std::vector<std::string> Panel(int first_y = 1) const {
    const WindowFrame f = ws.screen.FrameOf('l');
    return testing::WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1, first_y);
  }
  // The base takes ownership of the definition. A failed ASSERT here leaves just this helper, and
  // the calling test goes on.
  void AddDefinition(const char* name) {
    auto def = std::make_unique<ObjectDef>();
    def->Name = name;
    ASSERT_EQ(ws.objects.Add(std::move(def)), nullptr);
  }
  // The size of Answers stands for the number of subjects tested; the answers themselves keep
  // their default value.
  void AddSlideAnsweredBy(int subjects) {
    auto slide = std::make_unique<Slide>();
    slide->Answers.resize(static_cast<std::size_t>(subjects));
    ws.slides.AddSlide(std::move(slide));
  }

  // The order of these members matters, since they are built from top to bottom: graphics and
  // console take the frame, and ws takes settings, graphics and console.
  TempWorkspace workspace;
  Framebuffer frame;
  Graphics graphics{frame};
  HeadlessConsole console{frame, {}};
  Settings settings;
  Workstation ws{settings, graphics, console};
};

TEST_F(StatusPanelTest, EmptyBasesShowMinusOneObjectAndNoTest) {
  ws.objects.Name = "DEFLT";
  ASSERT_TRUE(ws.slides.Load(""));
  ShowStatus(ws);
  const auto lines = Panel();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"   STATUS", "Objects:-1", "(File:DEFLT)", "Images:0", "Slides:0", "No test.",
                                      "(File:none)", ""}));
  // The sizes depend on the machine, so just their form is checked: a plain count, or a number
  // with at most one decimal and a unit.
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("Memory:([0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])")));
  EXPECT_TRUE(std::regex_match(lines[9], std::regex("Disk:(-1|[0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])")));
}

// The bytes a panel size stands for: "829G" is 829e9.
double ShownBytes(const std::string& number) {
  constexpr std::string_view kUnits = "kMGTPE";
  double scale = 1.0;
  std::string digits = number;
  if (const auto unit = kUnits.find(number.back()); unit != std::string_view::npos) {
    // The place of the letter gives the power of 1000: `k` at 0 means 1000, `M` at 1 a million, so
    // "1.5M" is 1.5e6.
    scale = std::pow(1000.0, static_cast<double>(unit + 1));
    digits.pop_back();
  }
  return std::stod(digits) * scale;
}

TEST_F(StatusPanelTest, FreeMemoryAndDiskAreShownWholeWithAUnitWhenLong) {
  // Today's machines have 10 to 12 digit byte counts: in bytes they would be cut at the panel's edge.
  ShowStatus(ws);
  const struct {
    std::size_t line;
    const char* label;
    std::int64_t bytes;  // read again now: the free sizes move a little between two readings
  } cases[] = {{8, "Memory:", FreeMemoryBytes()}, {9, "Disk:", FreeDiskBytes()}};
  const std::regex whole("(-1|[0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])");
  for (const auto& c : cases) {
    const std::string line = Panel().at(c.line);
    ASSERT_EQ(line.rfind(c.label, 0), 0u) << line;
    const std::string number = line.substr(std::string_view(c.label).size());
    ASSERT_TRUE(std::regex_match(number, whole)) << line;
    EXPECT_LE(line.size(), 13u) << line << ": 13 characters fit the panel";
    if (c.bytes < 0) continue;
    // Rounding to one decimal can shift a number near 1 by 0.05, or 5 percent; the rest of the 6
    // percent allows for drift between the two readings.
    EXPECT_NEAR(ShownBytes(number), static_cast<double>(c.bytes), 0.06 * static_cast<double>(c.bytes)) << line;
    // "Memory:" leaves 6 of the 13 characters for digits and "Disk:" leaves 8, so counts up to
    // that length must appear without a unit.
    if (FormatInteger(c.bytes).size() + std::string_view(c.label).size() <= 13) {
      EXPECT_EQ(number.find_first_of("kMGTPE"), std::string::npos) << line << ": a count that fits stays in bytes";
    }
  }
}

TEST_F(StatusPanelTest, SlidesShowTestReadyOrTheTestedSubjects) {
  AddSlideAnsweredBy(0);
  ShowStatus(ws);
  EXPECT_EQ(Panel()[4], "Slides:1");
  EXPECT_EQ(Panel()[5], "Test ready.");
  // The untested slide has to go first, so that the slides left agree on three subjects. The panel
  // then shows subjects, 3, and not the 6 answers of both slides together.
  ws.slides.Clear();
  AddSlideAnsweredBy(3);
  AddSlideAnsweredBy(3);
  ShowStatus(ws);
  EXPECT_EQ(Panel()[4], "Slides:2");
  EXPECT_EQ(Panel()[5], "Tested:3");
}

TEST_F(StatusPanelTest, TheExperimentOptionsStandUnderTheSlideBase) {
  for (int n = 0; n < 20; ++n) AddSlideAnsweredBy(0);
  ShowStatus(ws);
  EXPECT_EQ(Panel()[7], "") << "no options, no line";
  // The options are set by hand, without an options file, so none of the checks made on reading
  // one apply here.
  ws.slides.Options = ExperimentOptions{};
  ws.slides.Options.order = SlideOrder::kShuffled;
  ws.slides.Options.practice = 12;
  ws.slides.Options.feedback = true;
  ws.slides.Options.answer_keys = AnswerKeys::kAlternate;
  ShowStatus(ws);
  const auto lines = Panel();
  EXPECT_EQ(lines[6], "(File:none)");
  EXPECT_EQ(lines[7], "Rnd P12F Alt") << "whole, not clipped by the panel's edge";
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("Memory:([0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])")));
  // How a session runs goes on a line of its own; the sizes move down one.
  ws.slides.Options.max_run = 3;
  ws.slides.Options.iti_ms = 250;
  ShowStatus(ws);
  EXPECT_EQ(Panel()[8], "R3 I250");
  ws.slides.Options.fixation = true;
  ws.slides.Options.break_every = 24;
  ws.slides.Options.instructions = "INS.TXT";
  ShowStatus(ws);
  const auto flow = Panel();
  EXPECT_EQ(flow[7], "Rnd P12F Alt");
  // The five parts R3, I250, +, B24 and T take 11 characters; four blanks between them would make
  // 15, more than the 13 that fit.
  EXPECT_EQ(flow[8], "R3I250+B24T") << "without blanks when they would not fit";
  EXPECT_TRUE(flow[9].starts_with("Memory:")) << flow[9];
  EXPECT_TRUE(flow[10].starts_with("Disk:")) << flow[10];
}

TEST_F(StatusPanelTest, CurrentObjectIsItsPositionAndNameTitleObjectIsNone) {
  // Names are padded to five characters. The title object comes first and has position 0, so five
  // definitions count as four objects, and an empty base shows -1.
  for (const char* name : {"KAZE ", "cube ", "a    ", "b    ", "pyram"}) AddDefinition(name);
  ShowCurrent(ws, "KAZE ");
  EXPECT_EQ(Panel()[1], "Objects:4");
  EXPECT_EQ(Panel()[11], "Current:");
  EXPECT_EQ(Panel()[12], "0. none");
  ShowCurrent(ws, "pyram");
  EXPECT_EQ(Panel()[12], "4. pyram");
  ShowCurrent(ws, "new  ");
  // A name that is not in the base gets the position after the last one, here 5, and its padding
  // is not shown.
  EXPECT_EQ(Panel()[12], "5. new");
}

TEST_F(StatusPanelTest, FileListShowsMatchingNamesUnderExistent) {
  ShowFileList(ws, "?????.STR");
  EXPECT_EQ(Panel(1)[0], "Existent:");
  EXPECT_EQ(Panel(10)[0], "");
  workspace.WriteFile("DEFLT.STR", "");
  workspace.WriteFile("other.str", "");
  // Five question marks stand for exactly five characters, so this seven-letter name is left out,
  // while other.str matches in spite of its case.
  workspace.WriteFile("TOOLONG.STR", "");
  workspace.WriteFile("notes.txt", "");
  ShowFileList(ws, "?????.STR");
  const auto names = Panel(10);  // names at y = i * CellHeight, without the + 1
  EXPECT_EQ(Panel(1)[0], "Existent:");
  EXPECT_EQ(names[0], "DEFLT.STR");
  EXPECT_EQ(names[1], "other.str");
  EXPECT_EQ(names[2], "");
}

}  // namespace
}  // namespace kaze
