// The slide report, the one-subject report and the all-subjects report: their
// texts byte for byte, and their screens writing (or not writing) the files.
#include "experiment/Reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "experiment/ExperimentFixtures.h"

namespace kaze {
namespace {

using testing::AddSlide;
using testing::Answer;
using testing::Exists;
using testing::FileText;
using testing::HeadlessWorkstation;
using Lines = std::vector<std::string>;

constexpr char kEsc = 27;

// ---------------------------------------------------------------------------
// The slide report.

// Three subjects on the first slide: two right in 1.00 s and 2.00 s, one wrong
// in 3.00 s; a slide nobody answered right; a slide nobody answered at all.
void ThreeSubjectBase(SlideBase& base) {
  // The arguments are the two images, the right answer and the subjects' answers.
  AddSlide(base, 3, 7, 'y', {Answer("ANNA ", 1.0, 'y'), Answer("BOB  ", 2.0, 'y'), Answer("CAROL", 3.0, 'n')});
  // The right answer is n, so y, Esc and q all count as incorrect. The time 12.346 shows the
  // rounding to 12.35.
  AddSlide(base, 10, 20, 'n', {Answer("ANNA ", 0.5, 'y'), Answer("BOB  ", 12.346, kEsc), Answer("CAROL", 1.25, 'q')});
  AddSlide(base, 1, 2, 'y', {});
}

// Slide 1 has the mean (1 + 2 + 3) / 3 = 2.00 and the correct time (1 + 2) / 2 = 1.50. Slide 2 has
// 14.096 / 3 = 4.70 and nothing right, so 0.00. Slide 3 has no answers, and so no answer columns
// and zeros for both times.
constexpr std::string_view kThreeSubjectReport =
    "Subjects:\tANNA \tBOB  \tCAROL\tTotals\tMean time\tCorrect time\r\n"
    "Slide# 1\tC(1.00s)\tC(2.00s)\tI(3.00s)\tC= 2,I= 1\t2.00\t1.50\r\n"
    "Slide# 2\tI(0.50s)\tI(12.35s)\tI(1.25s)\tC= 0,I= 3\t4.70\t0.00\r\n"
    "Slide# 3\tC= 0,I= 0\t0.00\t0.00\r\n";

TEST(SlideReportTextTest, ListsEveryAnswerWithCountsMeanAndCorrectTime) {
  SlideBase base;
  ThreeSubjectBase(base);
  EXPECT_EQ(SlideReportText(base), kThreeSubjectReport);
}

TEST(SlideReportTextTest, SlideNumbersHaveWidthTwo) {
  SlideBase base;
  // Twelve slides give numbers of one and of two digits: 9 is padded with a blank, 12 fills the
  // width.
  for (int i = 0; i < 12; ++i) AddSlide(base, 1, 1, 'y', {Answer("X    ", 0.07, 'y')});
  const std::string text = SlideReportText(base);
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
  // The one-subject test is an ordering: a text passes when it sorts below nine blanks, so eight
  // blanks pass as a shorter prefix. The two tests part company on eight blanks and on "Same?",
  // which is why the reports below can differ in the slides they take.
  const Case cases[] = {
      {"", true, true},
      {" ", true, true},
      {"        ", true, false},   // eight blanks
      {"         ", false, false}, // nine blanks: not lower than nine blanks
      {"Same?", false, true},      // letters sort above the blank
      {"\x01Which", true, true},   // a control character sorts below it
      {"Is it the same object? ", false, false},
  };
  for (const Case& c : cases) {
    Slide slide;
    slide.Text = c.text;
    EXPECT_EQ(PassesOneGuyTextTest(slide), c.one_guy) << '"' << c.text << '"';
    EXPECT_EQ(PassesAllGuysTextTest(slide), c.all_guys) << '"' << c.text << '"';
  }
}

// Two subjects, ANNA then BOB, on slides that the reports take or leave out.
void TwoSubjectBase(SlideBase& base) {
  AddSlide(base, 3, 7, 'y', {Answer("ANNA ", 1.52, 'y'), Answer("BOB  ", 2.00, 'y')});    // class 4
  AddSlide(base, 15, 15, 'y', {Answer("ANNA ", 1.00, 'y'), Answer("BOB  ", 0.75, 'y')});  // class 0
  // Images 10 and 11 are neighbours in number but lie in different blocks of ten: the last view of
  // one object and the first of the next.
  AddSlide(base, 10, 11, 'n', {Answer("ANNA ", 1.00, 'n'), Answer("BOB  ", 9.00, 'n')});  // two objects: out
  AddSlide(base, 10, 20, 'n', {Answer("ANNA ", 1.10, 'n'), Answer("BOB  ", 8.00, 'n')});  // two objects: out
  // The larger image comes first; the class is still 4, as the sign of the difference does not
  // matter.
  AddSlide(base, 25, 21, 'y', {Answer("ANNA ", 3.00, 'y'), Answer("BOB  ", 4.00, 'n')});  // class 4, BOB wrong
  AddSlide(base, 33, 33, 'y', {Answer("ANNA ", 1.23, 'y'), Answer("BOB  ", 5.00, 'y')}, "Same?");  // 1guy: out
  // An empty text passes both tests. The 100.5 s prints whole in the one-subject report but is too
  // large for a field of the all-subjects one.
  AddSlide(base, 41, 50, 'y', {Answer("ANNA ", 0.07, 'y'), Answer("BOB  ", 100.5, 'y')}, "");      // class 9
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 2.00, 'y'), Answer("BOB  ", 2.00, 'y')}, "Is it the same object? ");
}

