// The slide base file: exact bytes written, what reads back, note lines carried
// over by position, and files that do not load leaving the base as it was.
#include "slides/SlideFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/NumberFormat.h"
#include "slides/SlideBase.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;

// These tests cover the slide file in both directions: ParseSlideFile turns text into slides,
// FormatSlideFile turns slides into text, and a base's Load and Save do the same with files on
// disk. A record is a note line, a text closed by a quote, two image numbers, the key of the
// correct answer, and then a name, a time and a key for each answer. Notes are not part of a
// slide, so saving takes them from the old file's text. Single cases come first; at the end,
// random files go through reading, writing and reading again.
constexpr std::string_view kWorkedNote = "12 SAME Obj.No:103 F:40 S:100 Dif:-60";

// The text is given as a slide holds it, with a lone CR for a line break, where the written file
// has CR LF.
std::unique_ptr<Slide> MakeSlide(std::string_view text, std::int16_t image1, std::int16_t image2, char correct,
                                 std::vector<SubjectAnswer> answers = {}) {
  auto slide = std::make_unique<Slide>();
  slide->Text = text;
  slide->Image1 = image1;
  slide->Image2 = image2;
  slide->Correct = correct;
  slide->Answers = std::move(answers);
  return slide;
}

// Two bases hold the same slides; times are kept to the hundredth.
void ExpectSameSlides(const SlideList& a, const SlideList& b) {
  // A failed ASSERT returns from this helper only, which is enough to keep the loop from indexing
  // past the shorter list; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Slide& x = *a[i];
    const Slide& y = *b[i];
    EXPECT_EQ(x.Text, y.Text) << "slide " << i + 1;
    EXPECT_EQ(x.Image1, y.Image1) << "slide " << i + 1;
    EXPECT_EQ(x.Image2, y.Image2) << "slide " << i + 1;
    EXPECT_EQ(x.Correct, y.Correct) << "slide " << i + 1;
    ASSERT_EQ(x.Answers.size(), y.Answers.size()) << "slide " << i + 1;
    for (std::size_t k = 0; k < x.Answers.size(); ++k) {
      EXPECT_EQ(x.Answers[k].Name, y.Answers[k].Name) << "slide " << i + 1 << " answer " << k + 1;
      // Both times go through the formatting to two decimals, because the file keeps no more:
      // 123.456 in memory equals the 123.46 read back.
      EXPECT_EQ(FormatFixed(x.Answers[k].Time, 0, 2), FormatFixed(y.Answers[k].Time, 0, 2))
          << "slide " << i + 1 << " answer " << k + 1;
      EXPECT_EQ(x.Answers[k].Answer, y.Answers[k].Answer) << "slide " << i + 1 << " answer " << k + 1;
    }
  }
}

