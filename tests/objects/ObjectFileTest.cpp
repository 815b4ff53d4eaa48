/*
 * Pins down the text form of object definitions, from formatting and parsing in memory up to
 * saving and loading a whole base on disk. A definition is written as four CR LF lines: a
 * five-character name, vertex coordinates, surface numbers and parts. The formatter tests compare
 * exact bytes, and the parser table then uses the formatter to show what was read, so a change in
 * the written layout also breaks the reader cases. The fixture tests run on a base of three
 * definitions in a temporary workspace and check what a failed load or save leaves behind.
 */
#include "objects/ObjectFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectFixtures.h"
#include "platform/RuntimeError.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::AddDef;
using testing::MakeDef;
using testing::MakePart;

using testing::FileText;

// The values exercise rounding to two decimals: -12.345 becomes -12.35 and 0.004 becomes 0.00.
// Three vertices share one line as nine reals in a row, with nothing marking where a vertex ends.
TEST(FormatDefinition, WritesTheFourLinesByteForByte) {
  const ObjectDef def = MakeDef("tri  ", {{1, -0.5, 10}, {0, 0, 0}, {-12.345, 1234.5678, 0.004}}, {1, 2, 3, 1},
                                {MakePart("cube ", {0, 90, 0}, {0, 0, 2})});
  EXPECT_EQ(FormatDefinition(def),
            "tri  \r\n"
            "    1.00   -0.50   10.00    0.00    0.00    0.00  -12.35 1234.57    0.00\r\n"
            " 1 2 3 1\r\n"
            " cube  0 90 0    0.00    0.00    2.00\r\n");
}

TEST(FormatDefinition, ExamplesOfTheFieldWidths) {
  // A real is one blank followed by a field of seven, so the blank survives when the number is too
  // wide: -123456.5 gives ten characters after its separator and cannot run into the number before
  // it.
  const std::string line = FormatDefinition(MakeDef("v    ", {{1, -0.5, 10}}, {}));
  EXPECT_EQ(line, "v    \r\n    1.00   -0.50   10.00\r\n\r\n\r\n");
  // The 7 skips the five-character name and its CR LF; the 6 drops the CR LF of the vertex line
  // and the two empty lines after it. What remains is three reals of eight columns, 24 characters.
  EXPECT_EQ(line.substr(7, line.size() - 7 - 6).size(), 24u);
  // A real wider than the field takes the room it needs; integers have no padding.
  EXPECT_EQ(FormatDefinition(MakeDef("w    ", {{-123456.5, 0, 0}}, {-7, 32767, -32768})),
            "w    \r\n -123456.50    0.00    0.00\r\n -7 32767 -32768\r\n\r\n");
}

// Empty lists still get their lines. Leaving one out would make a reader take the next
// definition's name for data of this one.
TEST(FormatDefinition, EmptyDefinitionIsThreeEmptyLines) {
  EXPECT_EQ(FormatDefinition(MakeDef("none ", {}, {})), "none \r\n\r\n\r\n\r\n");
}

TEST(FormatDefinition, PartNamesAreWrittenAtFullWidth) {
  // The reader takes the 5 characters after the separator, so a short stored
  // name is padded; several parts share the one line.
  const ObjectDef def = MakeDef("two  ", {}, {}, {MakePart("ab", {-5, 0, 370}, {1.5, -2.25, 0}), MakePart("cube ")});
  // The part name "ab" is padded to "ab   " before its first angle, which brings its own blank.
  // The angles -5 and 370 are written as stored, not reduced to a full turn.
  EXPECT_EQ(FormatDefinition(def),
            "two  \r\n\r\n\r\n"
            " ab    -5 0 370    1.50   -2.25    0.00 cube  0 0 0    0.00    0.00    0.00\r\n");
}

// The name is cut before the extension is added and its case is left alone.
TEST(ObjectFileName, UsesUpToEightCharacters) {
  EXPECT_EQ(ObjectFileName("deflt"), "deflt.STR");
  EXPECT_EQ(ObjectFileName("ABCDEFGHIJ"), "ABCDEFGH.STR");
}

