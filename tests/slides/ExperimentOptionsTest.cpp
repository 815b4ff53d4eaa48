// The options file beside a slide base: the lines it takes and refuses, the
// file found with the base, and the status text.
#include "slides/ExperimentOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "slides/SlideBase.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::TempWorkspace;

// Checks experiment options at three depths. ParseExperimentOptions turns text and a slide count
// into options, or into an error with a line and a reason. ReadExperimentOptions finds the file
// that belongs to a base and adds the checks that need the slides' correct answers or the
// instructions file. SlideBase::Load then puts the outcome into the base, where a refused file
// costs the options but not the slides. Options builds expected values from four fields and leaves
// the session keys at their defaults, so comparing whole structs also shows a key that was set by
// mistake.
ExperimentOptions Options(SlideOrder order, std::size_t practice, bool feedback, AnswerKeys keys) {
  ExperimentOptions options;
  options.order = order;
  options.practice = practice;
  options.feedback = feedback;
  options.answer_keys = keys;
  return options;
}

TEST(ExperimentOptionsTest, GoodFiles) {
  struct Case {
    const char* text;
    ExperimentOptions expected;
  };
  const ExperimentOptions defaults;
  // The cases cover what a hand-made file may vary: no final line end, LF or CR LF, keys and
  // values in either case, blanks around the equals sign, a comment after a value, and a leading
  // plus. A key behind # has no effect, so the last case keeps the file order.
  for (const Case& c : {
           Case{"", defaults},
           Case{"# only a comment\r\n\r\n   \t\n", defaults},
           Case{"order = shuffled", Options(SlideOrder::kShuffled, 0, false, AnswerKeys::kFixed)},
           Case{"order=file\npractice=0\nfeedback=no\nanswer_keys=fixed\n", defaults},
           Case{"  Order =  SHUFFLED  # new order every session\r\n"
                "practice = 9\r\nfeedback = yes\r\nanswer_keys = Alternate\r\n",
                Options(SlideOrder::kShuffled, 9, true, AnswerKeys::kAlternate)},
           Case{"practice = +3\n#order = shuffled\n", Options(SlideOrder::kFile, 3, false, AnswerKeys::kFixed)},
       }) {
    // The second argument is the number of slides in the base; with 10 of them, practice may go up
    // to 9.
    const auto parsed = ParseExperimentOptions(c.text, 10);
    // The value may be read just when parsing succeeded, so this has to be an ASSERT, which ends
    // the test before the dereference below.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().reason;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(ExperimentOptionsTest, BadLinesAreNamedWithTheirNumber) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* reason;
  };
  for (const Case& c : {
           Case{"order = random", 1, "bad value \"random\" for order (file or shuffled)"},
           Case{"# design\norder = shuffled\ncolour = red\n", 3, "unknown key \"colour\""},
           Case{"practice 3", 1, "no \"=\" in \"practice 3\""},
           Case{"practice = 10", 1, "bad value \"10\" for practice (0 to 9)"},
           Case{"practice = -1", 1, "bad value \"-1\" for practice (0 to 9)"},
           Case{"practice = three", 1, "bad value \"three\" for practice (0 to 9)"},
           Case{"practice =", 1, "bad value \"\" for practice (0 to 9)"},
           Case{"feedback = maybe", 1, "bad value \"maybe\" for feedback (yes or no)"},
           Case{"answer_keys = swapped", 1, "bad value \"swapped\" for answer_keys (fixed or alternate)"},
           Case{"order = file\r\n\r\nORDER = shuffled\r\n", 3, "the key order is given twice"},
           Case{"= shuffled", 1, "unknown key \"\""},
           Case{"max_run = 0", 1, "bad value \"0\" for max_run (1 to 20)"},
           Case{"max_run = 21", 1, "bad value \"21\" for max_run (1 to 20)"},
           Case{"iti_ms = 5001", 1, "bad value \"5001\" for iti_ms (0 to 5000)"},
           Case{"iti_ms = -1", 1, "bad value \"-1\" for iti_ms (0 to 5000)"},
           Case{"fixation = cross", 1, "bad value \"cross\" for fixation (yes or no)"},
           Case{"break_every = 0", 1, "bad value \"0\" for break_every (1 to 9999)"},
           Case{"instructions = ../INS.TXT", 1,
                "bad value \"../INS.TXT\" for instructions (a file name beside the slide base)"},
           Case{"instructions =", 1, "bad value \"\" for instructions (a file name beside the slide base)"},
           Case{"questions = age, age", 1,
                "bad value \"age, age\" for questions (none, or any of age, sex and handedness, each once)"},
           Case{"questions = height", 1,
                "bad value \"height\" for questions (none, or any of age, sex and handedness, each once)"},
           Case{"questions = ,", 1,
                "bad value \",\" for questions (none, or any of age, sex and handedness, each once)"},
           Case{"order = shuffledshuffledshuffledshuffled", 1,
                "bad value \"shuffledshuffledshuf...\" for order (file or shuffled)"},
       }) {
    // The upper bound in the practice messages comes from this count: 10 slides less the one that
    // must stay measured gives "0 to 9".
    const auto parsed = ParseExperimentOptions(c.text, 10);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().line, c.line) << c.text;
    EXPECT_EQ(parsed.error().reason, c.reason) << c.text;
  }
}

