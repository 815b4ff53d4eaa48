// The mirror-pair declaration: its reader's pairs and its faults, each named
// by file and line, and the check of the names against a base.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/MirrorPairs.h"

namespace kaze {
namespace {

// The third member of a pair is its line number, counted with the comments and blank lines, hence
// 2, 4 and 6. Names are padded to five characters on reading and written without the padding. The
// last line needs no line end.
TEST(MirrorPairs, PairsAreReadAroundCommentsAndBlankLinesInEitherLineEnd) {
  const auto pairs = ParseMirrorPairs("# shipped pairs\r\nob101 ob105\r\n\r\n  f1\tm1  \n# last\nf002 m002");
  ASSERT_TRUE(pairs.has_value()) << pairs.error().Message();
  const std::vector<MirrorPair> expected{{"ob101", "ob105", 2}, {"f1   ", "m1   ", 4}, {"f002 ", "m002 ", 6}};
  EXPECT_EQ(*pairs, expected);
  EXPECT_EQ(ParseMirrorPairs(FormatMirrorPairs(*pairs, {"a comment"})).value().size(), 3u);
  EXPECT_EQ(FormatMirrorPairs(*pairs, {"a comment"}), "# a comment\r\nob101 ob105\r\nf1 m1\r\nf002 m002\r\n");
}

// A name may occur once in the whole file, on either side of a pair. "a a" therefore fails against
// its own line.
TEST(MirrorPairs, FaultsAreNamedByFileAndLine) {
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"a b\nlone\n", "P.MIR:2: a pair is two object names, FIGURE MIRROR, not 1"},
      {"a b c\n", "P.MIR:1: a pair is two object names, FIGURE MIRROR, not 3"},
      {"# x\nob1011 ob105\n", "P.MIR:2: \"ob1011\" is longer than an object name (5 characters)"},
      {"a b\nc a\n", "P.MIR:2: \"a\" is already in the pair of line 1"},
      {"a a\n", "P.MIR:1: \"a\" is already in the pair of line 1"},
  };
  for (const Case& c : cases) {
    const auto pairs = ParseMirrorPairs(c.text, "P.MIR");
    ASSERT_FALSE(pairs.has_value()) << c.text;
    EXPECT_EQ(pairs.error().Message(), c.message);
  }
}

TEST(MirrorPairs, EveryNameMustBeAnObjectOfTheBase) {
  ObjectBase base;
  ObjectList list;
  for (const char* name : {"title", "cube ", "f1   ", "m1   "}) {
    list.push_back(std::make_unique<ObjectDef>());
    list.back()->Name = name;
  }
  base.Replace(std::move(list));
  EXPECT_TRUE(CheckMirrorPairs(ParseMirrorPairs("f1 m1\n").value(), base));
  const auto missing = CheckMirrorPairs(ParseMirrorPairs("f1 m1\n\ncube m1x\n").value(), base, "B.MIR");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "B.MIR:3: \"m1x\" is no object of the base");
}

}  // namespace
}  // namespace kaze
