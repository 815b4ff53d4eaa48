// The whole program, run headless from key scripts in a temporary workspace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/Machine.h"
#include "program/MainProgram.h"
#include "support/Pictures.h"
#include "support/ProgramRun.h"
#include "support/ScreenText.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::DifferencesInside;
using testing::Frame;
using testing::InkInside;
using testing::LinesOf;
using testing::LoadSnapshot;
using testing::RunHeadless;
using testing::TempWorkspace;
using testing::WindowLines;

// Window 2 as the renderer draws the default base's title object there.
void RenderTitleInWindowTwo(Framebuffer& frame, const Angles& angles, bool filled) {
  // The view port is the inside of window 2, one pixel in from each side of the frame, so the
  // drawing leaves the border alone, as comparing the whole window with a snapshot needs.
  Graphics graphics(frame);
  graphics.SetViewPort(testing::WindowOf('2').x1 + 1, testing::WindowOf('2').y1 + 1, testing::WindowOf('2').x2 - 1,
                       testing::WindowOf('2').y2 - 1, false);
  // The base is loaded afresh on every call, so the tests that compare against this picture put
  // the default base in the workspace first.
  ObjectBase base;
  EXPECT_TRUE(LoadObjectBase(base, "deflt"));
  // Both calls get the same variable, so whatever the first Render leaves in zoom is what the
  // second starts from.
  double zoom = 0.0;
  Render(graphics, base, *base.First(), kPictureRect, angles, 10.0, zoom);
  // The filled picture comes from rendering a second time with the same arguments over the first
  // drawing; one call alone gives the picture the turning title is compared with.
  if (filled) Render(graphics, base, *base.First(), kPictureRect, angles, 10.0, zoom);
}