TEST(ExperimentOptionsTest, TheSessionKeysAreRead) {
  const auto parsed = ParseExperimentOptions(
      "max_run = 3\niti_ms = 250\nfixation = YES\nbreak_every = 24\ninstructions = Ins.txt\n", 10);
  ASSERT_TRUE(parsed) << parsed.error().reason;
  EXPECT_EQ(parsed->max_run, 3);
  EXPECT_EQ(parsed->iti_ms, 250);
  EXPECT_TRUE(parsed->fixation);
  EXPECT_EQ(parsed->break_every, 24);
  // The file name keeps the case it was written in, although keys and words such as YES are read
  // without regard to case.
  EXPECT_EQ(parsed->instructions, "Ins.txt");
  const ExperimentOptions defaults;
  // No limit and no breaks are told apart from a number by having no value at all, since both keys
  // start at 1. For iti_ms, 0 is a legal setting and serves as the default too.
  EXPECT_FALSE(defaults.max_run);
  EXPECT_EQ(defaults.iti_ms, 0);
  EXPECT_FALSE(defaults.fixation);
  EXPECT_FALSE(defaults.break_every);
  EXPECT_TRUE(defaults.instructions.empty());
}

// The questions after the name: any of the three, in any order and case,
// separated by commas or blanks, or none.
TEST(ExperimentOptionsTest, TheQuestionsAreRead) {
  struct Case {
    const char* value;
    SubjectQuestions asked;
  };
  // The flags stand in the order age, sex, handedness, whatever order the file uses: "Handedness
  // age" sets the first and the third.
  for (const Case& c : {Case{"age, sex, handedness", {true, true, true}}, Case{"Handedness age", {true, false, true}},
                        Case{"sex", {false, true, false}}, Case{"none", {}}}) {
    const auto parsed = ParseExperimentOptions("questions = " + std::string(c.value) + "\n", 10);
    ASSERT_TRUE(parsed) << c.value << ": " << parsed.error().reason;
    EXPECT_EQ(parsed->questions, c.asked) << c.value;
  }
  EXPECT_FALSE(ExperimentOptions{}.questions.Any()) << "none without the key";
}

