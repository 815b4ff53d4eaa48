// The status panel, the current-object lines and the file list in window `l`.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "platform/Settings.h"
#include "shell/HeadlessScreen.h"
#include "shell/StatusPanel.h"
#include "shell/Workstation.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::TempWorkspace;

class StatusPanelTest : public ::testing::Test {
 protected:
  std::vector<std::string> Panel(int first_y = 1) const {
    const WindowFrame f = ws.screen.FrameOf('l');
    return testing::WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1, first_y);
  }
  void AddDefinition(const char* name) {
    auto def = std::make_unique<ObjectDef>();
    def->Name = name;
    ASSERT_EQ(ws.objects.Add(std::move(def)), nullptr);
  }
  void AddSlideAnsweredBy(int subjects) {
    auto slide = std::make_unique<Slide>();
    slide->Answers.resize(static_cast<std::size_t>(subjects));
    ws.slides.AddSlide(std::move(slide));
  }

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
            (std::vector<std::string>{"   STATUS", "Objects:-1", "(File:DEFLT)", "Images:0", "Slides:0",
                                      "No test.", "(File:none)", ""}));
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("Memory:[0-9]+")));
  EXPECT_TRUE(std::regex_match(lines[9], std::regex("Disk:-?[0-9]+")));
}

TEST_F(StatusPanelTest, SlidesShowTestReadyOrTheTestedSubjects) {
  AddSlideAnsweredBy(0);
  ShowStatus(ws);
  EXPECT_EQ(Panel()[4], "Slides:1");
  EXPECT_EQ(Panel()[5], "Test ready.");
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
  ws.slides.Options = ExperimentOptions{SlideOrder::kShuffled, 12, true, AnswerKeys::kAlternate};
  ShowStatus(ws);
  const auto lines = Panel();
  EXPECT_EQ(lines[6], "(File:none)");
  EXPECT_EQ(lines[7], "Rnd P12F Alt") << "whole, not clipped by the panel's edge";
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("Memory:[0-9]+")));
}

TEST_F(StatusPanelTest, CurrentObjectIsItsPositionAndNameTitleObjectIsNone) {
  for (const char* name : {"KAZE ", "cube ", "a    ", "b    ", "pyram"}) AddDefinition(name);
  ShowCurrent(ws, "KAZE ");
  EXPECT_EQ(Panel()[1], "Objects:4");
  EXPECT_EQ(Panel()[11], "Current:");
  EXPECT_EQ(Panel()[12], "0. none");
  ShowCurrent(ws, "pyram");
  EXPECT_EQ(Panel()[12], "4. pyram");
  ShowCurrent(ws, "new  ");
  EXPECT_EQ(Panel()[12], "5. new");
}

TEST_F(StatusPanelTest, FileListShowsMatchingNamesUnderExistent) {
  ShowFileList(ws, "?????.STR");
  EXPECT_EQ(Panel(1)[0], "Existent:");
  EXPECT_EQ(Panel(10)[0], "");
  workspace.WriteFile("DEFLT.STR", "");
  workspace.WriteFile("other.str", "");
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