TEST(OneGuyTextTest, MeansOfTheLastSubjectsCorrectAnswersPerClass) {
  SlideBase base;
  TwoSubjectBase(base);
  // For BOB class 0 holds only 0.75, as the 33/33 slide fails the text test, and class 4 holds
  // only 2.00, as his answer on 25/21 was wrong. Classes without a correct answer show 0.00.
  const OneGuySummary summary = SummariseLastSubject(base);
  EXPECT_EQ(summary.Name, "BOB  ");
  EXPECT_EQ(OneGuyLine(summary), "BOB  \t0.75\t0.00\t0.00\t0.00\t2.00\t0.00\t0.00\t0.00\t0.00\t100.50\r\n");
  EXPECT_EQ(OneGuyHeaderLine(), "Name\t0\t20\t40\t60\t80\t100\t120\t140\t160\t180\r\n");
}

// Class 2 gets (1.00 + 2.50) / 2 = 1.75. Dividing by all four slides of the class would give 0.88.
// The second slide counts because n matches its own right answer.
TEST(OneGuyTextTest, ClassMeanDividesBySlidesAnsweredCorrectly) {
  SlideBase base;
  AddSlide(base, 1, 3, 'y', {Answer("ANNA ", 1.00, 'y')});
  AddSlide(base, 12, 14, 'n', {Answer("ANNA ", 2.50, 'n')});
  AddSlide(base, 22, 24, 'y', {Answer("ANNA ", 9.00, 'n')});  // wrong: not counted
  AddSlide(base, 32, 34, 'y', {});                             // no answer: adds nothing
  EXPECT_EQ(OneGuyLine(SummariseLastSubject(base)),
            "ANNA \t0.00\t0.00\t1.75\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n");
}

// The only slide is left out by its text, so no time is gathered, yet the line still needs a name:
// the last one on the first slide.
TEST(OneGuyTextTest, WithoutAnExperimentSlideTheNameIsTheFirstSlidesLastSubject) {
  SlideBase base;
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 1.0, 'y'), Answer("BOB  ", 1.0, 'y')}, "Is it the same object? ");
  EXPECT_EQ(OneGuyLine(SummariseLastSubject(base)),
            "BOB  \t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n");
}

TEST(AllGuysTextTest, CorrectTimesInHundredthsClassByClass) {
  SlideBase base;
  // Each time is four digits of hundredths, so 1.23 s is 0123 and 0.07 s is 0007. Within a class
  // the slides keep their list order. BOB's wrong answer on 25/21 becomes four blanks, and his
  // 100.5 s becomes 9999. The 33/33 slide is in here, since "Same?" passes this report's text
  // test.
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
  // The first two slides now count as practice. They have no answers, so taking the subjects from
  // slide 0 would find none.
  base.Options.practice = 2;
  EXPECT_EQ(base.TestedSubjects(), 2u);
  EXPECT_EQ(AllGuysReportText(base), "010100\r\n020075\r\n");
  EXPECT_EQ(SlideReportText(base).substr(0, SlideReportText(base).find("\r\n")),
            "Subjects:\tANN  \tBOB  \tTotals\tMean time\tCorrect time");
  EXPECT_EQ(SummariseLastSubject(base).Name, "BOB  ");
}

// The four blanks hold the place of the missing answer, so a column belongs to the same slide for
// every subject.
TEST(AllGuysTextTest, ASubjectWithoutAnAnswerOnASlideGetsBlanks) {
  SlideBase base;
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 1.5, 'y'), Answer("BOB  ", 2.5, 'y')});
  AddSlide(base, 11, 13, 'y', {Answer("ANNA ", 1.0, 'y')});
  EXPECT_EQ(AllGuysReportText(base), "0101500100\r\n020250    \r\n");
}

