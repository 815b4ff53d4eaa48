/*
 * Drives a console that takes its keys from a script and its time from a simulated clock, so
 * programs can run without keyboard or display. Each test builds a script over a Framebuffer and
 * then asks for keys through KeyPressed, WaitForKey and ReadKey. Looking for a key is what moves
 * the script on: frame counts use up polls, waits advance the clock, and snaps write the
 * framebuffer to a PNG. A request that meets the script's end throws KeyScriptExhausted. The last
 * tests open the console through OpenConsole, with the script read from a file named in the
 * settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HeadlessConsole.h"
#include "platform/OpenConsole.h"
#include "platform/Png.h"
#include "platform/RuntimeError.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using namespace std::chrono_literals;

// ADD_FAILURE records the failure but doesn't leave the function, so a bad script still needs a
// return value: an empty script, which throws at the first request for a key.
KeyScript Script(std::string_view text) {
  auto parsed = ParseKeyScript(text);
  if (!parsed) ADD_FAILURE() << "bad test script: " << parsed.error().Message();
  return parsed ? std::move(*parsed) : KeyScript{};
}

// The console reads the frame later, when a snap is due, so the frame has to outlive it; the tests
// therefore declare the frame first.
HeadlessConsole ConsoleFor(Framebuffer& frame, std::string_view text) { return HeadlessConsole(frame, Script(text)); }

// The number of KeyPressed polls that found no key before one did.
int PollsUntilKey(HeadlessConsole& console) {
  // Can't loop forever on a script without further keys, since KeyPressed throws at its end. The
  // key found stays unread.
  int empty_polls = 0;
  while (!console.KeyPressed()) ++empty_polls;
  return empty_polls;
}

struct FramesCase {
  std::string_view script;
  // How many polls must answer "no key" before the key shows up.
  int withheld;
};

class FramesWithhold : public ::testing::TestWithParam<FramesCase> {};

TEST_P(FramesWithhold, TheNextKeyFromExactlyNPolls) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, GetParam().script);
  EXPECT_EQ(PollsUntilKey(console), GetParam().withheld);
  // The poll that finds the key counts too: "<frames 2><frames 3>k" makes 5 empty polls and 6 in
  // all.
  EXPECT_EQ(console.PollCount(), GetParam().withheld + 1);
  EXPECT_EQ(console.ReadKey(), 'k');
}

INSTANTIATE_TEST_SUITE_P(Table, FramesWithhold,
                         ::testing::Values(FramesCase{"k", 0}, FramesCase{"<frames 0>k", 0},
                                           FramesCase{"<frames 1>k", 1}, FramesCase{"<frames 30>k", 30},
                                           // Counts in a row add up; a wait between them withholds nothing.
                                           FramesCase{"<frames 2><frames 3>k", 5},
                                           FramesCase{"<frames 4><wait 1>k", 4}));

TEST(HeadlessConsole, FramesApplyOnlyToTheKeyThatFollowsThem) {
  Framebuffer frame;
  // The count stands behind 'a', so it must not delay 'a'; it begins to hold back polls once 'a'
  // has been read.
  HeadlessConsole console = ConsoleFor(frame, "a<frames 2>b");
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(PollsUntilKey(console), 2);
  EXPECT_EQ(console.ReadKey(), 'b');
}

TEST(HeadlessConsole, KeyPressedConsumesNothing) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "xy");
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(console.ReadKey(), 'y');
}

TEST(HeadlessConsole, AWaitForKeyCannotBeStarvedByFrames) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<frames 5>a<frames 3>b");
  EXPECT_FALSE(console.KeyPressed());  // 4 of the 5 polls are still to come
  // A blocking wait makes no polls that could use up the count, so the 4 left over are dropped and
  // the key is delivered.
  console.WaitForKey();
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 'a');
  // A count met during a blocking read is dropped as well.
  EXPECT_EQ(console.ReadKey(), 'b');
  // Only the two KeyPressed calls count as polls; WaitForKey and ReadKey don't.
  EXPECT_EQ(console.PollCount(), 2);
}

TEST(HeadlessConsole, ExtendedKeysArriveAsTwoBytes) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<F1><Up><Down><Left><Right>");
  std::vector<int> bytes;
  // Each of the five keys takes two reads, first a 0 and then its scan code.
  for (int i = 0; i < 10; ++i) bytes.push_back(console.ReadKey());
  EXPECT_EQ(bytes, (std::vector<int>{0, 59, 0, 72, 0, 80, 0, 75, 0, 77}));
}

TEST(HeadlessConsole, TheScanCodeIsReadWithoutFurtherScriptProcessing) {
  testing::TempWorkspace workspace;
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<F1><frames 3><snap s.png>a");
  EXPECT_EQ(console.ReadKey(), 0);
  // The scan code still to be read counts as a key. The poll must not look further into the
  // script, or it would use up a frame and write the snap between the two bytes of one key.
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_FALSE(std::filesystem::exists("s.png"));
  EXPECT_EQ(console.ReadKey(), keys::kF1);
  // Three polls are withheld; the fourth passes the snap, writes the file and finds 'a'.
  EXPECT_EQ(PollsUntilKey(console), 3);
  EXPECT_TRUE(std::filesystem::exists("s.png"));
}

TEST(HeadlessConsole, WaitsGiveExactAnswerTimes) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<wait 1.52>a<wait 0.005>b<wait 655.37>c");
  // WaitForKey reports the times but leaves the key in place, so a ReadKey has to follow before
  // the next wait can time another key.
  const KeyTiming first = console.WaitForKey();
  EXPECT_EQ(first.shown_at, 0ns);
  EXPECT_EQ(first.key_at, 1520ms);
  console.ReadKey();

  const KeyTiming second = console.WaitForKey();
  // The clock runs on from the last key, so each answer time is the difference of the two values
  // and not key_at alone.
  EXPECT_EQ(second.shown_at, 1520ms);
  EXPECT_EQ(second.key_at - second.shown_at, 5ms);
  console.ReadKey();

  // No wrap-around at 655.36 s.
  const KeyTiming third = console.WaitForKey();
  EXPECT_EQ(third.key_at - third.shown_at, 655370ms);
  // The clock is the plain sum of the script's waits; reading keys costs no time.
  EXPECT_EQ(console.Now(), 1520ms + 5ms + 655370ms);
}

TEST(HeadlessConsole, APauseAdvancesTheClockAndLeavesTheScriptAlone) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<wait 1>a");
  console.Pause(800ms);
  EXPECT_EQ(console.Now(), 800ms);
  console.Pause(-5ms);  // no clock runs backwards
  EXPECT_EQ(console.Now(), 800ms);
  const KeyTiming timing = console.WaitForKey();
  EXPECT_EQ(timing.shown_at, 800ms) << "the script's wait comes after the pause";
  // The script's full second is counted from the end of the pause: 800 + 1000 = 1800 ms.
  EXPECT_EQ(timing.key_at, 1800ms);
  EXPECT_EQ(console.ReadKey(), 'a');
}

TEST(HeadlessConsole, AKeyFoundByPollingIsTimedWhenItBecameAvailable) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<wait 2>a");
  // The poll itself passes the wait and moves the clock to 2 s. The WaitForKey after it finds the
  // key already there, so both of its times are 2 s and the answer time is zero.
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.Now(), 2s);
  const KeyTiming timing = console.WaitForKey();
  EXPECT_EQ(timing.key_at, 2s);
  EXPECT_EQ(timing.shown_at, 2s);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(console.Now(), 2s);
}

class SnapTest : public ::testing::Test {
 protected:
  // The snapshot decoded, or empty when it cannot be read.
  std::vector<std::uint8_t> Decoded(const std::filesystem::path& path) {
    // The result holds one colour index per pixel, row by row, so (x, y) is at y * kScreenWidth +
    // x. A failed read is reported here and gives an empty vector, which callers must not index
    // unchecked.
    auto pixels = ReadPngIndices(path);
    if (!pixels) {
      ADD_FAILURE() << path << ": " << pixels.error().Message();
      return {};
    }
    return *pixels;
  }
  testing::TempWorkspace workspace_;
  Framebuffer frame_;
};

TEST_F(SnapTest, IsWrittenAtTheNextPollAfterTheFrames) {
  HeadlessConsole console = ConsoleFor(frame_, "<frames 30><snap a.png>4");
  for (int poll = 1; poll <= 30; ++poll) {
    ASSERT_FALSE(console.KeyPressed()) << "poll " << poll;
    // Drawn after poll number n at (n,0), so the picture shows how many polls came before the
    // snap: pixel 30 is set and pixel 31 isn't.
    frame_.Set(poll, 0, 7);  // the animation draws a frame after every poll
  }
  EXPECT_FALSE(std::filesystem::exists("a.png"));
  // Drawn after the last withheld poll and still expected in the file, since the snap takes the
  // frame as it is at poll 31.
  frame_.Set(100, 200, 12);
  EXPECT_TRUE(console.KeyPressed());
  const auto pixels = Decoded("a.png");
  ASSERT_EQ(pixels.size(), std::size_t{kScreenWidth * kScreenHeight});
  EXPECT_EQ(pixels[30], 7);
  EXPECT_EQ(pixels[31], 0);
  EXPECT_EQ(pixels[200 * kScreenWidth + 100], 12);
  EXPECT_EQ(console.ReadKey(), '4');
}

TEST_F(SnapTest, IsWrittenWhenTheProgramNextWaitsThenTheScriptGoesOn) {
  HeadlessConsole console = ConsoleFor(frame_, "a<snap b.png><snap c.png>z");
  EXPECT_EQ(console.ReadKey(), 'a');
  // Reading 'a' must not run the snaps behind it, otherwise this pixel would be absent from them.
  // Both are written at the next wait with no drawing in between, so they are equal.
  frame_.Set(5, 5, 9);
  EXPECT_FALSE(std::filesystem::exists("b.png"));
  console.WaitForKey();
  EXPECT_EQ(Decoded("b.png"), Decoded("c.png"));
  EXPECT_EQ(Decoded("b.png").at(5 * kScreenWidth + 5), 9);
  EXPECT_EQ(console.ReadKey(), 'z');
}

TEST_F(SnapTest, AtTheEndOfTheScriptIsWrittenBeforeExhaustion) {
  HeadlessConsole console = ConsoleFor(frame_, "q<snap end.png>");
  EXPECT_EQ(console.ReadKey(), 'q');
  // The snap is passed on the way to the end of the script, so the file exists although the call
  // throws.
  EXPECT_THROW(console.KeyPressed(), KeyScriptExhausted);
  EXPECT_EQ(Decoded("end.png").size(), std::size_t{kScreenWidth * kScreenHeight});
}

// The folder missing/dir doesn't exist. The error comes from the poll that reaches the snap, not
// from building the console.
TEST_F(SnapTest, ThatCannotBeWrittenIsAFatalError) {
  HeadlessConsole console = ConsoleFor(frame_, "<snap missing/dir/x.png>a");
  EXPECT_THROW(console.KeyPressed(), RuntimeError);
}

struct ExhaustionCase {
  std::string_view name;
  // The three ways of asking for a key, so that one test body covers them all.
  std::function<void(HeadlessConsole&)> want_key;
};

class Exhaustion : public ::testing::TestWithParam<ExhaustionCase> {};

TEST_P(Exhaustion, ThrowsWhenTheProgramWantsAKey) {
  Framebuffer frame;
  // The script ends in a wait, which promises no key; after 'k' every request has to fail.
  HeadlessConsole console = ConsoleFor(frame, "k<wait 1>");
  EXPECT_EQ(console.ReadKey(), 'k');
  EXPECT_THROW(GetParam().want_key(console), KeyScriptExhausted);
}

// The last argument names the instances after the case; such names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Exhaustion,
                         ::testing::Values(ExhaustionCase{"Poll", [](HeadlessConsole& c) { c.KeyPressed(); }},
                                           ExhaustionCase{"Wait", [](HeadlessConsole& c) { c.WaitForKey(); }},
                                           ExhaustionCase{"Read", [](HeadlessConsole& c) { c.ReadKey(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessConsole, PollsWithheldByFramesComeBeforeExhaustion) {
  Framebuffer frame;
  HeadlessConsole console = ConsoleFor(frame, "<frames 2>");
  // The two promised empty polls are still given, and the end of the script shows at the third.
  EXPECT_FALSE(console.KeyPressed());
  EXPECT_FALSE(console.KeyPressed());
  EXPECT_THROW(console.KeyPressed(), KeyScriptExhausted);
}

TEST(HeadlessConsole, AnEmptyScriptIsExhaustedAtOnce) {
  Framebuffer frame;
  HeadlessConsole console(frame, KeyScript{});
  EXPECT_THROW(console.WaitForKey(), KeyScriptExhausted);
}

// Takes the path by value so that it can be moved into the settings; an empty path stands for no
// key script.
Settings HeadlessSettings(std::string key_script_path) {
  Settings settings;
  settings.headless = true;
  settings.key_script_path = std::move(key_script_path);
  return settings;
}

TEST(OpenConsole, HeadlessReadsTheKeyScriptFileIgnoringCase) {
  testing::TempWorkspace workspace;
  // Stored as Keys.TXT but asked for as keys.txt. The line break in the content yields no key.
  workspace.WriteFile("Keys.TXT", "<wait 0.5>a\r\n<F1>");
  Framebuffer frame;
  auto console = OpenConsole(HeadlessSettings("keys.txt"), frame);
  ASSERT_TRUE(console.has_value()) << console.error().reason;
  EXPECT_EQ((*console)->WaitForKey().key_at, 500ms);
  EXPECT_EQ((*console)->ReadKey(), 'a');
  EXPECT_EQ((*console)->ReadKey(), 0);
  EXPECT_EQ((*console)->ReadKey(), keys::kF1);
  EXPECT_THROW((*console)->KeyPressed(), KeyScriptExhausted);
}

TEST(OpenConsole, HeadlessWithoutAKeyScriptHasAnEmptyOne) {
  Framebuffer frame;
  auto console = OpenConsole(HeadlessSettings(""), frame);
  ASSERT_TRUE(console.has_value()) << console.error().reason;
  EXPECT_THROW((*console)->KeyPressed(), KeyScriptExhausted);
}

struct UnusableScriptCase {
  std::string_view name;
  // Lets the missing file share the table with files whose content can't be parsed.
  std::string_view content;  // empty: no file at all
  std::string_view reason_mentions;
};

class OpenConsoleRefuses : public ::testing::TestWithParam<UnusableScriptCase> {};

TEST_P(OpenConsoleRefuses, AnUnusableKeyScriptWithAMessage) {
  testing::TempWorkspace workspace;
  if (!GetParam().content.empty()) workspace.WriteFile("keys.txt", GetParam().content);
  Framebuffer frame;
  const auto console = OpenConsole(HeadlessSettings("keys.txt"), frame);
  ASSERT_FALSE(console.has_value());
  // A script that can't be used has to be told apart from a missing display, so the flag stays
  // false and the reason names the file.
  EXPECT_FALSE(console.error().no_display);
  EXPECT_NE(console.error().reason.find("keys.txt"), std::string::npos) << console.error().reason;
  EXPECT_NE(console.error().reason.find(GetParam().reason_mentions), std::string::npos) << console.error().reason;
}

INSTANTIATE_TEST_SUITE_P(Table, OpenConsoleRefuses,
                         ::testing::Values(UnusableScriptCase{"MissingFile", "", "keys.txt"},
                                           UnusableScriptCase{"UnknownToken", "ab\n<Hme>", "line 2, column 1"},
                                           UnusableScriptCase{"BadNumber", "<wait 1,5>", "line 1, column 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kaze