// One reader case: the input, and either what the parsed list is written back
// as, or the error expected (code, line, token).
struct ReadCase {
  // Becomes the last part of the generated test's name, so it must be unique in the table and made
  // of letters and digits.
  const char* name;
  std::string input;
  std::string written;  // FormatObjectFile of the result
  // Zero means the input must parse. In the table 106 stands for text that is not a number and 201
  // for a number out of range.
  int code = 0;
  // Counted from 1 over the whole input, not within one definition.
  std::size_t line = 0;
  std::string token;
};

ReadCase Reads(const char* name, std::string input, std::string written) {
  return {name, std::move(input), std::move(written), 0, 0, ""};
}

ReadCase Fails(const char* name, std::string input, int code, std::size_t line, std::string token) {
  return {name, std::move(input), "", code, line, std::move(token)};
}

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, ReadsOrFailsAsExpected) {
  const ReadCase& c = GetParam();
  const auto parsed = ParseObjectFile(c.input);
  if (c.code == 0) {
    ASSERT_TRUE(parsed.has_value()) << parsed.error().Message();
    // The result is compared as formatted text, so differences beyond the second decimal do not
    // show here.
    EXPECT_EQ(FormatObjectFile(*parsed), c.written);
  } else {
    ASSERT_FALSE(parsed.has_value()) << FormatObjectFile(*parsed);
    EXPECT_EQ(parsed.error().code, c.code);
    EXPECT_EQ(parsed.error().line, c.line);
    // The token is checked through the wording: BadNumber builds the expected reason from the same
    // code, line and token, and the two texts must match.
    EXPECT_EQ(parsed.error().reason, BadNumber(c.code, c.line, c.token).reason) << "the token " << c.token;
  }
}

// The smallest complete definition: a name and three empty lines.
const std::string kCube = "cube \r\n\r\n\r\n\r\n";
// What a lone empty line is read as: the empty name is padded to five blanks, and the three lines
// missing after it count as empty.
const std::string kBlank = "     \r\n\r\n\r\n\r\n";

