// The slide list of the slide base: clamped positions, appending, deleting,
// and what Load and Clear leave behind.
#include "slides/SlideBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;

// These tests fill a base with small made-up slides or with files in a temporary workspace, call
// one operation, and then look at the slide list, the name, the image count and the directory. The
// files are written under the workspace's path but checked by bare relative names, so the tests
// need the workspace to be the current directory. Slides are told apart by their first image
// number.
std::unique_ptr<Slide> MakeSlide(std::int16_t image1, std::int16_t image2, int subjects = 0) {
  auto slide = std::make_unique<Slide>();
  slide->Image1 = image1;
  slide->Image2 = image2;
  slide->Text = "Same object? ";
  for (int i = 0; i < subjects; ++i) slide->Answers.push_back({ShortName("S" + std::to_string(i)), 1.25, 'y'});
  return slide;
}

// GoogleTest builds a new fixture for each test, so no slide or file carries over. Members are
// destroyed in reverse order, so the base goes while the workspace still exists.
class SlideBaseTest : public ::testing::Test {
 protected:
  // Image1 runs from 1 to count, so it still shows a slide's original place after others are
  // deleted.
  void AddSlides(int count, int subjects = 0) {
    for (int i = 1; i <= count; ++i) base.AddSlide(MakeSlide(static_cast<std::int16_t>(i), 1, subjects));
  }
  // An output stream creates the file but no directory, so "images" must exist before a picture is
  // touched in it.
  void Touch(const fs::path& name) const { std::ofstream(workspace.Path() / name) << "x"; }

  testing::TempWorkspace workspace;
  SlideBase base;
};

TEST_F(SlideBaseTest, SlideAtWithNoSlidesGivesNothingAndPositionZero) {
  for (std::int16_t asked : {-5, 0, 1, 7}) {
    // SlideAt writes the position it used back through its argument, so each turn needs a fresh
    // variable.
    std::int16_t position = asked;
    EXPECT_EQ(base.SlideAt(position), nullptr) << "asked " << asked;
    EXPECT_EQ(position, 0) << "asked " << asked;
  }
}

