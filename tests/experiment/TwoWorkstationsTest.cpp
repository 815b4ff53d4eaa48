// Two workstations on one folder, as labs share one: both load the same slide
// base, both run a session and save. The second save finds the file changed
// by the first and asks for another name; every answer is kept, in a slide
// base and exactly once in the shared answer log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "experiment/ExperimentFixtures.h"
#include "experiment/SlideShow.h"
#include "protocol/AnswerLog.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::kEmptyDirectory;
using testing::WorkstationBench;

TEST(TwoWorkstations, TheSecondSaveIsRefusedAndNoAnswerIsLost) {
  WorkstationBench first("ann<Enter>y" "XKELP<Enter>" "y" "nn", kEmptyDirectory);
  WorkstationBench second("bob<Enter>n" "XKELP<Enter>" "y" "<snap said.png>x" "two<Enter>" "nn", kEmptyDirectory);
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
  const auto log = ParseAnswerLog(FileText(kAnswerLogFile));
  ASSERT_TRUE(log) << log.error().Message();
  ASSERT_EQ(log->rows.size(), 2u);
  EXPECT_EQ(log->rows[0].fields[AnswerLogColumn("subject")], "ann");
  EXPECT_EQ(log->rows[1].fields[AnswerLogColumn("subject")], "bob");
}

}  // namespace
}  // namespace kaze