class SlideFileTest : public ::testing::Test {
 protected:
  // Binary mode keeps each CR and LF as it stands, so the tests can compare exact bytes. A file
  // that cannot be opened reads as an empty string.
  std::string ReadText(const fs::path& name) const {
    std::ifstream in(workspace.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A directory is listed in no fixed order, so the names are sorted; by byte value capitals come
  // before small letters, as in "EXP1.SLD" before "images". Hidden entries are listed too, so a
  // leftover temporary file would show.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workspace.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempWorkspace workspace;
  SlideBase base;
};

TEST(SlideFileName, TheNameIsCutToEightCharacters) {
  EXPECT_EQ(SlideFileName("EXP"), "EXP.SLD");
  EXPECT_EQ(SlideFileName("ABCDEFGHIJ"), "ABCDEFGH.SLD");
}

TEST_F(SlideFileTest, TheWorkedExampleLoadsAndSavesWithItsAnswer) {
  workspace.WriteFile("EXP1.SLD", std::string(kWorkedNote) + "\r\n \" 23 26 y\r\n");
  ASSERT_TRUE(base.Load("EXP1"));
  ASSERT_EQ(base.Slides.size(), 1u);
  const Slide& slide = *base.Slides[0];
  EXPECT_EQ(slide.Text, " ");
  EXPECT_EQ(slide.Image1, 23);
  EXPECT_EQ(slide.Image2, 26);
  EXPECT_EQ(slide.Correct, 'y');
  EXPECT_TRUE(slide.Answers.empty());

  base.Slides[0]->Answers.push_back({"ANNA ", 1.52, 'y'});
  ASSERT_TRUE(base.Save("EXP1"));
  // The name fills five characters and a separating blank follows, so "ANNA " stands two blanks
  // before 1.52.
  EXPECT_EQ(ReadText("EXP1.SLD"), std::string(kWorkedNote) + "\r\n \" 23 26 y ANNA  1.52 y\r\n");
  // The "images" entry comes from Load, which creates that directory.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"EXP1.SLD", "images"}));  // no temporary file left
}

TEST_F(SlideFileTest, SavedBytesAreExactlyTheFormat) {
  // The second name has four blanks and is filled up to five; with a separator on either side,
  // seven blanks stand between the key n and 0.50. Key 27 is written as the raw byte.
  base.AddSlide(MakeSlide("Is it\rthe same? ", 1, 12, 'n', {{"ANNA ", 12.07, 'n'}, {"    ", 0.5, 27}}));
  base.AddSlide(MakeSlide("", -3, 999, 'Y'));
  // BOB is filled up to five characters, giving three blanks before the time, and 123.456 is
  // rounded to 123.46. The correct key here is a CR, which is written as it is and not widened to
  // CR LF as a break in the text is.
  base.AddSlide(MakeSlide("\r\rtwo breaks", 4, 5, '\r', {{"BOB", 123.456, 'y'}}));
  ASSERT_TRUE(base.Save("NEW"));  // no old file: every note line empty
  EXPECT_EQ(ReadText("NEW.SLD"),
            "\r\n"
            "Is it\r\nthe same? \" 1 12 n ANNA  12.07 n       0.50 \x1b\r\n"
            "\r\n"
            "\" -3 999 Y\r\n"
            "\r\n"
            "\r\n\r\ntwo breaks\" 4 5 \r BOB   123.46 y\r\n");
}

TEST_F(SlideFileTest, ZeroSlidesSavedLeaveAnEmptyFile) {
  workspace.WriteFile("EXP1.SLD", "note\r\n\" 1 2 y\r\n");
  // A note is written only along with a slide, so with no slides the old note goes too.
  ASSERT_TRUE(base.Save("EXP1"));
  EXPECT_EQ(ReadText("EXP1.SLD"), "");
}

TEST_F(SlideFileTest, NoteLinesAreCarriedOverByPositionAndAnAddedSlideGetsAnEmptyOne) {
  workspace.WriteFile("EXP1.SLD",
                      "first note\r\n"
                      "two\r\nlines\" 1 2 y\r\n"
                      "second note\r\n"
                      " \" 3 4 n ANNA  1.52 y\r\n");
  ASSERT_TRUE(base.Load("EXP1"));
  ASSERT_EQ(base.Slides.size(), 2u);
  EXPECT_EQ(base.Slides[0]->Text, "two\rlines");
  // The old file has two records, so this third slide finds no note at its position. The first
  // text spans two lines, so the notes have to be found by stepping over whole records, not by
  // counting lines.
  base.AddSlide(MakeSlide("added ", 5, 6, 'y'));
  ASSERT_TRUE(base.Save("EXP1"));
  EXPECT_EQ(ReadText("EXP1.SLD"),
            "first note\r\n"
            "two\r\nlines\" 1 2 y\r\n"
            "second note\r\n"
            " \" 3 4 n ANNA  1.52 y\r\n"
            "\r\n"
            "added \" 5 6 y\r\n");

  SlideBase again;
  ASSERT_TRUE(again.Load("EXP1"));
  ExpectSameSlides(again.Slides, base.Slides);
}

TEST_F(SlideFileTest, TextsAnswersAndBareSlidesComeBackAsSaved) {
  base.AddSlide(MakeSlide("Line one\rline two\rthree ", 1, 2, 'y', {{"ANNA ", 1.52, 'y'}, {"BOB  ", 10.0, 'n'}}));
  base.AddSlide(MakeSlide("No answers here ", 3, 4, 'n'));
  base.AddSlide(MakeSlide("\rstarts with a break ", 5, 6, 'y', {{"ANNA ", 0.01, 27}, {"BOB  ", 655.36, 'y'}}));
  ASSERT_TRUE(base.Save("RT"));
  // A second, fresh base is loaded, so nothing left in the first one can pass for a value read
  // from the file.
  SlideBase again;
  ASSERT_TRUE(again.Load("RT"));
  EXPECT_EQ(again.Name, "RT");
  ExpectSameSlides(again.Slides, base.Slides);
}

TEST_F(SlideFileTest, LineEndsOfLinuxEditorsReadLikeThoseOfTheProgram) {
  const std::string dos = "n1\r\nSame\r\nobject?\" 1 2 y ANNA  1.52 y\r\nn2\r\n \" 3 4 n\r\n";
  std::string linux_text = dos;
  // Without its CRs the text has bare LF line ends, also inside the first text. Both forms must
  // give the same single CR in the slide.
  std::erase(linux_text, '\r');
  const auto expected = ParseSlideFile(dos);
  ASSERT_TRUE(expected) << expected.error().Message();
  ASSERT_EQ(expected->size(), 2u);
  EXPECT_EQ((*expected)[0]->Text, "Same\robject?");
  const auto read = ParseSlideFile(linux_text);
  ASSERT_TRUE(read) << read.error().Message();
  ExpectSameSlides(*read, *expected);
}

TEST_F(SlideFileTest, EmptyLinesAtTheEndMakeNoSlides) {
  const std::string record = "note\r\n\" 1 2 y\r\n";
  // A note line with no text after it is no record, so even the tail "note" adds no slide. The
  // byte 1A is the end-of-file mark of DOS text files and must not start a record either.
  for (const std::string tail : {"", "\r\n", "\r\n\r\n\r\n", "\n\n", "note\r\n", "note\r\n\r\n", "\x1A", "\r\n\x1A"}) {
    const auto read = ParseSlideFile(record + tail);
    ASSERT_TRUE(read) << read.error().Message();
    EXPECT_EQ(read->size(), 1u) << ::testing::PrintToString(tail);
  }
  // Without any record the result is an empty list and not an error.
  for (const std::string only : {"note", "note\r\n", "\r\n\r\n"}) {
    const auto read = ParseSlideFile(only);
    ASSERT_TRUE(read) << read.error().Message();
    EXPECT_TRUE(read->empty()) << ::testing::PrintToString(only);
  }
}

// An empty note line followed by an empty line mid-file: the empty line is the
// first line of the next text, as the writer wrote it, not a second blank to skip.
TEST_F(SlideFileTest, AnEmptyNoteLineBeforeATextStartingWithABreakKeepsTheBreak) {
  base.AddSlide(MakeSlide("one ", 1, 2, 'y'));
  base.AddSlide(MakeSlide("\rtwo ", 3, 4, 'n'));
  ASSERT_TRUE(base.Save("BRK"));
  EXPECT_EQ(ReadText("BRK.SLD"), "\r\none \" 1 2 y\r\n\r\n\r\ntwo \" 3 4 n\r\n");
  SlideBase again;
  ASSERT_TRUE(again.Load("BRK"));
  ExpectSameSlides(again.Slides, base.Slides);
}

TEST_F(SlideFileTest, ReadingKeepsTheTextsLengthAndDropsControlCharacters) {
  const std::string long_text(300, 'a');
  // The text has 302 characters once the tab and the 01 byte are dropped, and is cut to 255. The
  // reader must still go on to the quote, or the image numbers would not be found. The literal is
  // split before the b because "\x01b" would be read as one hex escape.
  const auto read = ParseSlideFile("n\r\n" + long_text + "\t\x01" + "b\" 1 2 y\r\n");
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ((*read)[0]->Text.str(), std::string(255, 'a'));
  const auto tabbed = ParseSlideFile("n\r\na\tb\x7f\xe9\" 1\t2 y\r\n");
  ASSERT_TRUE(tabbed) << tabbed.error().Message();
  // Only the tab goes from the text; the bytes 7F and E9 stay. Between the image numbers a tab
  // serves as a separator.
  EXPECT_EQ((*tabbed)[0]->Text, "ab\x7f\xe9");
  EXPECT_EQ((*tabbed)[0]->Image2, 2);
}

// What the reader cannot read back the same is not written: control
// characters other than the line break, and a quote, which would end the text.
TEST_F(SlideFileTest, TheWriterLeavesOutWhatTheReaderWouldMisread) {
  SlideList slides;
  // A break inside a slide's text is a CR, so the LF here counts as a control character and is
  // dropped, as are the tab and the 01 byte. With the quotes gone as well, "yes" and "now" close
  // up to "yesnow".
  slides.push_back(MakeSlide("say \"yes\"\n\tnow\x01 ", 1, 2, 'y'));
  const std::string written = FormatSlideFile(slides, "");
  EXPECT_EQ(written, "\r\nsay yesnow \" 1 2 y\r\n");
  const auto read = ParseSlideFile(written);
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)[0]->Text, "say yesnow ");
}