// A run limit the measured slides cannot meet, or an instructions file that
// cannot be shown, refuses the whole options file at the line of its key.
TEST(ExperimentOptionsTest, LimitsNoOrderMeetsAndMissingInstructionsAreRefused) {
  TempWorkspace workspace;
  struct Case {
    const char* options;
    // One letter for each slide in file order, practice slides included. The first slides of the
    // base are the practice ones and are left out before runs are judged.
    std::string correct;
    const char* message;  // empty: accepted
  };
  // Gives "ynyn..." with no run longer than 1, so the long cases built from it can be refused for
  // their slide count alone.
  const auto alternating = [](std::size_t slides) {
    std::string keys;
    for (std::size_t i = 0; i < slides; ++i) keys += i % 2 == 0 ? 'y' : 'n';
    return keys;
  };
  // For a shuffled order the rarer answer must be able to split the other into short enough
  // groups. One n makes two groups of at most 2, which hold 4 y and not 10; three n make four
  // groups, which hold 8, enough for 7 y. With practice = 3, "nnnyyyyyyy" loses its three n and
  // leaves 7 y in one group. In file order the runs are taken as they stand: "yyynnyy" passes
  // because the practice slide shortens its first run to 2.
  for (const Case& c : {
           Case{"order = shuffled\nmax_run = 2\n", "yyyyyyyyyyn",
                "EXP.EXP:2: max_run = 2 cannot be met by any order of the measured slides (10 y, 1 n). "
                "No option of this file is used."},
           Case{"order = shuffled\nmax_run = 2\n", "yyyyyyynnn", ""},
           Case{"max_run = 2\norder = shuffled\npractice = 3\n", "nnnyyyyyyy",
                "EXP.EXP:1: max_run = 2 cannot be met by any order of the measured slides (7 y, 0 n)."
                " No option of this file is used."},
           Case{"max_run = 20\norder=shuffled", "yyyyyyyyyyyyyyyyyyyy", ""},
           Case{"# file order\nmax_run = 2\n", "yynyynnyyy",
                "EXP.EXP:2: max_run = 2 is broken by the file order of the measured slides (3 in a row with "
                "the same correct answer). No option of this file is used."},
           Case{"max_run = 2\npractice = 1\n", "yyynnyy", ""},
           // Shuffled orders under a run limit are counted exactly: the count is bounded by the slides.
           Case{"order = shuffled\nmax_run = 3\n", alternating(kMaxRunLimitedSlides), ""},
           Case{"order = shuffled\npractice = 1\nmax_run = 3\n", alternating(kMaxRunLimitedSlides + 1), ""},
           Case{"order = shuffled\nmax_run = 3\n", alternating(kMaxRunLimitedSlides + 1),
                "EXP.EXP:2: max_run = 3 with a shuffled order allows at most 10000 measured slides (10001 "
                "here). No option of this file is used."},
           Case{"max_run = 3\n", alternating(kMaxRunLimitedSlides + 1), ""},
           Case{"\ninstructions = GONE.TXT\n", "yn",
                "EXP.EXP:2: the instructions file GONE.TXT is missing. No option of this file is used."},
           Case{"instructions = bin.txt\n", "yn",
                "EXP.EXP:1: the instructions file BIN.TXT is no plain text (\\x01 in its line 2). No option of "
                "this file is used."},
           Case{"instructions = big.txt\n", "yn",
                "EXP.EXP:1: the instructions file BIG.TXT is larger than 64 KiB. No option of this file is used."},
       }) {
    workspace.WriteFile("EXP.EXP", c.options);
    // The options name bin.txt and big.txt in small letters, yet the files are found, and the
    // messages give the names as they are on the disk. A missing file is named as the option
    // spells it.
    workspace.WriteFile("BIN.TXT", "Read this.\r\n\x01\r\n");
    // One byte more than 64 KiB, the smallest size that must be refused.
    workspace.WriteFile("BIG.TXT", std::string(64 * 1024 + 1, 'a'));
    const auto read = ReadExperimentOptions("EXP", c.correct);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(read) << c.options << ": " << read.error().Message();
    } else {
      ASSERT_FALSE(read) << c.options;
      // RefusedOptionsMessage adds to the error's own text the sentence that the whole file is
      // ignored; Message alone, as used further down, does not have it.
      EXPECT_EQ(RefusedOptionsMessage(read.error()), c.message);
    }
  }
  // Files far past the limit are refused by their size, without being read.
  workspace.WriteFile("EXP.EXP", "instructions = huge.txt\n");
  workspace.WriteFile("HUGE.TXT", "");
  // Sets the size to 6 GiB without writing the content. The shift is done in uintmax_t because the
  // result does not fit a 32-bit int.
  std::filesystem::resize_file(workspace.Path() / "HUGE.TXT", std::uintmax_t{6} << 30);
  const auto huge_instructions = ReadExperimentOptions("EXP", "yn");
  ASSERT_FALSE(huge_instructions);
  EXPECT_EQ(RefusedOptionsMessage(huge_instructions.error()),
            "EXP.EXP:1: the instructions file HUGE.TXT is larger than 64 KiB. No option of this file is used.");
  // Emptied first, so the file that grows below has no option in it and its size is the one thing
  // left to refuse.
  workspace.WriteFile("EXP.EXP", "");
  std::filesystem::resize_file(workspace.Path() / "EXP.EXP", std::uintmax_t{6} << 30);
  const auto huge_options = ReadExperimentOptions("EXP", "yn");
  ASSERT_FALSE(huge_options);
  // The fault belongs to the file as a whole, so the message has no line number after the name.
  EXPECT_EQ(huge_options.error().Message(), "EXP.EXP: larger than an options file can be (64 KiB)");
  // Both writes put small files in place again, so that this last read can succeed.
  workspace.WriteFile("EXP.EXP", "instructions = ins.txt\n");
  // The two line ends differ on purpose: the first is CR LF and the second LF, and both must come
  // out as LF.
  workspace.WriteFile("INS.TXT", "Look at both pictures.\r\nAnswer quickly.\n");
  const auto read = ReadExperimentOptions("EXP", "yn");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->instructions_text, "Look at both pictures.\nAnswer quickly.\n") << "CR LF read as LF";
}

TEST(ExperimentOptionsTest, PracticeLeavesAtLeastOneMeasuredSlide) {
  // Practice must be smaller than the number of slides: 1 of 2 leaves one to measure, 1 of 1
  // leaves none.
  EXPECT_EQ(ParseExperimentOptions("practice = 1", 2)->practice, 1u);
  EXPECT_FALSE(ParseExperimentOptions("practice = 1", 1));
  // Zero practice has to pass even with zero slides, so the rule cannot be a plain "practice <
  // slides".
  EXPECT_TRUE(ParseExperimentOptions("practice = 0", 0)) << "an empty base takes no practice";
  EXPECT_FALSE(ParseExperimentOptions("practice = 1", 0));
}