// Walks the four sides with both ends included, so the corners are read in both loops. A single
// pixel that is not colour 15 fails the frame.
bool BorderIsWhite(const Framebuffer& frame, const Frame& f) {
  for (int x = f.x1; x <= f.x2; ++x)
    if (frame.At(x, f.y1) != 15 || frame.At(x, f.y2) != 15) return false;
  for (int y = f.y1; y <= f.y2; ++y)
    if (frame.At(f.x1, y) != 15 || frame.At(f.x2, y) != 15) return false;
  return true;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own workspace
// and sees no files of another. Tests that need the default base copy it themselves.
class MainProgramTest : public ::testing::Test {
 protected:
  TempWorkspace workspace;
};

TEST_F(MainProgramTest, MainMenuScreenShowsLayoutMenuStatusAndPictures) {
  workspace.CopyDefaultBase();
  // The snapshot of the title is taken before any key. Then x ends the title and, being no menu
  // answer, leaves the main menu waiting for its snapshot; 0 leaves the menu and the space ends
  // the farewell.
  const auto run = RunHeadless(workspace.Path(), "<frames 30><snap title.png>x<snap menu.png>0<Space>");
  ASSERT_EQ(run.exit_code, 0) << run.err;

  Framebuffer menu;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "menu.png", menu));
  for (const Frame& f : {testing::WindowOf('t'), testing::WindowOf('M'), testing::WindowOf('m'), testing::WindowOf('l'),
                         testing::WindowOf('1'), testing::WindowOf('2')}) {
    EXPECT_TRUE(BorderIsWhite(menu, f)) << "frame at " << f.x1 << "," << f.y1;
  }
  for (int y = 18; y <= 157; ++y) EXPECT_EQ(menu.At(525, y), 0) << "gap between m and l at y " << y;

  EXPECT_EQ(testing::ReadCells(menu, 2, 2, 79),
            "LumiveraKAZE 1.1: Choose a module                                      F1: Help");
  const std::vector<std::string> expected_menu{"Main Menu",
                                               "",
                                               "1. Object Management",
                                               "2. Slide Management",
                                               "3. Slide Show",
                                               "4. Info on LumiveraKAZE",
                                               "5. Random IDF",
                                               "6. 1guy report",
                                               "7. All guys report"};
  const auto menu_lines = LinesOf(menu, testing::WindowOf('m'));
  // This must stop the test when lines are missing, since the next statement steps nine lines on
  // from begin(). Lines below the nine expected ones are not compared.
  ASSERT_GE(menu_lines.size(), expected_menu.size());
  EXPECT_EQ(std::vector<std::string>(menu_lines.begin(), menu_lines.begin() + expected_menu.size()), expected_menu);

  const auto status = LinesOf(menu, testing::WindowOf('l'));
  ASSERT_GE(status.size(), 10u);
  const std::vector<std::string> expected_status{"   STATUS", "Objects:1", "(File:DEFLT)", "Images:0",
                                                 "Slides:0",  "No test.",  "(File:none)",  ""};
  EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 8), expected_status);
  // Memory and disk depend on the machine, so only their form is checked: plain digits such as
  // 512, or digits with at most one decimal and a unit letter, such as 3.5G. The disk line may
  // also be -1.
  EXPECT_TRUE(std::regex_match(status[8], std::regex("Memory:([0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])"))) << status[8];
  EXPECT_TRUE(std::regex_match(status[9], std::regex("Disk:(-1|[0-9]+|[0-9]+(\\.[0-9])?[kMGTPE])"))) << status[9];

  EXPECT_GT(InkInside(menu, testing::WindowOf('1')), 500) << "the logo in window 1";
  Framebuffer filled_title;
  RenderTitleInWindowTwo(filled_title, {45, -45, 0}, true);
  // Without this the comparison below could pass with nothing drawn, since two blank windows do
  // not differ either.
  EXPECT_GT(InkInside(menu, testing::WindowOf('2')), 500);
  EXPECT_EQ(DifferencesInside(menu, filled_title, testing::WindowOf('2')), 0) << "the filled title object in window 2";

  // 30 polls found no key: the frame shown is the 30th, drawn at 85 - 29 degrees.
  Framebuffer title, turned_title;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "title.png", title));
  EXPECT_EQ(LinesOf(title, testing::WindowOf('m')).front(),
            "For HELP, press F1; to enter LumiveraKAZE, any other key...");
  // The first frame is drawn at 85 and each later one a degree lower, so the 30th has gone down 29
  // steps: 85 - 29 = 56. The other two angles stay 0, and a single render is enough because the
  // turning object is not filled.
  RenderTitleInWindowTwo(turned_title, {56, 0, 0}, false);
  EXPECT_GT(InkInside(title, testing::WindowOf('2')), 200);
  EXPECT_EQ(DifferencesInside(title, turned_title, testing::WindowOf('2')), 0) << "the turning title object";
}

TEST_F(MainProgramTest, FarewellEndsWithFinalMessageAndSupportContact) {
  workspace.CopyDefaultBase();
  // The snapshot stands between the 0 that leaves the menu and the space that ends the farewell;
  // after the space there would be no farewell screen left to picture.
  const auto run =
      RunHeadless(workspace.Path(), "x0<snap bye.png><Space>", "KAZE_SUPPORT_CONTACT=lab-support@example.org");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The output is compared whole, not searched, so an extra line or a different order of the two
  // lines fails too.
  EXPECT_EQ(run.out, "Thank you for using LumiveraKAZE v1.1\nFor support, contact: lab-support@example.org\n");
  Framebuffer bye;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "bye.png", bye));
  EXPECT_EQ(testing::ReadCells(bye, 2, 2, 40), "LumiveraKAZE 1.1: Good bye !");
  EXPECT_GT(InkInside(bye, testing::WindowOf('M')), 1000) << "the farewell in the Gothic font";
}