// Thirty same-object slides, three per class, in the list from class 9 down to
// class 0; twelve subjects, subject j answering the slide at position p in
// j + p / 100 seconds, and subject 12 wrong on the slide at position 20.
void TwelveSubjectBase(SlideBase& base) {
  for (int p = 0; p < 30; ++p) {
    // Integer division gives three positions to each class: p = 0 to 2 are class 9, p = 27 to 29
    // class 0.
    const int angle_class = 9 - p / 3;
    // Starts at the first view of a block (1, 11, up to 71), so adding as much as 9 stays within
    // the same object's ten images.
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
  // Classes go up while the list goes down, so the block opens with positions 27, 28, 29 (0727,
  // 0728, 0729) and then 24, 25, 26.
  const std::string subject7 =
      "07072707280729072407250726072107220723071807190720071507160717071207130714\r\n"
      "070907100711070607070708070307040705070007010702\r\n";
  // The blanks are position 20, the third slide of class 3, after 1218 and 1219.
  const std::string subject12 =
      "1212271228122912241225122612211222122312181219    121512161217121212131214\r\n"
      "120912101211120612071208120312041205120012011202\r\n";
  // The next subject's number is part of the search, which shows that nothing stands between two
  // blocks.
  EXPECT_NE(text.find("\r\n" + subject7 + "08"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n" + subject12));
  EXPECT_TRUE(text.starts_with("010127"));
  // Each block has 2 digits of subject number, 18 times of four digits (72), a line end, the other
  // 12 times (48) and a line end: 126 characters.
  EXPECT_EQ(text.size(), 12u * (2 + 72 + 2 + 48 + 2));
}

// Eighteen times exactly fill the first line. The break after a full line and the one that ends
// the block are both written, hence the two line ends in a row.
TEST(AllGuysTextTest, ABlockWhoseLastFieldEndsALineEndsWithAnEmptyLine) {
  SlideBase base;
  for (int p = 0; p < 18; ++p) AddSlide(base, 1, 1, 'y', {Answer("A", 0.01 * (p + 1), 'y')});
  EXPECT_EQ(AllGuysReportText(base), "01000100020003000400050006000700080009001000110012001300140015001600170018\r\n\r\n");
}

// ---------------------------------------------------------------------------
// The screens.

TEST(WriteSlideReportTest, LeavesLastKeyEight) {
  // One script writes the report and the other gives up at the name; the key left behind is the
  // same.
  for (const char* script : {"rep<Enter>", "<Esc>"}) {
    HeadlessWorkstation h(script);
    ThreeSubjectBase(h.ws.slides);
    WriteSlideReport(h.ws);
    EXPECT_EQ(h.ws.screen.LastKey, '8') << script;
  }
}

TEST(WriteSlideReportTest, AFailedWriteSaysWhyAndWaitsForAKey) {
  HeadlessWorkstation h("rep<Enter>x");
  // A directory with the report's name makes the write fail.
  std::filesystem::create_directory("rep.REP");
  ThreeSubjectBase(h.ws.slides);
  WriteSlideReport(h.ws);
  // Only the start is compared, because the reason after the colon comes from the system.
  EXPECT_TRUE(h.Lines('m')[0].starts_with("Cannot write rep.REP:"));
  EXPECT_EQ(h.Lines('m')[2], "Press any key...");
  EXPECT_TRUE(std::filesystem::is_directory("rep.REP"));
  EXPECT_EQ(h.ws.screen.LastKey, '8');
}

constexpr std::string_view kBobLine = "BOB  \t0.75\t0.00\t0.00\t0.00\t2.00\t0.00\t0.00\t0.00\t0.00\t100.50\r\n";

TEST(OneGuyReportTest, ShowsTheMeansInWindowMThenSavesToANewFileWithItsHeader) {
  // The x closes the summary and the y answers the question about saving.
  HeadlessWorkstation h("<snap summary.png>xy");
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  EXPECT_EQ(FileText("1guy.1gr"), OneGuyHeaderLine() + std::string(kBobLine));
  EXPECT_EQ(h.Lines('m')[0], "Do you want to save 1guy?");

  // By the end of the run window m holds the question, so the means are read from the snapshot
  // taken before the x.
  Framebuffer shown;
  ASSERT_TRUE(testing::LoadSnapshot("summary.png", shown));
  const WindowFrame m = h.ws.screen.FrameOf('m');
  const auto line = [&](int y) {
    // Steps one pixel inside the frame on each side, so that the border is not read as text.
    return testing::WindowLines(shown, m.x1 + 1, m.y1 + 1, m.x2 - m.x1 - 1, m.y2 - m.y1 - 1, y)[0];
  };
  EXPECT_EQ(line(1), "0     20    40    60    80    100   120   140   160   180");
  // On the screen the values stand in columns six characters wide, where the file has tabs.
  EXPECT_EQ(line(h.ws.screen.CellHeight), "0.75  0.00  0.00  0.00  2.00  0.00  0.00  0.00  0.00  100.50");
}

TEST(OneGuyReportTest, AnExistingFileGetsOneMoreLineAndNoSecondHeader) {
  HeadlessWorkstation h("xy");
  const std::string old = OneGuyHeaderLine() + "ANNA \t1.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\r\n";
  // The old file already has its header and a line for ANNA; both must stay, with BOB's line added
  // after them.
  h.workspace.WriteFile("1guy.1gr", old);
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  EXPECT_EQ(FileText("1guy.1gr"), old + std::string(kBobLine));
}

TEST(OneGuyReportTest, OnlyYSaves) {
  // The x closes the summary, so the second key is the answer; a capital Y does not save.
  for (const char* script : {"xn", "xY", "x<Esc>"}) {
    HeadlessWorkstation h(script);
    TwoSubjectBase(h.ws.slides);
    OneGuyReport(h.ws, "1guy");
    EXPECT_FALSE(Exists("1guy.1gr")) << script;
  }
}

TEST(OneGuyReportTest, AnExtendedKeyLeavesTheSummaryWhole) {
  // Here F1 closes the summary in place of the x, and the y must still be there to answer the
  // question.
  HeadlessWorkstation h("<F1>y");  // its scan code must not answer the question
  TwoSubjectBase(h.ws.slides);
  OneGuyReport(h.ws, "1guy");
  EXPECT_EQ(FileText("1guy.1gr"), OneGuyHeaderLine() + std::string(kBobLine));
}

// Each report asks for its name under the list of its files and writes the
// named file, replacing an old one (the 1guy report adds to it instead).
TEST(ReportScreensTest, EachReportWritesTheNamedFileUnderTheListOfItsFiles) {
  struct Case {
    void (*report)(Workstation&);
    void (*base)(SlideBase&);
    const char* script;
    const char* old_file;  // shown in the list, before the new file
    const char* file;
    std::string expected;
    const char* prompt_line;
  };
  // An empty name makes the report ask for one. The lambda captures nothing, so it converts to the
  // plain function pointer that Case holds.
  const auto one_guy = [](Workstation& ws) { OneGuyReport(ws, ""); };
  const Case cases[] = {
      {WriteSlideReport, ThreeSubjectBase, "rep<Enter>", "OLD.REP", "rep.REP", std::string(kThreeSubjectReport),
       "Give a name for the report file (max5chrs): rep"},
      {one_guy, TwoSubjectBase, "xyrep<Enter>", "OLD.1GR", "rep.1gr", OneGuyHeaderLine() + std::string(kBobLine),
       "Give a (max 5 char) name for the 1guy report:rep"},
      {AllGuysReport, TwoSubjectBase, "rep<Enter>", "OLD.agr", "rep.agr",
       "0101000123015203000007\r\n02007505000200    9999\r\n",
       "Give a (max 5 char) name for the All guys report:rep"},
  };
  for (const Case& c : cases) {
    HeadlessWorkstation h(c.script);
    h.workspace.WriteFile(c.old_file, "");
    // The old text is longer than the new report, so a write that did not shorten the file would
    // leave a tail behind. The 1guy case starts without its file, because an existing one would be
    // added to and get no header.
    if (c.report != one_guy) h.workspace.WriteFile(c.file, "an old report, longer than the new one ......................");
    c.base(h.ws.slides);
    c.report(h.ws);
    EXPECT_EQ(FileText(c.file), c.expected) << c.file;
    // The list was drawn before the report was written, and the older file stands first in it.
    EXPECT_EQ(h.Lines('l', 10)[0], c.old_file) << c.file;
    EXPECT_EQ(h.Lines('m')[0], c.prompt_line) << c.file;
  }
}

TEST(ReportScreensTest, AnEmptyNameOrEscAtTheNamePromptWritesNothing) {
  struct Case {
    void (*report)(Workstation&);
    const char* script;
  };
  const auto one_guy = [](Workstation& ws) { OneGuyReport(ws, ""); };
  // The 1guy scripts begin with x and y to pass the summary and the question about saving; only
  // then does the name prompt appear.
  for (const Case c : {Case{WriteSlideReport, "<Enter>"}, Case{WriteSlideReport, "re<Esc>"},
                       Case{one_guy, "xy<Enter>"}, Case{one_guy, "xyab<Esc>"},
                       Case{AllGuysReport, "<Enter>"}, Case{AllGuysReport, "al<Esc>"}}) {
    HeadlessWorkstation h(c.script);
    TwoSubjectBase(h.ws.slides);
    c.report(h.ws);
    // Counts every file in the directory, so a report under an unexpected name, such as a bare
    // extension, is caught too.
    EXPECT_EQ(files::ListMatching("*.*")->size(), 0u) << c.script;
  }
}

}  // namespace
}  // namespace kaze