// A list ends at a line end only when that directly follows a number and, for reals, a vertex is
// complete. In " 1 2 3 " the trailing blank promises another number, so reading goes on into the
// next line and takes 4 5 6 as a second vertex. After " 1 2" the third coordinate is likewise
// fetched from the line below. A value too small for a double is accepted as 0, while 1e400 is
// refused. 4294967297 is 2^32 + 1, which would pass as 1 if it were cut to 32 bits before the
// range check.
INSTANTIATE_TEST_SUITE_P(
    Table, Reader,
    ::testing::Values(
        Reads("EmptyFile", "", ""), Reads("OnlyCtrlZ", "\x1A", ""), Reads("EmptyDefinition", kCube, kCube),
        Reads("ExtraEmptyLineIsOneMoreDefinition", kCube + "\r\n", kCube + kBlank),
        Reads("LongNameIsCut", "abcdefgh\r\n\r\n\r\n\r\n", "abcde\r\n\r\n\r\n\r\n"),
        Reads("ShortNameIsPadded", "ab\r\n\r\n\r\n\r\n", "ab   \r\n\r\n\r\n\r\n"),
        Reads("CtrlZEndsTheFile", "a    \r\n 1 2 3\r\n\x1A 4 5 6\r\n", "a    \r\n    1.00    2.00    3.00\r\n\r\n\r\n"),
        Reads("MissingLastLinesAreEmpty", "a    \r\n 1 2 3", "a    \r\n    1.00    2.00    3.00\r\n\r\n\r\n"),
        Reads("NumberForms", "a    \r\n +1 -.5 1e1 5. 2.5E-1 -0\r\n +3 -0\r\n\r\n",
              "a    \r\n    1.00   -0.50   10.00    5.00    0.25   -0.00\r\n 3 0\r\n\r\n"),
        Reads("TabsAreBlanks", "a    \r\n\t1\t2 \t3\r\n\r\n\r\n", "a    \r\n    1.00    2.00    3.00\r\n\r\n\r\n"),
        Reads("CountNotAMultipleOfThreeReadsOn", "a    \r\n 1 2\r\n 3\r\n\r\n",
              "a    \r\n    1.00    2.00    3.00\r\n\r\n\r\n"),
        Reads("TrailingBlankReadsTheNextLine", "a    \r\n 1 2 3 \r\n 4 5 6\r\n\r\n\r\n",
              "a    \r\n    1.00    2.00    3.00    4.00    5.00    6.00\r\n\r\n\r\n"),
        Reads("PartSeparatorIsAnyCharacter", "a    \r\n\r\n\r\nxcube  0 90 0 0 0 2\r\n",
              "a    \r\n\r\n\r\n cube  0 90 0    0.00    0.00    2.00\r\n"),
        Reads("PartNameStopsAtTheLineEnd", "a    \r\n\r\n\r\n ab\r\n 1 2 3 4 5 6\r\n",
              "a    \r\n\r\n\r\n ab    1 2 3    4.00    5.00    6.00\r\n"),
        Reads("SeveralPartsOnOneLine", "a    \r\n\r\n\r\n p1    1 2 3 0 0 0 p2    0 0 0 1 1 1\r\n",
              "a    \r\n\r\n\r\n p1    1 2 3    0.00    0.00    0.00 p2    0 0 0    1.00    1.00    1.00\r\n"),
        Reads("CarriageReturnAloneEndsALine", "a    \r 1 2 3\r 1\r\r",
              "a    \r\n    1.00    2.00    3.00\r\n 1\r\n\r\n"),
        Reads("TinyRealIsItsNearestValue", "a    \r\n 1e-400 0 0\r\n\r\n\r\n",
              "a    \r\n    0.00    0.00    0.00\r\n\r\n\r\n"),
        Reads("IntegerLimits", "a    \r\n\r\n -32768 32767 +00012\r\n\r\n", "a    \r\n\r\n -32768 32767 12\r\n\r\n"),
        // Line feeds alone end lines like CR LF (a base edited on Linux); mixed ends too.
        Reads("LineFeedOnlyFile", "cube \n 1 2 3\n 1\n\nnext \n\n\n cube  0 0 0 1 2 3\n",
              "cube \r\n    1.00    2.00    3.00\r\n 1\r\n\r\n"
              "next \r\n\r\n\r\n cube  0 0 0    1.00    2.00    3.00\r\n"),
        Reads("LineFeedOnlyNamesAreKept", "a\n\r\n\r\n\r\n", "a    \r\n\r\n\r\n\r\n"),
        Fails("LineFeedOnlyFileNamesItsLines", "cube \n 1 2 3\n 1 x\n\n", 106, 3, "x"),
        // Malformed numbers.
        Fails("WordForAReal", "a    \r\n 1 x 3\r\n\r\n\r\n", 106, 2, "x"),
        Fails("RealForAnInteger", "a    \r\n\r\n 1 1.5\r\n\r\n", 106, 3, "1.5"),
        Fails("NotANumber", "a    \r\n nan 0 0\r\n\r\n\r\n", 106, 2, "nan"),
        Fails("Infinity", "a    \r\n inf 0 0\r\n\r\n\r\n", 106, 2, "inf"),
        Fails("Hexadecimal", "a    \r\n 0x10 0 0\r\n\r\n\r\n", 106, 2, "0x10"),
        Fails("ExponentWithoutDigits", "a    \r\n 1e 0 0\r\n\r\n\r\n", 106, 2, "1e"),
        Fails("TwoSigns", "a    \r\n\r\n --1\r\n\r\n", 106, 3, "--1"),
        Fails("LonePoint", "a    \r\n . 0 0\r\n\r\n\r\n", 106, 2, "."),
        Fails("NumberRunsIntoText", "a    \r\n 1 2 3abc\r\n\r\n\r\n", 106, 2, "3abc"),
        Fails("NumberMissingAtTheEnd", "a    \r\n 1 2\r\n", 106, 3, ""),
        Fails("PartRotationNotAnInteger", "a    \r\n\r\n\r\n cube  0 9.5 0 0 0 0\r\n", 106, 4, "9.5"),
        // Out of range.
        Fails("IntegerAboveSixteenBits", "a    \r\n\r\n 1 32768\r\n\r\n", 201, 3, "32768"),
        Fails("IntegerBelowSixteenBits", "a    \r\n\r\n -32769\r\n\r\n", 201, 3, "-32769"),
        Fails("IntegerBeyondThirtyTwoBits", "a    \r\n\r\n 4294967297\r\n\r\n", 201, 3, "4294967297"),
        Fails("PartAngleOutOfRange", "b    \r\n\r\n\r\n\r\na    \r\n\r\n\r\n c     0 0 99999 0 0 0\r\n", 201, 8,
              "99999"),
        Fails("RealTooLargeForADouble", "a    \r\n 1e400 0 0\r\n\r\n\r\n", 201, 2, "1e400")),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The error of a bad number as a message, once the loader has named its file.
std::string InFile(ObjectFileError error, const char* file) {
  // The error was taken by value, so the name is set on a copy.
  error.file = file;
  return error.Message();
}

// The wording depends on code and token: 106 quotes the token, 201 shows it bare, and an empty
// token turns into the message about a missing number. A control character is printed as an
// escape, here \x01.
TEST(ObjectFileError, DescribesTheFileTheLineAndTheToken) {
  EXPECT_EQ(InFile(BadNumber(106, 7, "1,5"), "DEFLT.STR"), "DEFLT.STR:7: \"1,5\" is not a number");
  EXPECT_EQ(InFile(BadNumber(201, 3, "40000"), "A.STR"), "A.STR:3: 40000 is out of range");
  EXPECT_EQ(InFile(BadNumber(106, 2, ""), "A.STR"), "A.STR:2: a number is missing at the end of the file");
  EXPECT_EQ(InFile(BadNumber(106, 1, "a\x01"), "A.STR"), "A.STR:1: \"a\\x01\" is not a number");
  EXPECT_EQ(BadNumber(106, 7, "1,5").code, 106);
}

class ObjectBaseFile : public ::testing::Test {
 protected:
  // Runs afresh for each test, so a test may change or replace the base freely. The coordinates
  // are chosen to lose digits when saved: 0.005 is written as 0.01, and -0.001 as -0.00 with its
  // sign kept.
  ObjectBaseFile() {
    AddDef(base, MakeDef("KAZE ", {{1.234567, -2.5, 0.005}, {3, 4, 5}}, {1, 2, 1}));
    AddDef(base, MakeDef("empty", {}, {}));
    AddDef(base, MakeDef("pair ", {{-0.001, 100, -7.777}}, {1, 1},
                         {MakePart("KAZE ", {-30, 350, 0}, {0.333, 0, -1}), MakePart("empty", {1, 2, 3})}));
  }
  testing::TempWorkspace workspace;
  ObjectBase base;
};

TEST_F(ObjectBaseFile, SavedFileIsExactlyTheFormattedText) {
  ASSERT_TRUE(SaveObjectBase(base, "MYBASE"));
  EXPECT_EQ(FileText(workspace.Path() / "MYBASE.STR"),
            "KAZE \r\n    1.23   -2.50    0.01    3.00    4.00    5.00\r\n 1 2 1\r\n\r\n"
            "empty\r\n\r\n\r\n\r\n"
            "pair \r\n   -0.00  100.00   -7.78\r\n 1 1\r\n"
            " KAZE  -30 350 0    0.33    0.00   -1.00 empty 1 2 3    0.00    0.00    0.00\r\n");
}

TEST_F(ObjectBaseFile, RoundTripKeepsEverythingButTheThirdDecimal) {
  ASSERT_TRUE(SaveObjectBase(base, "trip"));
  ObjectBase loaded;
  // Saved as "trip" and asked for as "TRIP", so the round trip also relies on the search ignoring
  // case.
  ASSERT_TRUE(LoadObjectBase(loaded, "TRIP"));
  EXPECT_FALSE(loaded.LoadFailed);
  // An assertion rather than an expectation, because the loop dereferences At(i) for three
  // positions.
  ASSERT_EQ(loaded.Count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ObjectDef& before = *base.At(i);
    const ObjectDef& after = *loaded.At(i);
    EXPECT_EQ(after.Name, before.Name);
    EXPECT_EQ(after.Surfaces, before.Surfaces);
    ASSERT_EQ(after.Vertices.size(), before.Vertices.size());
    for (std::size_t v = 0; v < before.Vertices.size(); ++v) {
      // Half a unit of the second decimal is the most that rounding can move a value. The stored
      // 0.005 comes back as 0.01, exactly at this limit, which EXPECT_NEAR still accepts.
      EXPECT_NEAR(after.Vertices[v].X, before.Vertices[v].X, 0.005);
      EXPECT_NEAR(after.Vertices[v].Y, before.Vertices[v].Y, 0.005);
      EXPECT_NEAR(after.Vertices[v].Z, before.Vertices[v].Z, 0.005);
    }
    ASSERT_EQ(after.Parts.size(), before.Parts.size());
    for (std::size_t p = 0; p < before.Parts.size(); ++p) {
      EXPECT_EQ(after.Parts[p].Name, before.Parts[p].Name);
      // Angles are whole numbers in the file, so they must return exactly, -30 and 350 included.
      EXPECT_EQ(std::tie(after.Parts[p].RotX, after.Parts[p].RotY, after.Parts[p].RotZ),
                std::tie(before.Parts[p].RotX, before.Parts[p].RotY, before.Parts[p].RotZ));
      EXPECT_NEAR(after.Parts[p].OriginX, before.Parts[p].OriginX, 0.005);
    }
  }
  // Exact equality holds because the text 1.23 is read as the double nearest to it, the same one
  // the literal gives.
  EXPECT_EQ(loaded.At(0)->Vertices[0].X, 1.23);
  EXPECT_EQ(loaded.At(2)->Parts[0].OriginX, 0.33);
  // Written again, the loaded base gives the same bytes.
  ASSERT_TRUE(SaveObjectBase(loaded, "again"));
  // Only the first save loses digits. Even -0.00 is stable, since it is read as negative zero and
  // written with its sign again.
  EXPECT_EQ(FileText(workspace.Path() / "again.STR"), FileText(workspace.Path() / "trip.STR"));
}

// The file is found ignoring case, by the first eight characters of the name.
TEST_F(ObjectBaseFile, LoadFindsTheFileByItsNameAsTheProgramSpellsIt) {
  struct Case {
    const char* file;
    const char* name;
  };
  // The first case differs from the requested name only in case; the second asks for nine letters,
  // of which LONGNAME is kept.
  for (const Case c : {Case{"deflt.str", "DEFLT"}, Case{"LONGNAME.STR", "LONGNAMES"}}) {
    workspace.WriteFile(c.file, kCube);
    // A new base for each case, so the count and the flag can only come from this load.
    ObjectBase loaded;
    ASSERT_TRUE(LoadObjectBase(loaded, c.name)) << c.file;
    EXPECT_FALSE(loaded.LoadFailed) << c.file;
    ASSERT_EQ(loaded.Count(), 1u) << c.file;
    EXPECT_EQ(loaded.At(0)->Name, "cube ") << c.file;
  }
}

// A missing file is said to be missing, as a missing slide base file is.
TEST_F(ObjectBaseFile, MissingFileSetsLoadFailedAndKeepsTheBase) {
  const auto loaded = LoadObjectBase(base, "nothere");
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().Missing());
  EXPECT_NE(loaded.error().Message().find("nothere.STR"), std::string::npos) << loaded.error().Message();
  EXPECT_TRUE(base.LoadFailed);
  // The failed load reports through the flag and the returned error, and the three definitions
  // stay usable.
  EXPECT_EQ(base.Count(), 3u);
}

