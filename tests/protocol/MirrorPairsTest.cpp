// The declared mirror pairs: the .MIR file's lines, its faults with their
// line, and the pairs of every file of a folder together.
#include "protocol/MirrorPairs.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::TempWorkspace;

// The text mixes CRLF and bare LF, a tab and runs of blanks between and around names, an indented
// comment and a last line without a line end. None of these may add a pair or hide one, so exactly
// two are left.
TEST(MirrorPairsTest, PairsAreReadBothWaysAroundCommentsAndBlankLines) {
  const auto pairs =
      ParseMirrorPairs("# figures, then mirrors\r\n\r\n  ob101\tob105  \r\n   # indented note\nob102 ob106");
  ASSERT_TRUE(pairs) << pairs.error().Message();
  EXPECT_EQ(pairs->size(), 2u);
  EXPECT_TRUE(pairs->AreMirrors("ob101", "ob105"));
  EXPECT_TRUE(pairs->AreMirrors("ob105", "ob101"));
  EXPECT_TRUE(pairs->AreMirrors("ob106", "ob102"));
  // Both names are declared, but in different pairs: being listed is not enough to be mirrors.
  EXPECT_FALSE(pairs->AreMirrors("ob101", "ob106"));
  EXPECT_FALSE(pairs->AreMirrors("ob101", "ob101"));
  EXPECT_FALSE(pairs->AreMirrors("OB101", "ob105")) << "names are as the .STR spells them";
  EXPECT_EQ(pairs->MirrorOf("ob105"), "ob101");
  EXPECT_EQ(pairs->MirrorOf("pyr"), std::nullopt);
}

TEST(MirrorPairsTest, AWrittenDeclarationReadsBackAsItsPairs) {
  // A note becomes a comment line, which the parser must skip again for the count to stay at two.
  const std::string text = FormatMirrorPairs({{"f001", "m001"}, {"f002", "m002"}}, {"made by a test"});
  EXPECT_EQ(text, "# made by a test\r\nf001 m001\r\nf002 m002\r\n");
  const auto pairs = ParseMirrorPairs(text);
  ASSERT_TRUE(pairs) << pairs.error().Message();
  EXPECT_EQ(pairs->size(), 2u);
  EXPECT_EQ(pairs->MirrorOf("m002"), "f002");
}

TEST(MirrorPairsTest, AFaultyLineIsRefusedWithTheFileAndLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"ob101 ob105\nob102\n",
       "A.MIR:2: not a mirror pair: a line holds two object names, the figure's and its mirror's (FIGURE MIRROR)"},
      {"ob101 ob105 ob106\n",
       "A.MIR:1: not a mirror pair: a line holds two object names, the figure's and its mirror's (FIGURE MIRROR)"},
      {"ob101 ob105\n# x\nob105 ob102\n", "A.MIR:3: ob105 is paired twice: with ob101 in A.MIR line 1"},
      {"ob101 ob105\nob101 ob105\n", "A.MIR:2: ob101 is paired twice: with ob105 in A.MIR line 1"},
      {"ob101 ob101\n", "A.MIR:1: ob101 is paired with itself"},
      {"figure1 mirror1\n", "A.MIR:1: figure1 is longer than an object name (at most 5 characters)"},
  };
  for (const Case& c : cases) {
    const auto pairs = ParseMirrorPairs(c.text, "A.MIR");
    ASSERT_FALSE(pairs) << c.text;
    EXPECT_EQ(pairs.error().Message(), c.message);
  }
}

TEST(MirrorPairsTest, TheFolderHoldsThePairsOfEveryFileAndRefusesAContradiction) {
  const TempWorkspace workspace;
  // An empty folder is a valid state that yields an empty set, not an error.
  const auto none = ReadMirrorPairsOfFolder();
  ASSERT_TRUE(none) << none.error().Message();
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(ReadMirrorPairsOf("MROT")->empty()) << "a base without a .MIR file declares no pairs";

  workspace.WriteFile("MROT.MIR", "ob101 ob105\nob102 ob106\n");
  workspace.WriteFile("smf.mir", "f01 m01\nob105 ob101\n");  // a pair declared again agrees
  const auto both = ReadMirrorPairsOfFolder();
  ASSERT_TRUE(both) << both.error().Message();
  // Three, not four: "ob105 ob101" is the pair of MROT.MIR turned round, so only f01/m01 is new.
  EXPECT_EQ(both->size(), 3u);
  EXPECT_TRUE(both->AreMirrors("m01", "f01"));
  EXPECT_TRUE(both->AreMirrors("ob102", "ob106"));
  EXPECT_TRUE(ReadMirrorPairsOf("mrot")->AreMirrors("ob101", "ob105")) << "found ignoring case";

  // Here ob106 and ob101 are each declared already, with other partners. The message names ob101
  // only, and puts the fault in smf.mir while citing MROT.MIR as the earlier declaration.
  workspace.WriteFile("smf.mir", "f01 m01\nob106 ob101\n");
  const auto contradicted = ReadMirrorPairsOfFolder();
  ASSERT_FALSE(contradicted);
  EXPECT_EQ(contradicted.error().Message(),
            "smf.mir:2: ob101 is paired with ob106 here and with ob105 in MROT.MIR line 1");
}

TEST(MirrorPairsTest, TheShippedSetDeclaresItsFourPairs) {
  // This reads the file in the source tree, not a temporary folder, so editing that file can fail
  // the test.
  const auto pairs = ReadMirrorPairsFile(std::string(KAZE_SOURCE_DIR) + "/workspace/MROT.MIR");
  ASSERT_TRUE(pairs) << pairs.error().Message();
  EXPECT_EQ(pairs->size(), 4u);
  // Each mirror's number is four above its figure's: ob101 with ob105, up to ob104 with ob108.
  for (int figure = 101; figure <= 104; ++figure)
    EXPECT_TRUE(pairs->AreMirrors("ob" + std::to_string(figure), "ob" + std::to_string(figure + 4))) << figure;
}

}  // namespace
}  // namespace kaze
