// The slide show with a subject at the keys: answers recorded under the name,
// mapped keys, quitting, sessions of the same name, the examiner's closing
// screen, and the answer log written as the test goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "experiment/AnswerLog.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/SlideShow.h"

namespace kaze {
namespace {

using testing::AddSlide;
using testing::Answer;
using testing::FileText;
using testing::HeadlessWorkstation;

// Image files 1..count, each a picture block.
void WriteImages(HeadlessWorkstation& bench, int count) {
  std::filesystem::create_directory("images");
  const PictureBlock block = bench.graphics.GetImage(10, 10, 304, 304);
  for (int n = 1; n <= count; ++n) {
    bench.workspace.WriteFile("images/IMA." + std::to_string(n), std::string(block.begin(), block.end()));
  }
  bench.ws.slides.ImageCount = static_cast<std::int16_t>(count);
}

// Slides 1..count showing images n and n + 1 (same object within a group of ten).
void AddSlides(HeadlessWorkstation& bench, int count) {
  WriteImages(bench, count + 1);
  for (int n = 1; n <= count; ++n) AddSlide(bench.ws.slides, n, n + 1, n % 2 ? 'y' : 'n', {}, "Same?");
}

// The closing screen and the password.
const std::string kExaminerEnds = "XKELP<Enter>nnn";  // no save, the summary, no 1guy

std::string Keys(const Slide& slide) {
  std::string keys;
  for (const SubjectAnswer& a : slide.Answers) keys += std::string(a.Name.str()) + ":" + a.Answer + " ";
  return keys;
}

TEST(SlideShow, AnswersAreRecordedUnderThePaddedNameWithTheirTimes) {
  HeadlessWorkstation bench("AB<Enter><wait 1.52>y<wait 0.8>z<wait 2.005>/" + kExaminerEnds);
  AddSlides(bench, 3);
  RunSlideShow(bench.ws);
  const auto& slides = bench.ws.slides.Slides;
  ASSERT_EQ(slides[0]->Answers.size(), 1u);
  EXPECT_EQ(slides[0]->Answers[0].Name, "AB   ");
  EXPECT_EQ(Keys(*slides[0]), "AB   :y ");
  EXPECT_EQ(Keys(*slides[1]), "AB   :n ") << "z answers no";
  EXPECT_EQ(Keys(*slides[2]), "AB   :y ") << "/ answers yes";
  EXPECT_DOUBLE_EQ(slides[0]->Answers[0].Time, 1.52);
  EXPECT_DOUBLE_EQ(slides[1]->Answers[0].Time, 0.80);
  EXPECT_DOUBLE_EQ(slides[2]->Answers[0].Time, 2.01) << "2.005 s rounds half up";
  EXPECT_EQ(bench.ws.screen.LastKey, '3');
}

TEST(SlideShow, OtherKeysAskAgainAndTheTimeRunsFromTheFirstPresentation) {
  HeadlessWorkstation bench("<Enter><wait 0.5>a<wait 0.25><Down><wait 0.25>n" + kExaminerEnds);
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  const SubjectAnswer& answer = bench.ws.slides.Slides[0]->Answers.at(0);
  EXPECT_EQ(answer.Name, "    ") << "no name is four blanks";
  EXPECT_EQ(answer.Answer, 'n');
  EXPECT_DOUBLE_EQ(answer.Time, 1.0);
}

TEST(SlideShow, EscEndsTheTestAndQDiscardsTheSubjectBeforeItIsRecorded) {
  {
    HeadlessWorkstation bench("ann<Enter>yn<Esc>" + kExaminerEnds);
    AddSlides(bench, 10);
    RunSlideShow(bench.ws);
    const auto& slides = bench.ws.slides.Slides;
    EXPECT_EQ(Keys(*slides[0]), "ann  :y ");
    EXPECT_EQ(Keys(*slides[1]), "ann  :n ");
    EXPECT_EQ(Keys(*slides[2]), "ann  :\x1b ");
    EXPECT_EQ(Keys(*slides[3]), "");
  }
  {
    HeadlessWorkstation bench("ann<Enter>ynq" + kExaminerEnds);
    AddSlides(bench, 10);
    for (auto& slide : bench.ws.slides.Slides) slide->Answers = {Answer("bob  ", 1.0, 'y'), Answer("ann  ", 2.0, 'n')};
    RunSlideShow(bench.ws);
    const auto& slides = bench.ws.slides.Slides;
    EXPECT_EQ(Keys(*slides[0]), "bob  :y ") << "ann's answers are gone, bob's stay";
    EXPECT_EQ(Keys(*slides[1]), "bob  :y ");
    EXPECT_EQ(Keys(*slides[2]), "bob  :y ann  :q ");
    EXPECT_EQ(Keys(*slides[9]), "bob  :y ");
  }
}

TEST(SlideShow, ASecondSessionOfTheSameNameOverwritesInPlace) {
  HeadlessWorkstation bench("bob<Enter><wait 3>nn" + kExaminerEnds);
  AddSlides(bench, 2);
  for (auto& slide : bench.ws.slides.Slides) slide->Answers = {Answer("bob  ", 1.0, 'y'), Answer("cy   ", 2.0, 'n')};
  RunSlideShow(bench.ws);
  const auto& first = bench.ws.slides.Slides[0]->Answers;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Name, "bob  ");
  EXPECT_EQ(first[0].Answer, 'n');
  EXPECT_DOUBLE_EQ(first[0].Time, 3.0);
  EXPECT_EQ(Keys(*bench.ws.slides.Slides[1]), "bob  :n cy   :n ");
}

TEST(SlideShow, OnlyTheExaminerLeavesTheClosingScreenAndThePasswordIsNeverShown) {
  HeadlessWorkstation bench("ann<Enter>y" "xq<snap closing.png>X" "KEL<snap typed.png>P<Esc>" "KEL<Enter>"
                            "KELP<Enter><snap save.png>nnn");
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  Framebuffer closing, typed, save;
  bench.Snapshot("closing.png", closing);
  bench.Snapshot("typed.png", typed);
  bench.Snapshot("save.png", save);
  const auto closing_lines = bench.Lines(closing, 'm');
  EXPECT_EQ(closing_lines.at(0), "Thank you for taking the test.");
  EXPECT_EQ(closing_lines.at(2), "Please call the examinator.");
  EXPECT_EQ(bench.Lines(typed, 'm').front(), "Password:***");
  // Esc counts as wrong even after the right letters; KEL is wrong; KELP opens.
  EXPECT_EQ(bench.Lines(save, 'm').front(), "Do you want to save?");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(FileText(entry.path().filename().string()).find("KELP"), std::string::npos) << entry.path();
  }
}

