// Two workstations on one folder, as labs share one: both load the same slide
// base, both run a session and save. The second save finds the file changed
// by the first and asks for another name; every answer is kept, in a slide
// base and exactly once in the folder's answer logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "experiment/ExperimentFixtures.h"
#include "experiment/SlideShow.h"
#include "protocol/AnswerLog.h"
#include "support/RunLogs.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::kEmptyDirectory;
using testing::WorkstationBench;

TEST(TwoWorkstations, TheSecondSaveIsRefusedAndNoAnswerIsLost) {
  WorkstationBench first(
      "ann<Enter>y"
      "XKELP<Enter>"
      "y"
      "nn",
      kEmptyDirectory);
  WorkstationBench second(
      "bob<Enter>n"
      "XKELP<Enter>"
      "y"
      "<snap said.png>x"
      "two<Enter>"
      "nn",
      kEmptyDirectory);
  std::filesystem::current_path(first.workspace.Path());  // one folder for both
  testing::WriteImageFiles(first.workspace, first.graphics, first.ws.slides, 2);
  first.workspace.WriteFile("EXP.SLD", "first\r\n \" 1 2 y\r\n");
  ASSERT_TRUE(first.ws.slides.Load("EXP"));
  ASSERT_TRUE(second.ws.slides.Load("EXP"));

  RunSlideShow(first.ws);
  RunSlideShow(second.ws);

  EXPECT_EQ(FileText("EXP.SLD"), "first\r\n \" 1 2 y ann   0.00 y\r\n") << "the first save stands";
  Framebuffer said;
  ASSERT_TRUE(testing::LoadSnapshot(first.workspace.Path() / "said.png", said));
  EXPECT_EQ(second.Lines(said, 'm').at(0), "EXP.SLD was changed by another program since it was loaded. Save");
  EXPECT_EQ(FileText("TWO.SLD"), "\r\n \" 1 2 y bob   0.00 n\r\n") << "the second session's answers, saved apart";
  const auto rows = testing::FolderRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][AnswerLogColumn("subject")], "ann");
  EXPECT_EQ(rows[1][AnswerLogColumn("subject")], "bob");
}

}  // namespace
}  // namespace kaze
