// The texts of the slide report, the one-subject report and the all-subjects
// report, byte for byte.
#include "protocol/ReportTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/ReportFixtures.h"

namespace kaze {
namespace {

using testing::AddSlide;
using testing::Answer;
using testing::kThreeSubjectReport;
using testing::ThreeSubjectBase;
using testing::TwoSubjectBase;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The slide report.

TEST(SlideReportTextTest, ListsEveryAnswerWithCountsMeanAndCorrectTime) {
  SlideBase base;
  // Slide 1: the mean is (1 + 2 + 3) / 3 = 2.00, the correct time (1 + 2) / 2 = 1.50. Slide 2:
  // 14.096 / 3 gives 4.70, and with no right answer the correct time is 0.00 rather than a
  // division by zero. Escape and q count as wrong answers.
  ThreeSubjectBase(base);
  EXPECT_EQ(SlideReportText(base), kThreeSubjectReport);
}

TEST(SlideReportTextTest, SlideNumbersHaveWidthTwo) {
  SlideBase base;
  for (int i = 0; i < 12; ++i) AddSlide(base, 1, 1, 'y', {Answer("X    ", 0.07, 'y')});
  const std::string text = SlideReportText(base);
  // A one-digit number is padded with a blank after the #, a two-digit number fills the space.
  EXPECT_NE(text.find("\r\nSlide# 9\tC(0.07s)\tC= 1,I= 0\t0.07\t0.07\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nSlide#12\tC(0.07s)\tC= 1,I= 0\t0.07\t0.07\r\n"));
}

// ---------------------------------------------------------------------------
// The experiment slides of the one-subject and all-subjects reports.

TEST(ExperimentSlideTest, EachReportHasItsOwnTextTest) {
  struct Case {
    const char* text;
    bool one_guy;
    bool all_guys;
  };
  // The two tests differ in both directions: eight blanks pass only the first, "Same?" only the
  // second, so neither can stand in for the other.
  const Case cases[] = {
      {"", true, true},
      {" ", true, true},
      {"        ", true, false},    // eight blanks
      {"         ", false, false},  // nine blanks: not lower than nine blanks
      {"Same?", false, true},       // letters sort above the blank
      {"\x01Which", true, true},    // a control character sorts below it
      {"Is it the same object? ", false, false},
  };
  for (const Case& c : cases) {
    Slide slide;
    slide.Text = c.text;
    EXPECT_EQ(PassesOneGuyTextTest(slide), c.one_guy) << '"' << c.text << '"';
    EXPECT_EQ(PassesAllGuysTextTest(slide), c.all_guys) << '"' << c.text << '"';
  }
}

TEST(OneGuyTextTest, MeansOfTheLastSubjectsCorrectAnswersPerClass) {
  SlideBase base;
  TwoSubjectBase(base);
  // BOB's class 0 is 0.75 alone, since 33/33 fails this report's text test, and class 4 is 2.00
  // alone, since his answer on 25/21 is wrong. The class is the distance between the two figure
  // numbers, and each class is a 20-degree column of the header.
  const OneGuySummary summary = SummariseLastSubject(base);
  EXPECT_EQ(summary.Name, "BOB  ");
  EXPECT_EQ(OneGuyLine(summary), "BOB  \t0.75\t0.00\t0.00\t0.00\t2.00\t0.00\t0.00\t0.00\t0.00\t100.50\r\n");
  EXPECT_EQ(OneGuyHeaderLine(), "Name\t0\t20\t40\t60\t80\t100\t120\t140\t160\t180\r\n");
}

TEST(OneGuyTextTest, ClassMeanDividesBySlidesAnsweredCorrectly) {
  SlideBase base;
  AddSlide(base, 1, 3, 'y', {Answer("ANNA ", 1.00, 'y')});
  // The right key here is n, yet the slide counts: (1.00 + 2.50) / 2 = 1.75 in class 2. Dividing
  // by all four slides would give about 0.88.
  AddSlide(base, 12, 14, 'n', {Answer("ANNA ", 2.50, 'n')});
  AddSlide(base, 22, 24, 'y', {Answer("ANNA ", 9.00, 'n')});  // wrong: not counted
  AddSlide(base, 32, 34, 'y', {});                            // no answer: adds nothing
  EXPECT_EQ(OneGuyLine(SummariseLastSubject(base)),
            "ANNA \t0.00\t0.00\t1.75\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n");
}

TEST(OneGuyTextTest, WithoutAnExperimentSlideTheNameIsTheFirstSlidesLastSubject) {
  SlideBase base;
  // The question fails the text test, so no slide adds a time, but the name is still filled in.
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 1.0, 'y'), Answer("BOB  ", 1.0, 'y')}, "Is it the same object? ");
  EXPECT_EQ(OneGuyLine(SummariseLastSubject(base)),
            "BOB  \t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n");
}