TEST_F(SlideFileTest, AMalformedFileNamesItsLineAndLeavesTheBaseAsItWas) {
  // The cases stop the reader at each field in turn: a text with no quote, an image number that is
  // absent, not whole or above the 16-bit limit of 32767, a correct key that is absent, and an
  // answer without a proper time or key. A decimal comma is refused.
  const struct {
    std::string text;
    std::size_t line;
    // This is searched for within the reason, so the rest of the wording may change.
    std::string said;
  } cases[] = {
      {"n\r\nno closing quote\r\nat all\r\n", 2, "closing quote"},
      {"n\r\n\" 1 2 y\r\nn2\r\ntext\" 1", 4, "image numbers"},
      {"n\r\ntext\"", 2, "image numbers"},
      {"n\r\ntext\" 1\r\n", 3, "image numbers"},
      {"n\r\ntext\" 1 x2 y\r\n", 2, "\"x2\" is not a number"},
      {"n\r\ntext\" 1 2.5 y\r\n", 2, "\"2.5\" is not a number"},
      {"n\r\ntext\" 1 40000 y\r\n", 2, "40000 is out of range"},
      {"n\r\ntext\" 1 2\r\n", 2, "correct answer"},
      {"n\r\ntext\" 1 2 ", 2, "correct answer"},
      {"n\r\ntext\" 1 2 y ANNA \r\n", 2, "has no time"},
      {"n\r\ntext\" 1 2 y ANNA  1,5 y\r\n", 2, "\"1,5\" is not a number"},
      {"n\r\ntext\" 1 2 y ANNA  1.5\r\n", 2, "has no key"},
      {"n\r\ntext\" 1 2 y ANNA  1.5 ", 2, "has no key"},
  };
  // One base serves all the cases and holds values that none of the files contain, so a partly
  // applied load would show at once.
  base.AddSlide(MakeSlide("kept ", 7, 8, 'y', {{"ANNA ", 1.0, 'y'}}));
  base.Name = "OLD";
  base.ImageCount = 9;
  for (const auto& c : cases) {
    workspace.WriteFile("bad.sld", c.text);
    const auto loaded = base.Load("BAD");
    ASSERT_FALSE(loaded) << ::testing::PrintToString(c.text);
    EXPECT_EQ(loaded.error().line, c.line) << ::testing::PrintToString(c.text);
    EXPECT_NE(loaded.error().reason.find(c.said), std::string::npos) << loaded.error().reason;
    // The base was asked for BAD, but the message must give the file's name as it is spelled on
    // disk.
    EXPECT_TRUE(loaded.error().Message().starts_with("bad.sld:")) << loaded.error().Message();
    EXPECT_FALSE(loaded.error().Missing());
    // This one is an ASSERT because the next line indexes the first slide.
    ASSERT_EQ(base.Slides.size(), 1u);
    EXPECT_EQ(base.Slides[0]->Text, "kept ");
    EXPECT_EQ(base.Name, "OLD");
    EXPECT_EQ(base.ImageCount, 9);
  }
}

