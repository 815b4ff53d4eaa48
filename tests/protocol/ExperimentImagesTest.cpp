// Experiment image numbering: groups of ten views, same-object slides and their classes.
#include "protocol/ExperimentImages.h"

#include <gtest/gtest.h>

namespace kaze {
namespace {

struct NumberingCase {
  int image;
  int group;
  int step;
};

const NumberingCase kNumbering[] = {
    {1, 0, 1},   {3, 0, 3},  {7, 0, 7},  {10, 0, 10}, {11, 1, 1}, {15, 1, 5},
    {20, 1, 10}, {21, 2, 1}, {71, 7, 1}, {80, 7, 10}, {81, 8, 1},
};

TEST(ExperimentImagesTest, GroupAndStepOfAnImage) {
  for (const NumberingCase& c : kNumbering) {
    EXPECT_EQ(ImageGroup(c.image), c.group) << "image " << c.image;
    EXPECT_EQ(ViewStep(c.image), c.step) << "image " << c.image;
  }
}

struct PairCase {
  int image1;
  int image2;
  bool same_object;
  int angle_class;  // checked for same-object pairs only
};

const PairCase kPairs[] = {
    {3, 7, true, 4},     // steps 3 and 7
    {15, 15, true, 0},   // one image twice
    {7, 3, true, 4},     // the order does not matter
    {1, 10, true, 9},    // first and tenth views: 180 degrees
    {10, 11, false, 0},  // groups 0 and 1
    {10, 20, false, 0},  // both tenth views, but of two objects
    {0, 5, false, 0},    // image 0 names no view
    {-5, 3, false, 0},   // nor does a negative number from a hand-written file
};

TEST(ExperimentImagesTest, SameObjectSlidesAndTheirClasses) {
  for (const PairCase& c : kPairs) {
    Slide slide;
    slide.Image1 = static_cast<std::int16_t>(c.image1);
    slide.Image2 = static_cast<std::int16_t>(c.image2);
    EXPECT_EQ(IsSameObjectSlide(slide), c.same_object) << c.image1 << "/" << c.image2;
    if (c.same_object) {
      EXPECT_EQ(AngleClass(slide), c.angle_class) << c.image1 << "/" << c.image2;
    }
  }
}

TEST(ExperimentImagesTest, AnAnswerIsCorrectWhenItIsTheSlidesKey) {
  Slide slide;
  slide.Correct = 'n';
  SubjectAnswer answer;
  answer.Answer = 'n';
  EXPECT_TRUE(IsCorrect(slide, answer));
  answer.Answer = 'y';
  EXPECT_FALSE(IsCorrect(slide, answer));
  answer.Answer = 27;
  EXPECT_FALSE(IsCorrect(slide, answer));
}

}  // namespace
}  // namespace kaze