TEST_F(MainProgramTest, FarewellWithoutAContactLeavesTheSupportLineOut) {
  workspace.CopyDefaultBase();
  const auto run = RunHeadless(workspace.Path(), "x0<Space>");  // KAZE_SUPPORT_CONTACT unset
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Comparing the whole output also catches a support line printed with nothing after it.
  EXPECT_EQ(run.out, "Thank you for using LumiveraKAZE v1.1\n");
}

// A program that used up the key that ends the title would show the menu here and not the help,
// and the first line read from window 1 would differ.
TEST_F(MainProgramTest, KeyEndingTheTitleIsTheFirstMenuAnswer) {
  workspace.CopyDefaultBase();
  // F1 during the animation shows the main menu's help at once; the key after it answers.
  const auto run = RunHeadless(workspace.Path(), "<frames 3><F1><snap help.png><Esc><Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Framebuffer help;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "help.png", help));
  const auto lines = LinesOf(help, testing::WindowOf('1'), 0);
  ASSERT_FALSE(lines.empty());
  // Only the first 38 characters are compared, ending inside a word, so the rest of that line does
  // not matter.
  EXPECT_EQ(lines.front().substr(0, 38), "In each menu screen you may answer wit");
}

TEST_F(MainProgramTest, InfoScreenThenBack) {
  workspace.CopyDefaultBase();
  // The x after the first snapshot leaves the info screen, and the second snapshot shows where it
  // leads. The 0 then leaves the main menu and the space ends the farewell.
  const auto run = RunHeadless(workspace.Path(), "x4<snap info.png>x<snap back.png>0<Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Framebuffer info, back;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "info.png", info));
  EXPECT_EQ(testing::ReadCells(info, 2, 2, 79),
            "LumiveraKAZE 1.1: Just a small introduction... The rest is in the On-Line Help.");
  // The whole about paragraph is on screen, up to its last word.
  const auto lines = LinesOf(info, testing::WindowOf('m'));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "LumiveraKAZE");
  std::string paragraph;
  // The wrapped lines are joined again with one space between them and blank lines are skipped.
  // The check below therefore covers the words and their order, not the places where the screen
  // breaks the lines.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (!lines[i].empty()) paragraph += (paragraph.empty() ? "" : " ") + lines[i];
  }
  EXPECT_EQ(paragraph,
            "The aim of this program is to give graphic support to a psychology experiment on "
            "mental rotation: you build objects of flat polygons, photograph views of them, pair "
            "two views in a slide, and time how fast subjects tell same from different.");
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "back.png", back));
  EXPECT_EQ(LinesOf(back, testing::WindowOf('m')).front(), "Main Menu");
}

// Leaving with objects edited and not saved asks first: "n" goes back to the
// main menu, "y" leaves. Once saved, leaving asks nothing.
TEST_F(MainProgramTest, LeavingWithUnsavedObjectsAsksFirst) {
  workspace.CopyDefaultBase();
  // The first 1 opens object management and the second starts an object called new. Two zeros lead
  // back to the main menu, and the third asks to leave, which brings up the question. After n,
  // another 0 asks again and y leaves.
  const auto run = RunHeadless(workspace.Path(),
                               "x"
                               "11new<Enter>00"
                               "0<snap ask.png>n<snap back.png>"
                               "0y<Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Framebuffer ask, back;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "ask.png", ask));
  EXPECT_EQ(LinesOf(ask, testing::WindowOf('m')).front(), "Objects not saved. Leave anyway? (y/n)");
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "back.png", back));
  EXPECT_EQ(LinesOf(back, testing::WindowOf('m')).front(), "Main Menu");
  EXPECT_NE(run.out.find("Thank you for using LumiveraKAZE v1.1"), std::string::npos);

  // The same steps in a second run, but with 4 saving the base as lab before object management is
  // left. The 0 at the main menu must then lead straight to the farewell, which takes the space.
  const auto saved = RunHeadless(workspace.Path(),
                                 "x"
                                 "11new<Enter>0"
                                 "4lab<Enter>0"
                                 "0<Space>");
  EXPECT_EQ(saved.exit_code, 0) << saved.err << " (a question would have taken the key <Space>)";
  EXPECT_NE(saved.out.find("Thank you for using LumiveraKAZE v1.1"), std::string::npos);
}

