// Ask with its word wrapping, F1 help, arrow mapping and answer time;
// InputLine; NormaliseName.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shell/TypedInput.h"
#include "support/WorkstationBench.h"

namespace kaze {
namespace {

using testing::kEmptyDirectory;
using testing::WorkstationBench;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Feeds key scripts to the prompt calls of a bench's screen and compares what they leave behind:
// window text, pixels, LastKey, PromptText and answer times. Prompts asked in a row on one bench
// take their keys from its script in turn, so the order of calls must follow the script. Word
// wrapping and line input run from tables of cases. This helper cuts the window's lines to those a
// test cares about and copes with a window that has fewer.
Lines FirstLines(const Lines& lines, std::size_t n) {
  return Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size())));
}

struct WrapCase {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string text;
  Lines expected;
};

class WriteWrappedTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WriteWrappedTest, DrawsWordByWord) {
  const WrapCase& c = GetParam();
  WorkstationBench s("x", kEmptyDirectory);
  s.screen.Ask(c.text);
  // One line more than expected is read and must be empty, so text running on past the last
  // expected line fails too.
  EXPECT_EQ(FirstLines(s.Lines('m'), c.expected.size() + 1), [&] {
    Lines e = c.expected;
    e.push_back("");
    return e;
  }());
}

// Nine letters and a blank take ten cells. Six words end at cell 59 and a seventh would end at 69,
// past the 64 cells that BreakWordNotMoved reads back (60 and abcd).
const std::string kNineLetters = "abcdefghi ";
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WriteWrappedTest,
    ::testing::Values(
        // The heading is followed by one empty line; later breaks are single.
        WrapCase{"HeadingThenItems", "Main Menu\r1. Object\r2. Slide ", {"Main Menu", "", "1. Object", "2. Slide"}},
        // The word after the last space is never drawn.
        WrapCase{"LastWordWithoutSpace", "Press any key...", {"Press any"}},
        WrapCase{"LastWordWithSpace", "Press any key... ", {"Press any key..."}},
        // Every space advances one cell.
        WrapCase{"SeveralSpaces", "a   b  c ", {"a   b  c"}},
        // Six 9-letter words fit the 520-pixel window, the seventh goes to a new line.
        WrapCase{"WrapsAtWindowWidth",
                 Repeat(kNineLetters, 13),
                 {Repeat(kNineLetters, 5) + "abcdefghi", Repeat(kNineLetters, 5) + "abcdefghi", "abcdefghi"}},
        // A word ending at a line break is drawn where it is, even past the edge
        // (only the part inside the window is read back here).
        WrapCase{"BreakWordNotMoved",
                 Repeat(kNineLetters, 6) + "abcdefghijklmnop\rnext ",
                 {Repeat(kNineLetters, 6) + "abcd", "", "next"}}),
    [](const auto& info) { return std::string(info.param.name); });

bool SameScreen(const Framebuffer& a, const Framebuffer& b) {
  // Whole rows are compared, so a difference in any window or border counts, not just one in the
  // prompt's text.
  for (int y = 0; y < kScreenHeight; ++y)
    if (!std::equal(a.Row(y), a.Row(y) + kScreenWidth, b.Row(y))) return false;
  return true;
}

TEST(AskWholeTest, DrawsTheLastWordTooAndOtherwiseWhatAskDraws) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no closing blank", "Is this the same object?"},
      {"a closing blank already", "Is this the same object? "},
      {"a closing line break", "Is this\rthe same object?\r"},
  };
  for (const auto& c : cases) {
    WorkstationBench whole("q", kEmptyDirectory);
    whole.screen.AskWhole(c.text);
    // PromptText holds the text as passed in, without a blank added for drawing.
    EXPECT_EQ(whole.screen.PromptText.str(), c.text) << c.name;
    EXPECT_EQ(whole.screen.LastKey, 'q') << c.name;
    // Pixel for pixel what Ask draws with a blank after the text.
    WorkstationBench asked("q", kEmptyDirectory);
    // The extra blank makes Ask draw the last word. Where the text already ends in a blank or a
    // break, it adds nothing visible.
    asked.screen.Ask(c.text + " ");
    EXPECT_TRUE(SameScreen(whole.frame, asked.frame)) << c.name;
  }
  // 50 five-letter words and "last?": 255 characters, as long as a text gets, with no closing blank.
  const std::string longest = Repeat("abcd ", 50) + "last?";
  ASSERT_EQ(longest.size(), 255u);
  WorkstationBench s("q", kEmptyDirectory);
  s.screen.AskWhole(longest);
  EXPECT_EQ(s.screen.PromptText.str(), longest);
  // Thirteen words fill a line: 13 times 5 cells, less the last blank, is 64. Three lines take 39
  // of the 50 words, which leaves 11 and the closing word for the fourth.
  EXPECT_EQ(s.Lines('m').at(3), Repeat("abcd ", 11) + "last?") << "the 255th character is drawn";
}