TEST_F(SlideFileTest, AMissingFileIsAnErrorAndChangesNothing) {
  base.AddSlide(MakeSlide("kept ", 7, 8, 'y'));
  base.Name = "OLD";
  const auto loaded = base.Load("NOPE");
  ASSERT_FALSE(loaded);
  // Missing() sets a file that is not there apart from one that cannot be read as slides, for
  // which the malformed cases expect false.
  EXPECT_TRUE(loaded.error().Missing());
  EXPECT_NE(loaded.error().Message().find("NOPE.SLD"), std::string::npos) << loaded.error().Message();
  EXPECT_EQ(base.Slides.size(), 1u);
  EXPECT_EQ(base.Name, "OLD");
}

TEST_F(SlideFileTest, AnEmptyFileEmptiesTheBaseKeepingItsNameAndCountsTheImages) {
  base.AddSlide(MakeSlide("gone ", 7, 8, 'y'));
  base.Name = "OLD";
  fs::create_directory("images");
  for (const char* name : {"IMA.1", "IMA.2"}) std::ofstream(workspace.Path() / "images" / name) << "x";
  workspace.WriteFile("EMPTY.SLD", "");
  // An empty file counts as a successful load of zero slides, so the old slide goes, where a
  // missing file would have left it. The count of 2 comes from the two pictures made above.
  ASSERT_TRUE(base.Load("EMPTY"));
  EXPECT_TRUE(base.Slides.empty());
  EXPECT_EQ(base.Name, "OLD");
  EXPECT_EQ(base.ImageCount, 2);
}

