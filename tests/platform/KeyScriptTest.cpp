/*
 * Pins down the key script language with two tables, one of texts that parse and one of texts that
 * don't. The first compares the resulting items, which are keys, waits, frame counts and snaps, in
 * script order. The second checks where the error is reported, as an offset and as line and
 * column. A new token needs a row in the first table and its malformed forms in the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/KeyScript.h"
#include "platform/NumberFormat.h"

namespace kaze {
namespace {

using namespace std::chrono_literals;

// An ordinary key is one byte, an extended key two: the kExtended prefix and then the scan code,
// the order in which a program reads them.
ScriptKey Key(std::uint8_t byte) { return ScriptKey{{byte}}; }
ScriptKey Extended(std::uint8_t scan_code) { return ScriptKey{{keys::kExtended, scan_code}}; }

struct ParseCase {
  std::string_view name;
  std::string_view text;
  KeyScript expected;
};

class KeyScriptParses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParses, IntoItemsInScriptOrder) {
  const auto parsed = ParseKeyScript(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Message();
  EXPECT_EQ(*parsed, GetParam().expected);
}

// Waits are compared as exact durations: 1.52 must be 1520000000 ns with no rounding error. One
// nanosecond, nine decimals, is the smallest step. Tokens side by side stay separate items, and
// line breaks between them leave no item.
const ParseCase kParseCases[] = {
    {"Empty", "", {}},
    {"CharactersStandForThemselves", "a1 Z?", {Key('a'), Key('1'), Key(' '), Key('Z'), Key('?')}},
    {"LineBreaksIgnored", "1\r\n2\n3\r4\r\n", {Key('1'), Key('2'), Key('3'), Key('4')}},
    {"Enter", "<Enter>", {Key(13)}},
    {"Esc", "<Esc>", {Key(27)}},
    {"Backspace", "<Backspace>", {Key(8)}},
    {"Tab", "<Tab>", {Key(9)}},
    {"Space", "<Space>", {Key(32)}},
    {"LiteralLessThan", "<lt>", {Key('<')}},
    {"GreaterThanIsOrdinary", ">", {Key('>')}},
    {"F1", "<F1>", {Extended(59)}},
    {"Up", "<Up>", {Extended(72)}},
    {"Down", "<Down>", {Extended(80)}},
    {"Left", "<Left>", {Extended(75)}},
    {"Right", "<Right>", {Extended(77)}},
    {"WaitWholeSeconds", "<wait 3>", {ScriptWait{3s}}},
    {"WaitExactInNanoseconds", "<wait 1.52>", {ScriptWait{1520000000ns}}},
    {"WaitNineDecimals", "<wait 0.000000001>", {ScriptWait{1ns}}},
    {"WaitZero", "<wait 0>", {ScriptWait{0ns}}},
    {"WaitLarge", "<wait 86400.5>", {ScriptWait{86400500ms}}},
    {"Frames", "<frames 30>", {ScriptFrames{30}}},
    {"FramesZero", "<frames 0>", {ScriptFrames{0}}},
    {"Snap", "<snap a.png>", {ScriptSnap{"a.png"}}},
    {"SnapWithDirectory", "<snap out/b.PNG>", {ScriptSnap{"out/b.PNG"}}},
    {"TokensBetweenKeys",
     "<frames 30><snap a.png>4<wait 1.5>\r\n<Enter>",
     {ScriptFrames{30}, ScriptSnap{"a.png"}, Key('4'), ScriptWait{1500ms}, Key(13)}},
    {"TokenAfterLineBreakInsideText", "ab\n<Esc>c", {Key('a'), Key('b'), Key(27), Key('c')}},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyScriptParses, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  std::string_view name;
  std::string_view text;
  // Counted from 0 in bytes, while line and column count from 1.
  std::size_t offset;
  int line, column;
};

class KeyScriptRejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KeyScriptRejects, NamingThePosition) {
  const auto parsed = ParseKeyScript(GetParam().text);
  ASSERT_FALSE(parsed.has_value());
  // The position is that of the token's "<", even when the part that is wrong comes later in the
  // token.
  EXPECT_EQ(parsed.error().offset, GetParam().offset);
  EXPECT_EQ(parsed.error().line, GetParam().line);
  EXPECT_EQ(parsed.error().column, GetParam().column);
  // The message has to give the same numbers as the fields, so that a person can find the place.
  const std::string where = "line " + FormatInteger(GetParam().line) + ", column " + FormatInteger(GetParam().column);
  EXPECT_NE(parsed.error().Message().find(where), std::string::npos) << parsed.error().Message();
}

const ErrorCase kErrorCases[] = {
    {"UnknownToken", "ab<Home>", 2, 1, 3},
    {"TokenNamesAreCaseSensitive", "<enter>", 0, 1, 1},
    {"UpperCaseWait", "<Wait 1>", 0, 1, 1},
    {"LtIsLowerCase", "<LT>", 0, 1, 1},
    {"PositionOnLaterLine", "12\r\n3<Foo>", 5, 2, 2},
    {"LineCountsLoneLineFeeds", "1\n2\n<x>", 4, 3, 1},
    {"UnterminatedToken", "x<Enter", 1, 1, 2},
    {"TokenBrokenByLineBreak", "<Ent\ner>", 0, 1, 1},
    {"NestedLessThan", "<wait <lt>>", 0, 1, 1},
    {"EmptyToken", "<>", 0, 1, 1},
    {"KeyTokenWithArgument", "<Enter 2>", 0, 1, 1},
    {"WaitWithoutNumber", "<wait>", 0, 1, 1},
    {"WaitNotANumber", "<wait abc>", 0, 1, 1},
    {"WaitNegative", "<wait -1>", 0, 1, 1},
    {"WaitTwoPoints", "<wait 1.5.2>", 0, 1, 1},
    {"WaitNoDecimalsAfterPoint", "<wait 1.>", 0, 1, 1},
    {"WaitNoDigitsBeforePoint", "<wait .5>", 0, 1, 1},
    {"WaitTenDecimals", "<wait 0.0000000001>", 0, 1, 1},
    {"WaitExponent", "<wait 1e3>", 0, 1, 1},
    {"WaitTrailingSpace", "<wait 1 >", 0, 1, 1},
    {"WaitOverflows", "<wait 99999999999>", 0, 1, 1},
    {"FramesFraction", "<frames 1.5>", 0, 1, 1},
    {"FramesSigned", "<frames +3>", 0, 1, 1},
    {"FramesOverflows", "<frames 99999999999999999999>", 0, 1, 1},
    {"SnapWithoutFile", "<snap>", 0, 1, 1},
    {"SnapWithOnlySpaces", "<snap   >", 0, 1, 1},
};

// The table is copied when the tests are registered, so it has to be defined above this line.
INSTANTIATE_TEST_SUITE_P(Table, KeyScriptRejects, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The position alone isn't enough; the message has to quote the token as it was written.
TEST(KeyScriptErrors, NameTheOffendingToken) {
  const auto parsed = ParseKeyScript("<Home>");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().Message().find("<Home>"), std::string::npos) << parsed.error().Message();
}

}  // namespace
}  // namespace kaze