TEST(ShowMessageTest, ALongMessageFromAFileKeepsPressAnyKey) {
  // 17 characters, 39 times 6, the control byte and three letters make 255, and the prompt's 18
  // bring it to 273. The literal is split because a hex escape takes in all hex digits that
  // follow, so the e of end would become part of the byte.
  const std::string message = "BAD.IDF, line 3: " + Repeat("token ", 39) +
                              "\x01"
                              "end";
  ASSERT_GT(message.size() + std::string("\rPress any key... ").size(), 255u)
      << "with the prompt the text is longer than a text holds";
  WorkstationBench s("q", kEmptyDirectory);
  ShowMessage(s.screen, message);
  const Lines lines = s.Lines('m');
  const auto end = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.ends_with("token \\x01end"); });
  ASSERT_NE(end, lines.end()) << "the message is drawn to its end, the byte shown escaped";
  // Guards the two reads below: end + 2 is a valid line only if at least three lines remain,
  // counting the one found.
  ASSERT_GT(lines.end() - end, 2);
  EXPECT_EQ(*(end + 1), "") << "the first line break adds an empty line";
  EXPECT_EQ(*(end + 2), "Press any key...");
}

TEST(AskTest, StoresPromptAndKey) {
  WorkstationBench s("q", kEmptyDirectory);
  s.screen.Ask("Question? ");
  EXPECT_EQ(s.screen.LastKey, 'q');
  EXPECT_EQ(s.screen.PromptText.str(), "Question? ");
}

TEST(AskTest, F1ShowsHelpInWindowOneAndTakesTheNextKey) {
  WorkstationBench s("<F1>y", kEmptyDirectory);
  // Set before Ask, since F1 is handled inside that call: one Ask uses up both keys of the script.
  s.screen.HelpText = "Help text\rmore help ";
  s.screen.Ask("Prompt ");
  EXPECT_EQ(s.screen.LastKey, 'y');
  // The prompt had no line break, so the help's first break adds the empty line.
  EXPECT_EQ(FirstLines(s.Lines('1', 0), 4), (Lines{"Help text", "", "more help", ""}));
  EXPECT_EQ(s.Lines('m').front(), "Prompt");
}

TEST(AskTest, F1AfterHeadingKeepsSingleBreaks) {
  WorkstationBench s("<F1>y", kEmptyDirectory);
  // The break after Menu has already used up the one empty line a heading gets, and the help text
  // carries on from there. Its own first break is therefore single.
  s.screen.HelpText = "one\rtwo ";
  s.screen.Ask("Menu\r1. Item ");
  EXPECT_EQ(FirstLines(s.Lines('1', 0), 2), (Lines{"one", "two"}));
}

TEST(AskTest, ExtendedKeyAfterHelpLeavesItsScanCodeForTheNextPrompt) {
  WorkstationBench s("<F1><Up>", kEmptyDirectory);
  s.screen.Ask("Prompt ");
  // After help the arrow arrives as two codes, a zero and then its scan code. This prompt takes
  // the zero, and the next one is answered by the code left over, though the script has no more
  // keys.
  EXPECT_EQ(s.screen.LastKey, 0);
  s.screen.Ask("Next ");
  EXPECT_EQ(s.screen.LastKey, 'H');  // 72, the Up arrow's scan code
}

TEST(AskTest, ArrowsMapToLettersOtherExtendedKeysToZero) {
  WorkstationBench s("<Up><Down><Left>", kEmptyDirectory);
  // Left gives 0 and is used up whole, unlike an arrow pressed after help, so three keys answer
  // three prompts.
  const char expected[] = {'u', 'd', 0};
  for (char key : expected) {
    s.screen.Ask("Go ");
    EXPECT_EQ(s.screen.LastKey, key);
  }
}