TEST(SlideShow, EveryAnswerIsInTheLogAsItIsRecorded) {
  HeadlessWorkstation bench("ann<Enter><wait 1.52>y<wait 0.8><Esc>" + kExaminerEnds);
  AddSlides(bench, 3);
  RunSlideShow(bench.ws);
  const auto rows = ParseAnswerLog(FileText(kAnswerLogFile));
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  const CsvRecord& first = (*rows)[0];
  const CsvRecord& second = (*rows)[1];
  EXPECT_EQ(first[1], "none");
  EXPECT_EQ(first[2], "ann");
  EXPECT_EQ(first[3], "1");
  EXPECT_EQ(first[9], "y");
  EXPECT_EQ(first[10], "true");
  EXPECT_EQ(first[11], "1520.000");
  EXPECT_EQ(first[12], "1.52");
  EXPECT_EQ(second[9], "ESC");
  EXPECT_EQ(second[12], "0.80");
  EXPECT_EQ(std::stoll(second[14]) - std::stoll(second[13]), 800'000'000);
}

TEST(SlideShow, NoSlidesNoTestAndAnUnreadableImageStopsItBeforeTheSubjectSitsDown) {
  {
    HeadlessWorkstation bench("");
    RunSlideShow(bench.ws);  // asks nothing: an empty script would throw at the first prompt
  }
  {
    HeadlessWorkstation bench("<snap refused.png><Enter>");
    AddSlides(bench, 2);
    std::filesystem::remove("images/IMA.3");
    RunSlideShow(bench.ws);
    Framebuffer refused;
    bench.Snapshot("refused.png", refused);
    std::string message;
    for (const auto& line : bench.Lines(refused, 'm')) message += line + " ";
    EXPECT_NE(message.find("Slide 2 shows image 3"), std::string::npos) << message;
    EXPECT_TRUE(bench.ws.slides.Slides[0]->Answers.empty());
    EXPECT_EQ(bench.ws.screen.LastKey, '3');
  }
  {
    HeadlessWorkstation bench("<Esc>");
    AddSlides(bench, 1);
    RunSlideShow(bench.ws);
    EXPECT_TRUE(bench.ws.slides.Slides[0]->Answers.empty()) << "Esc at the name starts no test";
    EXPECT_EQ(bench.ws.screen.LastKey, '3');
  }
}

TEST(SlideShow, SavingABaseWithoutItsFileAsksForAName) {
  HeadlessWorkstation bench("ann<Enter>y" "XKELP<Enter>" "y" "exp<Enter>" "nn");
  AddSlides(bench, 1);
  RunSlideShow(bench.ws);
  EXPECT_NE(FileText("EXP.SLD").find("ann"), std::string::npos);
  EXPECT_EQ(bench.ws.slides.Name, "EXP");
}

}  // namespace
}  // namespace kaze