TEST_F(SlideBaseTest, SlideAtClampsThePositionIntoTheSlides) {
  AddSlides(3);
  struct Case {
    std::int16_t asked;
    std::int16_t used;
  };
  const Case cases[] = {{-32768, 1}, {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {1000, 3}, {32767, 3}};
  for (const Case& c : cases) {
    std::int16_t position = c.asked;
    const Slide* slide = base.SlideAt(position);
    EXPECT_EQ(position, c.used) << "asked " << c.asked;
    // Positions count from 1 and the list from 0: asked 4 of 3 slides, the position becomes 3 and
    // the slide is Slides[2].
    EXPECT_EQ(slide, base.Slides[c.used - 1].get()) << "asked " << c.asked;
  }
}

TEST_F(SlideBaseTest, AddSlideAppendsInShowOrder) {
  AddSlides(3);
  ASSERT_EQ(base.Slides.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(base.Slides[i]->Image1, i + 1);
}

TEST_F(SlideBaseTest, DeleteSlideUnlinksFirstMiddleAndLast) {
  AddSlides(5);
  // Indices shift after each deletion: 1 2 3 4 5 becomes 1 2 4 5, then 2 4 5, then 2 4.
  base.DeleteSlide(base.Slides[2].get());      // image 3
  base.DeleteSlide(base.Slides[0].get());      // image 1
  base.DeleteSlide(base.Slides.back().get());  // image 5
  ASSERT_EQ(base.Slides.size(), 2u);
  EXPECT_EQ(base.Slides[0]->Image1, 2);
  EXPECT_EQ(base.Slides[1]->Image1, 4);
}

TEST_F(SlideBaseTest, DeleteSlideIgnoresASlideOfNoBase) {
  AddSlides(2);
  const auto stranger = MakeSlide(9, 9);
  // The test's unique_ptr still owns this slide, so a DeleteSlide that freed it would cause a
  // second delete.
  base.DeleteSlide(stranger.get());
  base.DeleteSlide(nullptr);
  EXPECT_EQ(base.Slides.size(), 2u);
}

TEST_F(SlideBaseTest, TestedSubjectsCountsTheFirstSlidesAnswers) {
  EXPECT_EQ(base.TestedSubjects(), 0u);
  AddSlides(2);
  EXPECT_EQ(base.TestedSubjects(), 0u);
  // Only the first slide gets answers, so the 3 expected below cannot come from the second. The
  // blank name with key 27 counts like the others.
  base.Slides.front()->Answers.push_back({"ANNA ", 2.5, 'n'});
  base.Slides.front()->Answers.push_back({"BOB  ", 0.75, 'y'});
  base.Slides.front()->Answers.push_back({"    ", 1.0, 27});
  EXPECT_EQ(base.TestedSubjects(), 3u);
}

TEST_F(SlideBaseTest, StartsEmptyAndNamedNone) {
  EXPECT_EQ(base.Name.str(), "none");
  EXPECT_EQ(base.ImageCount, 0);
  EXPECT_TRUE(base.Slides.empty());
}

// The start-up base holds no slides, but the images an earlier session left
// are counted, so that new ones do not take their numbers.
TEST_F(SlideBaseTest, LoadWithAnEmptyNameEmptiesTheBaseAndCountsTheImages) {
  AddSlides(2, 1);
  base.Name = "EXP1";
  // Twelve differs from the three files made below, so the 3 expected afterwards has to come from
  // counting them.
  base.ImageCount = 12;
  fs::create_directory("images");
  for (int n = 1; n <= 3; ++n) Touch("images/IMA." + std::to_string(n));
  ASSERT_TRUE(base.Load(""));
  EXPECT_EQ(base.Name.str(), "none");
  EXPECT_EQ(base.ImageCount, 3);
  EXPECT_TRUE(base.Slides.empty());
}

TEST_F(SlideBaseTest, LoadWithANameTakesTheImageCountOfTheDirectory) {
  AddSlides(2, 1);
  fs::create_directory("images");
  for (int n = 1; n <= 12; ++n) Touch("images/IMA." + std::to_string(n));
  Touch("none.ima");
  // The file name keeps eight letters of EXPERIMENT, while the base's own name keeps five.
  workspace.WriteFile("EXPERIME.SLD", "note\r\n\" 1 2 y\r\n");

  ASSERT_TRUE(base.Load("EXPERIMENT"));
  EXPECT_EQ(base.Name.str(), "EXPER");  // names are cut to five characters
  EXPECT_EQ(base.ImageCount, 12);
  EXPECT_EQ(base.Slides.size(), 1u);
  EXPECT_FALSE(fs::exists("none.ima"));  // Load clears first
}

TEST_F(SlideBaseTest, LoadWithANameCreatesAMissingImageDirectory) {
  base.ImageCount = 5;
  workspace.WriteFile("EXP1.SLD", "");
  ASSERT_TRUE(base.Load("EXP1"));
  EXPECT_EQ(base.ImageCount, 0);
  EXPECT_TRUE(fs::is_directory("images"));
}

TEST_F(SlideBaseTest, ClearFreesSlidesResetsTheCountAndKeepsTheName) {
  AddSlides(3, 2);
  base.Name = "EXP1";
  base.ImageCount = 7;
  Touch("none.ima");
  Touch("EXP1.SLD");

  // Only none.ima goes from the directory; the slide file that bears the base's name must survive.
  base.Clear();
  EXPECT_TRUE(base.Slides.empty());
  EXPECT_EQ(base.ImageCount, 0);
  EXPECT_EQ(base.Name.str(), "EXP1");
  EXPECT_FALSE(fs::exists("none.ima"));
  EXPECT_TRUE(fs::exists("EXP1.SLD"));
}

TEST_F(SlideBaseTest, ClearWithoutNoneImaIsQuiet) {
  base.Clear();
  EXPECT_TRUE(fs::is_empty(workspace.Path()));
}

}  // namespace
}  // namespace kaze
