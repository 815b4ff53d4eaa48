// The practice slides of a session: the options' count, cut so that at least
// one slide stays measured when slides were deleted after the options were
// read; the session plan, the run-limit check, the base's own questions and
// the options file's range all keep to it.
#include <gtest/gtest.h>

#include <string>

#include "protocol/SessionPlan.h"
#include "slides/ExperimentOptions.h"
#include "support/SlideFixtures.h"

namespace kaze {
namespace {

using testing::AddSlide;

struct Case {
  std::size_t slides;
  std::size_t practice_option;
  std::size_t practice;  // what a session has
};

constexpr Case kCases[] = {
    {0, 0, 0}, {0, 3, 0},                // no slide: nothing to practise
    {1, 0, 0}, {1, 1, 0}, {1, 9, 0},     // the one slide stays measured
    {4, 0, 0}, {4, 2, 2}, {4, 3, 3},     // as the options say
    {4, 4, 3}, {4, 5, 3}, {4, 1000, 3},  // slides deleted since the options were read
};

void Fill(SlideBase& base, const Case& c) {
  for (std::size_t i = 0; i < c.slides; ++i) AddSlide(base, 1 + static_cast<int>(i), 11, i % 2 ? 'n' : 'y', {});
  base.Options.practice = c.practice_option;
}

TEST(PracticeCount, AtLeastOneSlideStaysMeasuredInEveryUser) {
  for (const Case& c : kCases) {
    const std::string where = std::to_string(c.slides) + " slides, practice = " + std::to_string(c.practice_option);
    SlideBase base;
    Fill(base, c);
    EXPECT_EQ(PracticeSlides(base.Options, c.slides), c.practice) << where;
    EXPECT_EQ(base.PracticeCount(), c.practice) << where;
    for (std::size_t position = 0; position < c.slides; ++position)
      EXPECT_EQ(base.IsPracticeSlide(position), position < c.practice) << where << ", slide " << position;
    EXPECT_EQ(base.FirstMeasuredSlide(), c.slides == 0 ? nullptr : base.Slides[c.practice].get()) << where;

    for (const SlideOrder order : {SlideOrder::kFile, SlideOrder::kShuffled}) {
      base.Options.order = order;
      base.Options.max_run = 1;  // the slides alternate y, n: every measured part meets it in file order
      EXPECT_TRUE(CheckRunLimit(base)) << where;
      base.Options.max_run.reset();
      RandomSource random(5);
      const SessionPlan plan = PlanSession(base, random, MonoTime(123456789), "ann");
      EXPECT_EQ(plan.practice, c.practice) << where;
      ASSERT_EQ(plan.order.size(), c.slides) << where;
      for (std::size_t i = 0; i < c.practice; ++i) EXPECT_EQ(plan.order[i], i) << where << ": practice in file order";
    }
  }
}

TEST(PracticeCount, TheOptionsFileAllowsWhatASessionKeeps) {
  for (const std::size_t slides : {0u, 1u, 4u}) {
    const std::size_t most = MostPracticeSlides(slides);
    EXPECT_EQ(most, slides == 0 ? 0u : slides - 1);
    EXPECT_TRUE(ParseExperimentOptions("practice = " + std::to_string(most), slides)) << slides << " slides";
    EXPECT_FALSE(ParseExperimentOptions("practice = " + std::to_string(most + 1), slides)) << slides << " slides";
  }
}

}  // namespace
}  // namespace kaze