// A save killed between its write and its rename leaves a hidden temporary
// file; the next start removes it when its writer is gone, and keeps one
// whose writer still runs or lives on another machine.
TEST_F(MainProgramTest, StartUpRemovesTheTemporaryFilesOfDeadWriters) {
  workspace.CopyDefaultBase();
  std::filesystem::create_directory(workspace.Path() / "images");
  // The name holds the target file, the writer's process number, a further number and the host
  // after the @. This one carries the test's own process, which is certain to be running while the
  // program starts.
  const std::string alive = ".EXP.SLD.tmp-" + std::to_string(::getpid()) + "-7@" + HostName();
  // Linux gives out no process number as high as 999999999, so no process can have it by chance.
  const std::string dead = ".EXP.SLD.tmp-999999999-7@" + HostName();
  // The same number as the dead writer, but on another host. Whether it runs there cannot be told
  // from the local process table, so the file has to stay.
  const std::string elsewhere = ".EXP.SLD.tmp-999999999-7@another-workstation";
  // The first 8 characters of dead are ".EXP.SLD", so substr(8) keeps ".tmp-999999999-7@" and the
  // host. That makes a leftover of images/IMA.3, which checks that the images folder is cleared as
  // well. The last name has no process number and no host.
  for (const std::string& name : {alive, dead, elsewhere, "images/.IMA.3" + dead.substr(8), std::string(".keep.tmp-x")})
    workspace.WriteFile(name, "half");
  const auto run = RunHeadless(workspace.Path(), "x0<Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(workspace.Path() / alive));
  EXPECT_FALSE(std::filesystem::exists(workspace.Path() / dead));
  EXPECT_TRUE(std::filesystem::exists(workspace.Path() / elsewhere));
  EXPECT_FALSE(std::filesystem::exists(workspace.Path() / ("images/.IMA.3" + dead.substr(8))));
  EXPECT_TRUE(std::filesystem::exists(workspace.Path() / ".keep.tmp-x")) << "not a name of ours";
}

// A key script's snapshot never replaces a FIFO (or a device, or a link to
// one) by a file: the run stops and says why, as for any snapshot it cannot write.
TEST_F(MainProgramTest, ASnapshotTargetThatIsNoOrdinaryFileIsRefused) {
  workspace.CopyDefaultBase();
  ASSERT_EQ(::mkfifo((workspace.Path() / "fifo.png").c_str(), 0600), 0);
  const auto run = RunHeadless(workspace.Path(), "<snap fifo.png>x0<Space>");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("key script <snap fifo.png>: Cannot write fifo.png: it is a pipe, not a regular file"),
            std::string::npos)
      << run.err;
  // symlink_status looks at the name itself and follows no link, so this proves the FIFO is still
  // there and no file was renamed over it.
  EXPECT_EQ(std::filesystem::symlink_status(workspace.Path() / "fifo.png").type(), std::filesystem::file_type::fifo);
}

