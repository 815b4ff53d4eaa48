// Building an experiment as a person would, through the whole program: images
// from a description file, a slide of two of them, the base saved, then
// loaded again in a new run and browsed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/Pictures.h"
#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using namespace kaze::testing;

// Window f as it shows the picture block of an image file.
void ShowImageFile(Framebuffer& frame, const std::filesystem::path& file, const Frame& f) {
  // The file's bytes go to PutImage unchanged, as a whole picture block. The viewport begins one
  // pixel inside the frame, so the block's corner lands at x1 + 11, y1 + 11.
  const std::string bytes = FileText(file);
  Graphics graphics(frame);
  graphics.SetViewPort(f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1, false);
  graphics.PutImage(10, 10, PictureBlock(bytes.begin(), bytes.end()));
}

// The two runs share nothing but the workspace directory, so what the second one shows must come
// from the files the first one left.
TEST(SlideBuilding, ImagesFromDescriptionsASlideSavedThenLoadedAndBrowsedInANewRun) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  // The first line is a title, and the blank line before the third view must not end the list:
  // IMA.3 is expected below.
  workspace.WriteFile("VIEWS.IDF",
                      "three views of the cube\r\n"
                      "1  cube 0 1 0 0 0\r\n"
                      "2  cube 40 1 30 45 0\r\n"
                      "\r\n"
                      "3  cube 0 0.5 10 20 30\r\n");
  // In the slide, d pages from image 1 to 2 and dd reaches 3, which gives the pair 2 3; n is the
  // correct answer. The x answers the message, so that 7 reaches the menu.
  const auto made = RunHeadless(workspace.Path(),
                                "x2"
                                "2views<Enter>"
                                "4<Space>Turned? <Enter>d<Enter>dd<Enter>n<snap said.png>x"
                                "7exp<Enter>"
                                "00<Space>");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The first line is the base's note, empty here; then come the text up to the quote, the two
  // images and the answer.
  EXPECT_EQ(FileText(workspace.Path() / "EXP.SLD"), "\r\nTurned? \" 2 3 n\r\n");
  Framebuffer said;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "said.png", said));
  EXPECT_EQ(LinesOf(said, testing::WindowOf('m')).front(),
            "Slide 1 has a text: the subject reports (1guy and All guys)")
      << "a slide of one object, with a text";
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(std::filesystem::file_size(workspace.Path() / "images" / ("IMA." + std::to_string(n))), 43666u);
  }

  const auto browsed = RunHeadless(workspace.Path(),
                                   "x2"
                                   "6exp<Enter>"
                                   "5<snap browse.png><Enter>"
                                   "00<Space>");
  ASSERT_EQ(browsed.exit_code, 0) << browsed.err;
  Framebuffer browse;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "browse.png", browse));
  EXPECT_EQ(LinesOf(browse, testing::WindowOf('m')).front(), "Turned?");
  // This run made no image, so Images:3 counts the files left by the first run.
  const auto panel = LinesOf(browse, testing::WindowOf('l'));
  EXPECT_EQ(panel.at(3), "Images:3");
  EXPECT_EQ(panel.at(4), "Slides:1");
  EXPECT_EQ(panel.at(5), "Test ready.");
  EXPECT_EQ(panel.at(6), "(File:EXP)");
  EXPECT_EQ(panel.at(12), "slide:1");
  Framebuffer expected;
  ShowImageFile(expected, workspace.Path() / "images" / "IMA.2", testing::WindowOf('1'));
  ShowImageFile(expected, workspace.Path() / "images" / "IMA.3", testing::WindowOf('2'));
  // Without this check two blank windows would pass, as they also differ by 0.
  EXPECT_GT(InkInside(browse, testing::WindowOf('1')), 200);
  EXPECT_EQ(DifferencesInside(browse, expected, testing::WindowOf('1')), 0);
  EXPECT_EQ(DifferencesInside(browse, expected, testing::WindowOf('2')), 0);
}

}  // namespace
}  // namespace kaze