TEST_F(SlideFileTest, LoadFindsTheFileIgnoringCaseAndSaveKeepsItsSpelling) {
  workspace.WriteFile("exp1.sld", "n\r\n\" 1 2 y\r\n");
  ASSERT_TRUE(base.Load("EXP1"));
  ASSERT_TRUE(base.Save("EXP1"));
  // A Save that used the name as given would leave a second file, EXP1.SLD, on a file system that
  // tells case apart.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"exp1.sld", "images"}));
  EXPECT_EQ(ReadText("exp1.sld"), "n\r\n\" 1 2 y\r\n");
}

TEST_F(SlideFileTest, AFailedSaveLeavesTheOldFileAndTheBase) {
  workspace.WriteFile("EXP1.SLD", "n\r\n\" 1 2 y\r\n");
  base.AddSlide(MakeSlide("new ", 3, 4, 'n'));
  // Without write permission the directory takes no new or renamed entries, but the old file
  // itself stays writable. A Save that overwrote it in place would therefore still succeed.
  fs::permissions(workspace.Path(), fs::perms::owner_write, fs::perm_options::remove);
  const auto saved = base.Save("EXP1");
  // The permission comes back before any check can end the test, so that the workspace can be
  // removed afterwards.
  fs::permissions(workspace.Path(), fs::perms::owner_write, fs::perm_options::add);
  if (saved) GTEST_SKIP() << "the directory stays writable (running as root)";
  EXPECT_NE(saved.error().Message().find("EXP1.SLD"), std::string::npos) << saved.error().Message();
  EXPECT_EQ(ReadText("EXP1.SLD"), "n\r\n\" 1 2 y\r\n");
  ASSERT_EQ(base.Slides.size(), 1u);
  EXPECT_EQ(base.Slides[0]->Text, "new ");
}

TEST_F(SlideFileTest, ASaveThatCannotRenameLeavesNoTemporaryFileAndTheBase) {
  // A file cannot be renamed over a directory, so the save gets as far as its last step and fails
  // there.
  fs::create_directory("EXP1.SLD");  // in the way of the new file
  base.AddSlide(MakeSlide("new ", 3, 4, 'n'));
  const auto saved = base.Save("EXP1");
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().Message().find("EXP1.SLD"), std::string::npos) << saved.error().Message();
  // The directory in the way is the only entry left, so the temporary file was removed.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"EXP1.SLD"}));
  EXPECT_TRUE(fs::is_directory("EXP1.SLD"));
  ASSERT_EQ(base.Slides.size(), 1u);
}

// ---------------------------------------------------------------------------
// Property: any file the reader takes, saved over itself or under a new name
// and read again, gives the same slides; a second save writes the same bytes.