TEST_F(MainProgramTest, SubjectReportsRefuseWithoutTestedSubject) {
  workspace.CopyDefaultBase();
  // "6" and "7" with an empty slide base give the message; any key returns to
  // the menu, while "0" there ends the program.
  const auto run = RunHeadless(workspace.Path(), "x6<snap no.png>x7<Esc><Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Framebuffer no;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "no.png", no));
  const auto lines = LinesOf(no, testing::WindowOf('m'));
  EXPECT_EQ(lines[0], "No subject in the test.");
  EXPECT_EQ(lines[2], "Press any key...");
}

TEST_F(MainProgramTest, IgnoredMenuKeysAskAgain) {
  workspace.CopyDefaultBase();
  // 8, 9 and a letter are not menu answers; "1" opens object management, which "0" leaves.
  const auto run = RunHeadless(workspace.Path(), "x89q10<Esc><Space>");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Thank you for using LumiveraKAZE v1.1"), std::string::npos);
}

TEST_F(MainProgramTest, DefaultBaseFoundIgnoringCase) {
  workspace.CopyDefaultBase("deflt.STR");
  const auto run = RunHeadless(workspace.Path(), "x0<Space>");
  // A base that is not found ends the program with exit code 1, as the MissingBase case below
  // shows, so 0 means the file was found under its mixed-case name.
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

// One way for the program to end: the content of DEFLT.STR, the keys to play, and what must come
// out. The texts are searched for, not compared whole, so a case names only the part that matters
// to it.
struct EndingCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  const char* base;  // nullptr: no DEFLT.STR at all
  const char* script;
  int exit_code;
  const char* out;  // expected on the text screen (substring)
  const char* err;  // expected on stderr (substring)
};

// Takes its values from the list below and does not share MainProgramTest, so the test body makes
// its own workspace.
class ProgramEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEndingTest, EndsWithMessageAndExitCode) {
  const EndingCase& c = GetParam();
  TempWorkspace workspace;
  if (c.base != nullptr) workspace.WriteFile("DEFLT.STR", c.base);
  const auto run = RunHeadless(workspace.Path(), c.script);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
  EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
}

// The runtime errors use their number twice, in the message and as the exit code: 106 for the x
// among the coordinates, 201 for 40000. The last base loads, so its only key x ends the title and
// the menu then asks for a key the script no longer has, which gives exit code 3.
INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEndingTest,
    ::testing::Values(EndingCase{"MissingBase", nullptr, "<Space>", 1,
                                 "Default file not found. Please put DEFLT.STR in current directory\n", ""},
                      EndingCase{"EmptyBase", "", "<Space>", 1, "Default file not found.", ""},
                      EndingCase{"MalformedNumber", "KAZE \r\n 1.00 x 2.00\r\n\r\n\r\n", "<Space>", 106,
                                 "Runtime error 106", "DEFLT.STR"},
                      EndingCase{"IntegerOutOfRange", "KAZE \r\n\r\n 1 40000\r\n\r\n", "<Space>", 201,
                                 "Runtime error 201", "40000"},
                      EndingCase{"ScriptExhausted", "KAZE \r\n\r\n\r\n\r\n", "x", 3, "", "key script exhausted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramSettingsTest, InvalidSettingIsRefusedAtStartUp) {
  TempWorkspace workspace;
  // With the default base in place, a missing file cannot be what stops the program, so exit code
  // 2 comes from the setting.
  workspace.CopyDefaultBase();
  const auto run = RunHeadless(workspace.Path(), "x0<Space>", "KAZE_EXAMINER_KEY=7");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("KAZE_EXAMINER_KEY"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kaze

namespace kaze {
namespace {

// Steps the angle on its own, without the program, far enough to pass the wrap that the snapshot
// of the 30th frame never reaches.
TEST(TitleAnimationTest, AngleRunsDownThroughMinus359ThenZero) {
  std::vector<int> seen;
  std::int16_t x = 85;
  // The angle is stored before it is stepped, so seen[i] is the angle of frame i, counted from 0.
  // The wrap comes at frame 445, and 500 frames run well past it.
  for (int frame = 0; frame < 500; ++frame) {
    seen.push_back(x);
    x = NextTitleAngle(x);
  }
  EXPECT_EQ(seen[1], 84);
  // From 85 it takes 85 steps to reach 0 and 359 more to reach -359, which is index 444. The next
  // step gives 0 and not -360, the same position of the object, so a full turn shows no position
  // twice.
  EXPECT_EQ(seen[85 + 359], -359);
  EXPECT_EQ(seen[85 + 360], 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), -360), 0);
}

}  // namespace
}  // namespace kaze