TEST(AskTest, AnswerTimeIsTheWaitOnTheClockWithoutWrapping) {
  WorkstationBench s("<wait 1.52>a<wait 700.25>b<wait 0.009>c", kEmptyDirectory);
  // 700250 ms is more than a 16-bit count of milliseconds can hold, and 9 ms would vanish in
  // hundredths of a second.
  const MonoTime expected[] = {1520ms, 700250ms, 9ms};
  for (const MonoTime wait : expected) {
    const KeyTiming timing = s.screen.Ask("Answer ");
    EXPECT_EQ(timing.key_at - timing.shown_at, wait);
  }
}

// The key after the help answers the prompt, and its time is its own.
TEST(AskTest, AfterF1TheTimeIsTheNextKeysMeasuredFromThePrompt) {
  WorkstationBench s("<wait 1><F1><wait 2>y", kEmptyDirectory);
  const KeyTiming timing = s.screen.Ask("Answer ");
  EXPECT_EQ(s.screen.LastKey, 'y');
  // One second before F1 and two after it: opening the help does not move shown_at, which stays at
  // the prompt's own time.
  EXPECT_EQ(timing.key_at - timing.shown_at, std::chrono::seconds(3));
}

struct InputCase {
  const char* name;
  const char* script;
  std::size_t max_length;
  std::string expected;
  char last_key;
};

class InputLineTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputLineTest, ReadsTheLine) {
  const InputCase& c = GetParam();
  WorkstationBench s(c.script, kEmptyDirectory);
  // Esc must leave this value as it is. The other cases all replace it, with an empty string when
  // Enter comes at once.
  std::string result = "keep";
  s.screen.InputLine(result, "Name:  ", c.max_length);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(s.screen.LastKey, c.last_key);
}

// At full length the next key ends the input and stays in LastKey, but Backspace still edits:
// abcde becomes abcd, then abcdx. An ignored key leaves nothing to delete, so in a#<Backspace> it
// is the a that goes.
INSTANTIATE_TEST_SUITE_P(Keys, InputLineTest,
                         ::testing::Values(InputCase{"FullLineEndsOnNextKey", "abcdef", 5, "abcde", 'f'},
                                           InputCase{"BackspaceAtFullLineContinues", "abcde<Backspace>x<Enter>", 5,
                                                     "abcdx", '\r'},
                                           InputCase{"EscKeepsResult", "ab<Esc>", 5, "keep", '\x1b'},
                                           InputCase{"EnterAtOnceGivesEmpty", "<Enter>", 5, "", '\r'},
                                           InputCase{"CommaEnds", "ab,", 5, "ab", ','},
                                           InputCase{"UnacceptedKeysIgnored", "a!b#<Tab><Enter>", 5, "ab", '\r'},
                                           InputCase{"ArrowsTypeUAndD", "<Up><Down><Enter>", 5, "ud", '\r'},
                                           InputCase{"AcceptedPunctuation", "[\\]^_`<Enter>", 8, "[\\]^_`", '\r'},
                                           InputCase{"MorePunctuation", "( )-.:?<Enter>", 8, "( )-.:?", '\r'},
                                           InputCase{"BackspaceOnEmpty", "<Backspace>a<Enter>", 5, "a", '\r'},
                                           InputCase{"IgnoredKeyThenBackspace", "a#<Backspace><Enter>", 5, "", '\r'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputLineEchoTest, TypedTextReplacesThePromptsFinalSpace) {
  WorkstationBench s("abc<Backspace><Enter>", kEmptyDirectory);
  std::string result;
  s.screen.InputLine(result, "Name:  ", 5);
  // The prompt ends in two blanks and the typing starts on the second: "Name: ", then ab once
  // Backspace has removed the c, then a closing blank.
  EXPECT_EQ(s.screen.PromptText.str(), "Name: ab ");
  EXPECT_EQ(s.Lines('m').front(), "Name: ab");
}

TEST(NormaliseNameTest, UpperCasesInPlaceAndKeepsFiveCharacters) {
  struct Case {
    std::string text, name, upper;
  };
  for (const Case& c : {Case{"cube", "CUBE", "CUBE"}, Case{"abcdefg", "ABCDE", "ABCDEFG"}, Case{"", "", ""},
                        Case{"a b-1", "A B-1", "A B-1"}}) {
    // Starts non-empty so that the empty case shows the old name being cleared.
    ShortName name = "old";
    // A copy, because NormaliseName changes the text in place and the case is const. For abcdefg
    // the text keeps all seven letters while the name stops at ABCDE.
    std::string text = c.text;
    NormaliseName(name, text);
    EXPECT_EQ(name.str(), c.name);
    EXPECT_EQ(text, c.upper);
  }
}

}  // namespace
}  // namespace kaze
