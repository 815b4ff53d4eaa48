// A session in a folder that takes no file, through the whole program: the
// examiner is told before the first slide, with every record that cannot be
// written, and may stop there. Permissions do not stop the superuser: run as
// root, the program is run as the user nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/Pictures.h"
#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::TempWorkspace;

TEST(ReadOnlyFolder, TheExaminerIsToldBeforeTheFirstSlideAndMayStop) {
  std::string launcher;
  if (geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "run as root without setpriv to run as nobody";
    launcher = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  std::filesystem::create_directory(workspace.Path() / "images");
  for (int n = 1; n <= 2; ++n) workspace.WriteFile("images/IMA." + std::to_string(n), std::string(43666, '\0'));
  workspace.WriteFile("EXP.SLD", "\r\n \" 1 2 y\r\n");
  // Snapshots go to a folder of their own that anyone may write.
  const auto shots = workspace.Path() / "shots";
  std::filesystem::create_directory(shots);
  std::filesystem::permissions(shots, std::filesystem::perms::all);
  const std::string script =
      "x2"
      "6exp<Enter>"
      "0"
      "3ann<Enter><snap shots/told.png>y<snap shots/menu.png>"
      "0<Space>";
  workspace.WriteFile("keys.txt", script);  // written before the folder is closed
  std::filesystem::permissions(workspace.Path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const auto run = testing::RunHeadless(workspace.Path(), script, "", launcher);
  std::filesystem::permissions(workspace.Path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  Framebuffer told;
  ASSERT_TRUE(testing::LoadSnapshot(shots / "told.png", told));
  std::string shown;
  for (const std::string& line : testing::LinesOf(told, testing::WindowOf('m'))) shown += line + " ";
  for (const char* reason :
       {"Not everything this session writes can be written:", "Cannot make directory logs:",
        "Cannot create logs/answers-", "The slide base cannot be saved: Cannot make a file in the working folder:",
        "The answers of this session may be lost. Stop before the test? (y/n)"}) {
    EXPECT_NE(shown.find(reason), std::string::npos) << reason << " in: " << shown;
  }
  EXPECT_EQ(testing::LinesOf(told, testing::WindowOf('t')).at(0).find("Look at the pictures"), std::string::npos)
      << "no slide was shown";
  Framebuffer menu;
  ASSERT_TRUE(testing::LoadSnapshot(shots / "menu.png", menu));
  EXPECT_EQ(testing::LinesOf(menu, testing::WindowOf('m')).at(0), "Main Menu") << "y stopped before the first slide";
  EXPECT_EQ(FileText(workspace.Path() / "EXP.SLD"), "\r\n \" 1 2 y\r\n");
  EXPECT_FALSE(std::filesystem::exists(workspace.Path() / "logs"));
}

}  // namespace
}  // namespace kaze