TEST(AllGuysTextTest, CorrectTimesInHundredthsClassByClass) {
  SlideBase base;
  // Fields go by class first and by list position within a class, so 33/33 comes before 3/7
  // although it stands later in the list. BOB's wrong answer on 25/21 leaves four blanks, which
  // keep the later columns in place, and his 10050 hundredths are written as 9999.
  TwoSubjectBase(base);
  // Classes 0 (15/15, then 33/33), 4 (3/7, then 25/21) and 9 (41/50); BOB's
  // 100.5 s does not fit four digits.
  EXPECT_EQ(AllGuysReportText(base),
            "01"
            "0100012301520300"
            "0007\r\n"
            "02"
            "00750500"
            "0200    "
            "9999\r\n");
}

TEST(AllGuysTextTest, PracticeSlidesAreLeftOutAndTheSubjectsComeFromTheFirstMeasuredSlide) {
  SlideBase base;
  AddSlide(base, 1, 2, 'y', {});  // practice slides: never answered in the base
  AddSlide(base, 5, 5, 'y', {});
  AddSlide(base, 15, 15, 'y', {Answer("ANN  ", 1.00, 'y'), Answer("BOB  ", 0.75, 'y')});
  // Without this, the first slide's empty answer list would give no subjects, and 5/5 would add a
  // field of class 0.
  base.Options.practice = 2;
  EXPECT_EQ(base.TestedSubjects(), 2u);
  EXPECT_EQ(AllGuysReportText(base), "010100\r\n020075\r\n");
  EXPECT_EQ(SlideReportText(base).substr(0, SlideReportText(base).find("\r\n")),
            "Subjects:\tANN  \tBOB  \tTotals\tMean time\tCorrect time");
  EXPECT_EQ(SummariseLastSubject(base).Name, "BOB  ");
}

TEST(AllGuysTextTest, ASubjectWithoutAnAnswerOnASlideGetsBlanks) {
  SlideBase base;
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 1.5, 'y'), Answer("BOB  ", 2.5, 'y')});
  // BOB has no second answer; his field is four blanks, just as for a wrong answer.
  AddSlide(base, 11, 13, 'y', {Answer("ANNA ", 1.0, 'y')});
  EXPECT_EQ(AllGuysReportText(base), "0101500100\r\n020250    \r\n");
}

// Thirty same-object slides, three per class, in the list from class 9 down to
// class 0; twelve subjects, subject j answering the slide at position p in
// j + p / 100 seconds, and subject 12 wrong on the slide at position 20.
void TwelveSubjectBase(SlideBase& base) {
  for (int p = 0; p < 30; ++p) {
    const int angle_class = 9 - p / 3;
    // The first figure ends in 1, so adding a class of up to 9 stays within the same block of ten:
    // 1 + 9 = 10. That keeps every slide a same-object one.
    const int first = (p % 8) * 10 + 1;
    std::vector<SubjectAnswer> answers;
    for (int j = 1; j <= 12; ++j) {
      answers.push_back(Answer("S" + std::to_string(j), j + p / 100.0, j == 12 && p == 20 ? 'n' : 'y'));
    }
    AddSlide(base, first, first + angle_class, 'y', std::move(answers));
  }
}

TEST(AllGuysTextTest, BlocksHoldNineteenFieldsToALineAfterTheSubjectNumber) {
  SlideBase base;
  TwelveSubjectBase(base);
  const std::string text = AllGuysReportText(base);
  // Class 0 holds positions 27 to 29, so the block opens with 0727, 0728, 0729, and the classes
  // then rise while the positions fall in threes.
  const std::string subject7 =
      "07072707280729072407250726072107220723071807190720071507160717071207130714\r\n"
      "070907100711070607070708070307040705070007010702\r\n";
  // The blanks are position 20, the last slide of class 3, which subject 12 got wrong.
  const std::string subject12 =
      "1212271228122912241225122612211222122312181219    121512161217121212131214\r\n"
      "120912101211120612071208120312041205120012011202\r\n";
  // The "\r\n" in front and the "08" behind pin the block to its place between subjects 6 and 8.
  EXPECT_NE(text.find("\r\n" + subject7 + "08"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n" + subject12));
  EXPECT_TRUE(text.starts_with("010127"));
  // Per subject: two digits, 18 fields of four characters, a line end, the other 12 fields and a
  // line end.
  EXPECT_EQ(text.size(), 12u * (2 + 72 + 2 + 48 + 2));
}

// Eighteen times fill the first line exactly, so its line end is followed at once by the one that
// closes the block.
TEST(AllGuysTextTest, ABlockWhoseLastFieldEndsALineEndsWithAnEmptyLine) {
  SlideBase base;
  for (int p = 0; p < 18; ++p) AddSlide(base, 1, 1, 'y', {Answer("A", 0.01 * (p + 1), 'y')});
  EXPECT_EQ(AllGuysReportText(base),
            "01000100020003000400050006000700080009001000110012001300140015001600170018\r\n\r\n");
}

}  // namespace
}  // namespace kaze