TEST_F(ObjectBaseFile, LoadReplacesTheDefinitionsAndClearsLoadFailed) {
  // Fails on purpose first, so that LoadFailed is set and the next load has something to clear.
  ASSERT_FALSE(LoadObjectBase(base, "nothere"));
  workspace.WriteFile("OTHER.STR", kCube + kCube);
  ASSERT_TRUE(LoadObjectBase(base, "other"));
  EXPECT_FALSE(base.LoadFailed);
  ASSERT_EQ(base.Count(), 2u);  // read as they stand, the repeated name too
  EXPECT_EQ(base.At(1)->Name, "cube ");
}

// No bytes means no definitions, which is a successful load: the three present before are replaced
// by none.
TEST_F(ObjectBaseFile, EmptyFileIsAnEmptyBase) {
  workspace.WriteFile("EMPTY.STR", "");
  ASSERT_TRUE(LoadObjectBase(base, "EMPTY"));
  EXPECT_FALSE(base.LoadFailed);
  EXPECT_EQ(base.Count(), 0u);
}

TEST_F(ObjectBaseFile, MalformedFileIsAnErrorAndLeavesTheBaseAsItWas) {
  const struct {
    std::string content;
    int code;
    std::string detail;
  } cases[] = {
      {kCube + "b    \r\n 1 2,5 3\r\n\r\n\r\n", 106, "BAD.STR:6: \"2,5\" is not a number"},
      {kCube + "b    \r\n\r\n 70000\r\n\r\n", 201, "BAD.STR:7: 70000 is out of range"},
  };
  for (const auto& c : cases) {
    workspace.WriteFile("BAD.STR", c.content);
    const auto loaded = LoadObjectBase(base, "bad");
    ASSERT_FALSE(loaded) << "no error for " << c.detail;
    EXPECT_EQ(loaded.error().code, c.code);
    EXPECT_EQ(loaded.error().Message(), c.detail);
    // Unlike a missing file, a malformed one does not set the flag; the caller learns of it from
    // the returned error alone.
    EXPECT_FALSE(base.LoadFailed);
    EXPECT_EQ(base.Count(), 3u);
    EXPECT_EQ(base.At(0)->Name, "KAZE ");
  }
}

