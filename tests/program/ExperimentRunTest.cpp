// A whole experiment through the program: a slide base of experiment images
// loaded, two subjects taking the test with scripted times, every answer saved
// and every report written, each file compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::RunHeadless;
using testing::TempWorkspace;

TEST(ExperimentRun, TwoSubjectsTheirAnswersAndEveryReport) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  std::filesystem::create_directory(workspace.Path() / "images");
  for (int n = 1; n <= 20; ++n) workspace.WriteFile("images/IMA." + std::to_string(n), std::string(43666, '\0'));
  // Classes 4 (images 3 and 7) and 0 (15 and 15); 10 and 11 show two objects.
  workspace.WriteFile("EXP.SLD", "first\r\n \" 3 7 y\r\nsecond\r\n \" 15 15 y\r\nthird\r\n \" 10 11 n\r\n");
  const std::string closing =
      "XKELP<Enter>"
      "y"
      "x"
      "y";  // examiner, save, summary, save 1guy
  const auto run = RunHeadless(workspace.Path(),
                               "x2"
                               "6exp<Enter>"
                               "0"
                               "3ann<Enter><wait 1.52>y<wait 0.7>z<wait 2>n" +
                                   closing + "3bob<Enter><wait 1>/<wait 0.5>y<wait 3.2>y" + closing +
                                   "7all<Enter>"
                                   "x2"
                                   "8rep<Enter>"
                                   "0"
                                   "0<Space>");
  ASSERT_EQ(run.exit_code, 0) << run.err;

  EXPECT_EQ(FileText(workspace.Path() / "EXP.SLD"),
            "first\r\n \" 3 7 y ann   1.52 y bob   1.00 y\r\n"
            "second\r\n \" 15 15 y ann   0.70 n bob   0.50 y\r\n"
            "third\r\n \" 10 11 n ann   2.00 n bob   3.20 y\r\n");
  EXPECT_EQ(FileText(workspace.Path() / "1guy.1gr"),
            "Name\t0\t20\t40\t60\t80\t100\t120\t140\t160\t180\r\n"
            "ann  \t0.00\t0.00\t0.00\t0.00\t1.52\t0.00\t0.00\t0.00\t0.00\t0.00\r\n"
            "bob  \t0.50\t0.00\t0.00\t0.00\t1.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n");
  EXPECT_EQ(FileText(workspace.Path() / "all.agr"),
            "01    0152\r\n"
            "0200500100\r\n");
  EXPECT_EQ(FileText(workspace.Path() / "rep.REP"),
            "Subjects:\tann  \tbob  \tTotals\tMean time\tCorrect time\r\n"
            "Slide# 1\tC(1.52s)\tC(1.00s)\tC= 2,I= 0\t1.26\t1.26\r\n"
            "Slide# 2\tI(0.70s)\tC(0.50s)\tC= 1,I= 1\t0.60\t0.50\r\n"
            "Slide# 3\tC(2.00s)\tI(3.20s)\tC= 1,I= 1\t2.60\t2.00\r\n");
  // The log holds all six answers, whatever is saved.
  const std::string log = testing::RunLogText(workspace.Path());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 7);
  EXPECT_NE(log.find(",EXP,bob,3,10,11,false,,n,y,false,3200.000,3.20,"), std::string::npos) << log;
}

}  // namespace
}  // namespace kaze
