// Which files a mask names: the DOS wildcard rule and listings of a directory
// found ignoring case.
#include "platform/DirectoryListing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileWorkspace.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::TempWorkspace;
using DirectoryListingTest = testing::FileWorkspace;

struct MaskCase {
  const char* mask;
  const char* name;
  bool matches;
};

const MaskCase kMaskCases[] = {
    // "?" stands for one character or for nothing at the end: names of 0 to 5 characters.
    {"?????.STR", ".STR", true},
    {"?????.STR", "A.STR", true},
    {"?????.STR", "AB.STR", true},
    {"?????.STR", "ABCD.STR", true},
    {"?????.STR", "ABCDE.STR", true},
    {"?????.STR", "ABCDEF.STR", false},
    // Case is ignored in the name and in the extension.
    {"?????.STR", "deflt.str", true},
    {"?????.STR", "Deflt.Str", true},
    {"?????.1gr", "GUY.1GR", true},
    // The extension is matched whole.
    {"?????.STR", "ABC.ST", false},
    {"?????.STR", "ABC.STRX", false},
    {"?????.STR", "ABC", false},
    {"?????.STR", "ABC.STR.BAK", false},
    // "?" may match nothing only once the name has ended.
    {"a?c.txt", "abc.txt", true},
    {"a?c.txt", "ac.txt", false},
    // "*" takes the rest of its part; mask letters after it do not count.
    {"*.SLD", "LONGNAME.sld", true},
    {"*.SLD", "X.SLD", true},
    {"*.SLD", "X.SLDX", false},
    {"*.SLD", "SLD", false},
    {"AB*XY.TXT", "ABCDE.TXT", true},
    {"AB*XY.TXT", "ACDE.TXT", false},
    {"ima.*", "IMA.1", true},
    {"ima.*", "ima.999", true},
    {"ima.*", "IMA.BAK", true},
    {"ima.*", "IMA", true},
    {"ima.*", "IMAGE.1", false},
    {"ima.*", "IM.1", false},
    // "*.*" matches everything; a mask without a dot only names without an extension.
    {"*.*", "README", true},
    {"*.*", "a.b", true},
    {"*", "README", true},
    {"*", "a.txt", false},
    {"?", "a", true},
    {"?", "ab", false},
};

TEST(MatchesMaskTest, FollowsTheDosWildcardRule) {
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(files::MatchesMask(c.mask, c.name), c.matches) << "mask " << c.mask << ", name " << c.name;
  }
}

TEST_F(DirectoryListingTest, ListingHoldsOnlyVisibleOrdinaryFilesThatMatch) {
  Write("DEFLT.STR", "d");
  Write("abc.str", "a");
  Write("TOOLONG.STR", "t");
  Write(".hid.STR", "h");
  Write("OTHER.SLD", "o");
  fs::create_directory("DIR.STR");
  fs::create_directory_symlink("DIR.STR", "LNK.STR");
  fs::create_symlink("DEFLT.STR", "FLK.STR");
  fs::create_symlink("nowhere", "DNG.STR");

  const auto names = files::ListMatching("?????.STR");
  ASSERT_TRUE(names.has_value()) << names.error().Message();
  EXPECT_EQ(*names, (Names{"abc.str", "DEFLT.STR", "FLK.STR"}));
}

TEST_F(DirectoryListingTest, ListingIsInNameOrderIgnoringCase) {
  for (const char* name : {"b.SLD", "C.sld", "A.SLD", "a.sld"}) Write(name, "x");
  const auto names = files::ListMatching("*.SLD");
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (Names{"A.SLD", "a.sld", "b.SLD", "C.sld"}));
}

TEST_F(DirectoryListingTest, ListingSearchesADirectoryFoundIgnoringCase) {
  fs::create_directory("Images");
  for (const char* name : {"IMA.1", "ima.2", "IMA.BAK", "other.1", "IMAGE.3"}) Write(fs::path("Images") / name, "x");
  const auto names = files::ListMatching("images/ima.*");
  ASSERT_TRUE(names.has_value()) << names.error().Message();
  EXPECT_EQ(*names, (Names{"IMA.1", "ima.2", "IMA.BAK"}));
}

TEST_F(DirectoryListingTest, ListingOfAMissingDirectoryIsAnError) {
  const auto names = files::ListMatching("images/ima.*");
  ASSERT_FALSE(names.has_value());
  EXPECT_EQ(names.error().code, ENOENT);
  EXPECT_NE(names.error().Message().find("images"), std::string::npos);
}

TEST_F(DirectoryListingTest, ListingWithNoMatchIsEmpty) {
  Write("DEFLT.STR", "d");
  const auto names = files::ListMatching("?????.IDF");
  ASSERT_TRUE(names.has_value());
  EXPECT_TRUE(names->empty());
}

}  // namespace
}  // namespace kaze