TEST_F(ObjectBaseFile, FailedSaveGivesTheErrorNumberAndKeepsTheOldFile) {
  const auto into_missing = SaveObjectBase(base, "nodir/x");
  ASSERT_FALSE(into_missing) << "saved into a missing directory";
  // A failed save carries the system's error number, not one of the parser's codes.
  EXPECT_EQ(into_missing.error().code, ENOENT);
  std::filesystem::create_directory(workspace.Path() / "BUSY.STR");  // cannot be replaced by a file
  const auto over_directory = SaveObjectBase(base, "BUSY");
  ASSERT_FALSE(over_directory) << "replaced a directory";
  // Only a nonzero code is required, as the test does not settle which number the system gives for
  // this case.
  EXPECT_NE(over_directory.error().code, 0);
  EXPECT_TRUE(std::filesystem::is_directory(workspace.Path() / "BUSY.STR"));
}

TEST(ObjectFileLineEnds, TheDefaultBaseSavedByALinuxEditorReadsTheSame) {
  // KAZE_SOURCE_DIR must be defined by the build, because the file is read from the source tree
  // and not from a temporary workspace.
  const std::string shipped = FileText(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR");
  std::string edited;
  for (char c : shipped) {
    if (c != '\r') edited += c;
  }
  const auto parsed = ParseObjectFile(edited);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Message();
  // The comparison is with the untouched file, so DEFLT.STR must itself be laid out exactly as the
  // formatter writes it. Respacing it by hand would fail this test even if it still parsed to the
  // same values.
  EXPECT_EQ(FormatObjectFile(*parsed), shipped);
}

}  // namespace
}  // namespace kaze