std::string RandomFile(std::mt19937& random) {
  // The view must not be empty: size() - 1 would wrap round to the largest size_t and index far
  // outside it.
  const auto pick = [&random](std::string_view from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // The draw is from 0 to 99, so chance(30) holds for 0 to 29 and chance(0) never does.
  const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
  const auto line_end = [&]() -> std::string { return chance(30) ? "\n" : "\r\n"; };
  // Both ends of the length are included, so a run can be empty or have exactly `most` characters.
  const auto run = [&](std::string_view alphabet, int most) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < length; ++i) text += pick(alphabet);
    return text;
  };
  // CR and LF are drawn separately, so a text can hold pairs, lone ones and empty lines.
  constexpr std::string_view kTextChars = "ab Z?,\t\x01\x7f\xe9\r\n\"";
  // No LF: a key stored as a line feed would end its line for the note-line walk.
  constexpr std::string_view kAnyChar = "yn\x1b \r\"a\t\x1a";
  constexpr std::string_view kNameChars = "ANB \t\x1b\"";
  std::string file;
  const int records = std::uniform_int_distribution<int>(0, 4)(random);
  for (int r = 0; r < records; ++r) {
    file += run("note \t\x01", 6) + line_end();
    // One text in ten may run to 300 characters, past the 255 a slide keeps, so that cutting is
    // covered too.
    std::string text = run(kTextChars, chance(10) ? 300 : 12);
    // The first quote ends a text, so drawn ones are removed; the closing quote is added next and
    // left off in about 3 of 100 records, which can make the file unreadable.
    std::erase(text, '"');
    file += text + (chance(97) ? "\"" : "");
    // The first image number may stand on the line after the quote. The range from -40 to 1200
    // stays well within 16 bits, so it causes no refusal.
    file += (chance(20) ? line_end() : " ") + FormatInteger(std::uniform_int_distribution<int>(-40, 1200)(random));
    // The "1x" is no number and makes the reader refuse the whole file. Otherwise the second image
    // number is the record's place, counted from 1.
    file += (chance(10) ? "\t" : " ") + (chance(3) ? std::string("1x") : FormatInteger(r + 1));
    file += std::string(" ") + pick(kAnyChar);
    const int answers = std::uniform_int_distribution<int>(0, 3)(random);
    for (int a = 0; a < answers; ++a) {
      std::string name = run(kNameChars, 5);
      // A name takes five characters in the file and may itself hold blanks, so a shorter one is
      // filled up to keep the time in its place.
      name.resize(5, ' ');
      file += " " + name + (chance(50) ? "  " : " ");
      // Times have 0 to 4 decimals, so some are finer than the two that are saved; the comparison
      // allows for that. An "x" makes the file unreadable.
      file += chance(3) ? "x"
                        : FormatFixed(std::uniform_real_distribution<double>(-1, 700)(random), 0,
                                      std::uniform_int_distribution<int>(0, 4)(random));
      file += std::string(" ") + pick(kAnyChar);
    }
    file += line_end();
  }
  // Stray line ends and 1A bytes after the last record must add no slide.
  if (chance(30)) file += run("\r\n\x1a", 4);
  return file;
}

TEST(SlideFileProperty, WhateverLoadsSavesAndLoadsBackTheSame) {
  // With a fixed seed a failure comes back on the next run. The standard fixes the engine's
  // numbers but not those of the distributions, so another standard library may build other files.
  std::mt19937 random(20240531);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string file = RandomFile(random);
    const auto first = ParseSlideFile(file);
    if (!first) continue;
    ++accepted;
    // Each file is saved twice: over itself, so its notes are carried over, and with no old text,
    // so the notes are empty. The slides must come back the same either way.
    for (const std::string_view old_file : {std::string_view(file), std::string_view()}) {
      const std::string saved = FormatSlideFile(*first, old_file);
      const auto second = ParseSlideFile(saved);
      ASSERT_TRUE(second) << ::testing::PrintToString(file) << " saved as " << ::testing::PrintToString(saved) << ": "
                          << second.error().Message();
      ExpectSameSlides(*second, *first);
      // The helper's failures do not end this test, so the check here stops the loop and prints
      // the file and what it was saved as, with control characters escaped.
      if (::testing::Test::HasFailure())
        FAIL() << ::testing::PrintToString(file) << " -> " << ::testing::PrintToString(saved);
      // The saved text is passed as the old file because the notes come from there; without it
      // they would be lost and the bytes would differ.
      EXPECT_EQ(FormatSlideFile(*second, saved), saved);
    }
  }
  // Refused files are skipped without a check, so a reader that refused everything would pass the
  // loop; this count rules that out.
  EXPECT_GT(accepted, 1000);  // the generator makes mostly readable files
}

}  // namespace
}  // namespace kaze
