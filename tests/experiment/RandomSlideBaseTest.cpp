// The random slide-base generator: one seeded run checked slide by slide
// against the draws it must have made, and the screen with its prompts and
// its refusal to replace a file unasked.
#include "experiment/RandomSlideBase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/ExperimentFixtures.h"
#include "platform/DirectoryListing.h"
#include "protocol/ExperimentImages.h"
#include "protocol/RandomSlideBaseText.h"

namespace kaze {
namespace {

using testing::Exists;
using testing::FileText;
using testing::kEmptyDirectory;
using testing::WorkstationBench;

// One slide as read back from the two lines of the file.
struct GeneratedSlide {
  int number = 0;
  bool same = false;
  // On a same-object slide both fields hold the one object number the note line gives, so later
  // checks need no special case.
  int object1 = 0, object2 = 0;
  int first = 0, second = 0, difference = 0;  // F, S and the written F - S
  int image1 = 0, image2 = 0;
  // 'y' goes with a same-object slide and 'n' with a different-object one; CheckAgainstDraws holds
  // the file to that.
  char correct = 0;
};

// Reads the text two lines at a time, note then record, and stops at the first line that fits
// neither pattern. The patterns must match whole lines, so stray blanks or extra fields count as
// failures too.
std::vector<GeneratedSlide> ParseGenerated(const std::string& text) {
  static const std::regex same_note(R"((\d+) SAME Obj\.No:(\d+) F:(\d+) S:(\d+) Dif:(-?\d+))");
  static const std::regex diff_note(R"((\d+) diff Ob1:(\d+) (\d+) Ob2:(\d+) (\d+) Dif:(-?\d+))");
  static const std::regex record(R"( " (\d+) (\d+) ([yn]))");
  std::vector<GeneratedSlide> slides;
  std::size_t at = 0;
  // Hands out one line without its CR LF and moves past both characters. A last piece without a
  // line end is left unread, which the comparison of the position with the text size at the end
  // then reports.
  const auto next_line = [&](std::string& line) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    line = text.substr(at, end - at);
    at = end + 2;
    return true;
  };
  std::string note, rec;
  while (next_line(note)) {
    EXPECT_TRUE(next_line(rec)) << "a note line without its record: " << note;
    GeneratedSlide s;
    std::smatch m;
    if (std::regex_match(note, m, same_note)) {
      s = {std::stoi(m[1]), true, std::stoi(m[2]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
    } else if (std::regex_match(note, m, diff_note)) {
      // This note pairs each object with its angle, so the groups are taken out of order: objects
      // from 2 and 4, angles from 3 and 5.
      s = {std::stoi(m[1]), false, std::stoi(m[2]), std::stoi(m[4]), std::stoi(m[3]), std::stoi(m[5]), std::stoi(m[6])};
    } else {
      ADD_FAILURE() << "not a note line: " << note;
      break;
    }
    if (!std::regex_match(rec, m, record)) {
      ADD_FAILURE() << "not a record line: " << rec;
      break;
    }
    s.image1 = std::stoi(m[1]);
    s.image2 = std::stoi(m[2]);
    s.correct = m.str(3)[0];
    slides.push_back(s);
  }
  EXPECT_EQ(at, text.size()) << "the file does not end with a whole line";
  return slides;
}

// Each object has ten consecutive images, one for every 20 degrees from 0 to 180. Object 101 at 0
// degrees is image 1 and at 180 image 10; object 103 at 40 degrees is 20 + 1 + 2 = 23.
int ImageOf(int object, int angle) { return (object - 101) * 10 + 1 + angle / 20; }

// Replays the draws in their documented order (class, kind, object, angle
// order, angle) and checks each slide of the file against them.
void CheckAgainstDraws(const std::vector<GeneratedSlide>& slides, std::uint64_t seed, int first_number) {
  // The source must start from the seed the file was made with and be asked for the same ranges in
  // the same order: one draw more or less would shift every later value.
  RandomSource random(seed);
  std::array<int, 10> same_count{};
  int number = first_number;
  for (const GeneratedSlide& s : slides) {
    // The class is the angle between the two views in steps of 20 degrees. A class that already
    // has three same-object slides is closed to both kinds of slide, so it is drawn again. The
    // file ends with the thirtieth same-object slide, so an open class remains for each slide read
    // here.
    int d = random.Random(10);
    while (same_count[static_cast<std::size_t>(d)] == 3) d = random.Random(10);  // passes that write nothing
    const bool same = random.Random(100) < 50;
    if (same) ++same_count[static_cast<std::size_t>(d)];
    const int object = 101 + random.Random(8);
    const bool lower_first = random.Random(100) < 50;
    // The range shrinks with the class so that the higher angle stays within 160 degrees for
    // classes 0 to 8: class 3 draws 0 to 5, giving at most 100 and 160. Class 9 has to be the pair
    // 0 and 180.
    const int lower = 20 * random.Random(9 - d);
    // With class 3 and a lower angle of 40, the slide shows 40 then 100, or 100 then 40 when the
    // higher angle comes first; the written difference is -60 or 60.
    const int first = lower_first ? lower : lower + 20 * d;
    const int second = lower_first ? first + 20 * d : first - 20 * d;
    // Objects 101 to 104 are paired with 105 to 108, so 103 goes with 107 and 107 with 103.
    const int partner = same ? object : (object > 104 ? object - 4 : object + 4);

    // The count here runs on as an int and is reduced only for the comparison. A mismatch ends the
    // replay, since the slides after it would be compared with the wrong draws.
    ASSERT_EQ(s.number, number % 256);
    ASSERT_EQ(s.same, same) << "slide " << s.number;
    EXPECT_EQ(s.object1, object);
    EXPECT_EQ(s.object2, partner);
    EXPECT_EQ(s.first, first);
    EXPECT_EQ(s.second, second);
    EXPECT_EQ(s.difference, first - second);
    EXPECT_EQ(s.image1, ImageOf(object, first));
    EXPECT_EQ(s.image2, ImageOf(partner, second));
    EXPECT_EQ(s.correct, same ? 'y' : 'n');
    ++number;
  }
  EXPECT_EQ(same_count, (std::array<int, 10>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
}

// The properties every generated file has, whatever the seed.
void CheckShape(const std::vector<GeneratedSlide>& slides) {
  ASSERT_FALSE(slides.empty());
  EXPECT_TRUE(slides.back().same) << "the file ends with the 30th same-object slide";
  std::array<int, 10> per_class{};
  for (const GeneratedSlide& s : slides) {
    // The slide is rebuilt from its image numbers alone, so the program's own classification is
    // compared with what the note line says.
    Slide slide;
    slide.Image1 = static_cast<std::int16_t>(s.image1);
    slide.Image2 = static_cast<std::int16_t>(s.image2);
    const int angle_class = std::abs(s.difference) / 20;
    EXPECT_EQ(IsSameObjectSlide(slide), s.same) << "slide " << s.number;
    if (s.same) {
      ++per_class[static_cast<std::size_t>(AngleClass(slide))];
      if (angle_class == 0) {
        EXPECT_EQ(s.image1, s.image2);
      }
    } else {
      EXPECT_EQ(std::abs(ImageGroup(s.image1) - ImageGroup(s.image2)), 4) << "partners four blocks apart";
    }
    // The tenth view, at 180 degrees, may appear only in a pair nine steps apart, and each such
    // pair must have it.
    const bool tenth_view = ViewStep(s.image1) == 10 || ViewStep(s.image2) == 10;
    EXPECT_EQ(tenth_view, angle_class == 9) << "slide " << s.number;
    if (angle_class == 9) {
      EXPECT_EQ(ViewStep(s.image1) + ViewStep(s.image2), 11) << "first and tenth views";
    }
  }
  EXPECT_EQ(per_class, (std::array<int, 10>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
}

TEST(RandomSlideBaseTextTest, OneSeededRunFollowsTheDrawsSlideBySlide) {
  for (const std::uint64_t seed : {0u, 1u, 12345u}) {
    RandomSource random(seed);
    const std::vector<GeneratedSlide> slides = ParseGenerated(RandomSlideBaseText(random, 1));
    CheckShape(slides);
    // The replay makes its own source from the seed, because the one above has already been used
    // up by the generator.
    CheckAgainstDraws(slides, seed, 1);
    EXPECT_GT(slides.size(), 30u) << "different-object slides between the same-object ones";
  }
}

// Starting at 250, the seventh slide would be 256 and is written as 0; the draws are not affected
// by the wrap.
TEST(RandomSlideBaseTextTest, TheSlideNumberIsAnEightBitCounter) {
  RandomSource random(7);
  const std::vector<GeneratedSlide> slides = ParseGenerated(RandomSlideBaseText(random, 250));
  ASSERT_GT(slides.size(), 10u);
  const int expected[] = {250, 251, 252, 253, 254, 255, 0, 1, 2};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(slides[i].number, expected[i]);
  CheckAgainstDraws(slides, 7, 250);
}

// Reading up to LF leaves the CR at the end of each line, where it can be checked. Numbers are
// compared without a wrap, which from 12 holds for up to 244 slides.
TEST(RandomSlideBaseTextTest, LinesAreWrittenAsTheFileFormatHasThem) {
  RandomSource random(3);
  const std::string text = RandomSlideBaseText(random, 12);
  // Every line ends in CR LF; record lines start with blank, quote, blank.
  std::istringstream lines(text);
  std::string line;
  for (int slide = 0; std::getline(lines, line); ++slide) {
    EXPECT_TRUE(line.starts_with(std::to_string(12 + slide) + " ")) << line;  // the note line
    EXPECT_TRUE(line.ends_with('\r')) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with(" \" ")) << line;  // the record line
    EXPECT_TRUE(line.ends_with('\r')) << line;
  }
}

// ---------------------------------------------------------------------------
// The screen.

TEST(RandomSlideBaseTest, WritesTheFileSeededFromTheConsolesClock) {
  WorkstationBench h("<wait 2.5>kEXP1<Enter>1<Enter>", kEmptyDirectory);
  h.workspace.WriteFile("OLD.SLD", "");
  h.ws.screen.Ask("Ready? ");  // the console's clock now reads 2.5 s
  RandomSlideBase(h.ws);
  const std::string text = FileText("EXP1.SLD");
  // The seed is the clock's 2.5 s counted in nanoseconds.
  RandomSource seeded(2'500'000'000);
  EXPECT_EQ(text, RandomSlideBaseText(seeded, 1));
  EXPECT_EQ(h.Lines('l', 10)[0], "OLD.SLD");
  EXPECT_EQ(h.Lines('m')[0], "Give the starting number (max 2 digits):1");
  CheckShape(ParseGenerated(text));
}

TEST(RandomSlideBaseTest, EveryRunIsSeededAfresh) {
  // The wait comes before the last Enter of the second run, yet B must equal A: the clock is read
  // before the starting number is completed. The third run then begins a second later and differs.
  WorkstationBench h("A<Enter>1<Enter>B<Enter>1<wait 1><Enter>C<Enter>1<Enter>", kEmptyDirectory);
  RandomSlideBase(h.ws);
  RandomSlideBase(h.ws);
  RandomSlideBase(h.ws);
  EXPECT_EQ(FileText("A.SLD"), FileText("B.SLD"));  // the same clock reading
  EXPECT_NE(FileText("A.SLD"), FileText("C.SLD"));
}

// The sign counts as one of the two characters, and -1 kept in eight bits is 255, so the next
// slide is 0.
TEST(RandomSlideBaseTest, AStartingNumberOfMinusOneStartsTheCounterAt255) {
  WorkstationBench h("NEG<Enter>-1<Enter>", kEmptyDirectory);
  RandomSlideBase(h.ws);
  const auto slides = ParseGenerated(FileText("NEG.SLD"));
  ASSERT_GT(slides.size(), 2u);
  EXPECT_EQ(slides[0].number, 255);
  EXPECT_EQ(slides[1].number, 0);
}

// Only a small 'y' replaces; a capital 'Y' and Esc keep the file like any other key. The typed
// "exp" must find EXP.SLD whatever the case of its letters.
TEST(RandomSlideBaseTest, AnExistingFileIsReplacedOnlyOnY) {
  struct Case {
    const char* script;
    bool replaced;
  };
  for (const Case c : {Case{"exp<Enter>1<Enter>n", false}, Case{"exp<Enter>1<Enter>Y", false},
                       Case{"exp<Enter>1<Enter><Esc>", false}, Case{"exp<Enter>1<Enter>y", true}}) {
    WorkstationBench h(c.script, kEmptyDirectory);
    // The record already carries a subject's answer, the kind of data an unasked replacement would
    // destroy.
    const std::string answers = "1 SAME\r\n \" 1 1 y ANNA  1.52 y\r\n";
    h.workspace.WriteFile("EXP.SLD", answers);
    RandomSlideBase(h.ws);
    EXPECT_EQ(h.Lines('m')[0], "exp.SLD exists. Replace it? (y/n)") << c.script;
    EXPECT_EQ(FileText("EXP.SLD") != answers, c.replaced) << c.script;
    EXPECT_EQ(*files::ListMatching("*.*"), std::vector<std::string>{"EXP.SLD"}) << "under its own spelling";
  }
}

// Each prompt's F1 shows help about that prompt, not the menu's before it;
// the key after the help is typed into the answer.
TEST(RandomSlideBaseTest, EachPromptShowsItsOwnHelp) {
  WorkstationBench h("<F1><snap name.png>exp<Enter><F1><snap number.png>1<Enter><F1><snap replace.png>n",
                     kEmptyDirectory);
  h.workspace.WriteFile("EXP.SLD", "1 SAME\r\n \" 1 1 y\r\n");
  // A help text set beforehand would show up in the snapshots if a prompt failed to set its own.
  h.ws.screen.HelpText = "The main menu's help.   ";
  RandomSlideBase(h.ws);
  EXPECT_EQ(h.HelpIn("name.png"),
            "Give the name of the slide base to write, without the extension (.SLD): it will hold random "
            "slides of the same and of different objects at every angle. The existing slide bases are in "
            "the list in the right side of the screen.");
  EXPECT_EQ(h.HelpIn("number.png"),
            "Give the number of the first slide; the numbers of the others follow it one by one.");
  EXPECT_EQ(h.HelpIn("replace.png"),
            "A slide base of this name exists: answer 'y' to write the random slides in its place, any "
            "other key to keep it as it is.");
  EXPECT_EQ(h.Lines('m')[0], "exp.SLD exists. Replace it? (y/n)") << "the name after F1 was typed whole";
  EXPECT_EQ(FileText("EXP.SLD"), "1 SAME\r\n \" 1 1 y\r\n");
}

TEST(RandomSlideBaseTest, AnEmptyNameOrEscWritesNothingAndAsksNoMore) {
  // Esc drops the letters already typed, so "ab" must not become a file name.
  for (const char* script : {"<Enter>", "ab<Esc>"}) {
    WorkstationBench h(script, kEmptyDirectory);  // a second prompt would run out of keys
    RandomSlideBase(h.ws);
    EXPECT_EQ(files::ListMatching("*.*")->size(), 0u) << script;
  }
}

// The name prompt says 5 characters and takes no more, as many as a slide
// base load takes: the key after the fifth ends the name. A hidden name, which
// no load finds, is refused.
TEST(RandomSlideBaseTest, TheNamePromptStatesAndTakesFiveCharacters) {
  WorkstationBench five(
      "ABCDE<snap typed.png>F"
      "1<Enter>",
      kEmptyDirectory);
  RandomSlideBase(five.ws);
  EXPECT_EQ(five.SnapshotLines("typed.png", 'm').at(0), "Give a name for the SLD (max 5 char):ABCDE");
  EXPECT_EQ(*files::ListMatching("*.SLD"), std::vector<std::string>{"ABCDE.SLD"});
  EXPECT_EQ(ParseGenerated(FileText("ABCDE.SLD")).at(0).number, 1) << "the F ended the name; 1 is the number";

  // The last key, x, answers the message.
  WorkstationBench hidden(".ab<Enter><snap said.png>x", kEmptyDirectory);
  RandomSlideBase(hidden.ws);
  EXPECT_EQ(hidden.SnapshotLines("said.png", 'm').at(0), "Names beginning with \".\" cannot be loaded.");
  EXPECT_EQ(files::ListMatching("*.SLD")->size(), 0u);
}

}  // namespace
}  // namespace kaze