TEST(ExperimentOptionsTest, TheFileIsNamedAfterTheBaseAndItsFaultNamesFileAndLine) {
  EXPECT_EQ(OptionsFileName("EXP"), "EXP.EXP");
  // The base name is cut to eight characters before the extension is added.
  EXPECT_EQ(OptionsFileName("ABCDEFGHIJ"), "ABCDEFGH.EXP");
  TempWorkspace workspace;
  EXPECT_EQ(*ReadExperimentOptions("EXP", "yny"), ExperimentOptions{}) << "no file: the defaults";
  // Written in small letters to show that the file is found for EXP all the same, and that the
  // message names it as it is on the disk.
  workspace.WriteFile("exp.exp", "order = shuffled\nfeedback = sometimes\n");
  const auto refused = ReadExperimentOptions("EXP", "yny");
  ASSERT_FALSE(refused);
  EXPECT_EQ(RefusedOptionsMessage(refused.error()),
            "exp.exp:2: bad value \"sometimes\" for feedback (yes or no). No option of this file is used.");
  workspace.WriteFile("exp.exp", std::string(64 * 1024 + 1, '#'));
  EXPECT_EQ(ReadExperimentOptions("EXP", "yny").error().line, 0u) << "a huge file is no options file";
}

TEST(ExperimentOptionsTest, StatusText) {
  struct Case {
    ExperimentOptions options;
    const char* text;
  };
  // Feedback has no mark of its own: it shows as the F behind a practice count, so feedback
  // without practice gives no text.
  for (const Case& c : {
           Case{ExperimentOptions{}, ""},
           Case{Options(SlideOrder::kShuffled, 0, false, AnswerKeys::kFixed), "Rnd"},
           Case{Options(SlideOrder::kFile, 3, false, AnswerKeys::kFixed), "P3"},
           Case{Options(SlideOrder::kFile, 0, true, AnswerKeys::kFixed), ""},
           Case{Options(SlideOrder::kFile, 0, false, AnswerKeys::kAlternate), "Alt"},
           Case{Options(SlideOrder::kShuffled, 12, true, AnswerKeys::kAlternate), "Rnd P12F Alt"},
       }) {
    EXPECT_EQ(OptionsStatusText(c.options), c.text);
  }
  // The longest text these four options can give, "Rnd P99F Alt", has exactly 12 characters when
  // practice has two digits.
  EXPECT_LE(OptionsStatusText(Options(SlideOrder::kShuffled, 99, true, AnswerKeys::kAlternate)).size(), 12u)
      << "fits the status panel";
}

// The base is loaded whatever its options file holds; only its options depend on it.
TEST(ExperimentOptionsTest, LoadingABaseReadsItsOptions) {
  TempWorkspace workspace;
  SlideBase base;
  // Two slides let practice = 1 pass and make practice = 2 fail in the steps below.
  for (int n = 0; n < 2; ++n) base.AddSlide(std::make_unique<Slide>());
  ASSERT_TRUE(base.Save("EXP"));
  {
    const auto loaded = base.Load("EXP");
    ASSERT_TRUE(loaded);
    // A base without an options file is an ordinary case: it loads with the defaults and reports
    // no refusal.
    EXPECT_FALSE(loaded->options_refused);
    EXPECT_EQ(base.Options, ExperimentOptions{});
  }
  workspace.WriteFile("EXP.EXP", "order = shuffled\npractice = 1\n");
  ASSERT_TRUE(base.Load("EXP"));
  EXPECT_EQ(base.Options, Options(SlideOrder::kShuffled, 1, false, AnswerKeys::kFixed));
  workspace.WriteFile("EXP.EXP", "order = shuffled\npractice = 2\n");
  {
    const auto loaded = base.Load("EXP");
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->options_refused);
    // Load itself succeeds; the refusal travels beside the result, so a caller that wants to
    // report it has to look at options_refused.
    EXPECT_EQ(loaded->options_refused->line, 2u);
    EXPECT_EQ(base.Options, ExperimentOptions{}) << "no option of a bad file is applied";
    EXPECT_EQ(base.Slides.size(), 2u);
  }
  ASSERT_TRUE(base.Load("EXP"));
  // Set by hand after a load that left the defaults, so that the failed load below has something
  // to lose.
  base.Options.practice = 1;
  EXPECT_FALSE(base.Load("NOSUCH"));
  EXPECT_EQ(base.Options.practice, 1u) << "a failed load changes nothing";
  ASSERT_TRUE(base.Load(""));
  EXPECT_EQ(base.Options, ExperimentOptions{});
}

}  // namespace
}  // namespace kaze
