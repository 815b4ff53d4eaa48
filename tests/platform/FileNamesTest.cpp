// Names found ignoring case in every component; removing files and making
// directories by such names.
#include "platform/FileNames.h"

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
using FileNamesTest = testing::FileWorkspace;

// Exercises name lookup that ignores case, then the removal and directory creation that take such
// names, on real files made by each test. Names are relative, so the fixture's helpers and the
// direct fs calls must act on the same current directory. Expected paths are spelled as on disk,
// not as asked for, which tells a real match from an echo of the argument. Two tests keep names
// differing in case side by side, so they need a file system that tells case apart.
TEST_F(FileNamesTest, FindsEveryComponentIgnoringCase) {
  Write("DEFLT.STR", "d");
  fs::create_directory("Images");
  Write("Images/IMA.1", "1");

  EXPECT_EQ(files::FindIgnoringCase("deflt.STR"), fs::path("DEFLT.STR"));
  EXPECT_EQ(files::FindIgnoringCase("images/ima.1"), fs::path("Images/IMA.1"));
  EXPECT_EQ(files::FindIgnoringCase("./IMAGES//Ima.1"), fs::path("./Images/IMA.1"));
  EXPECT_EQ(files::FindIgnoringCase("missing.STR"), std::nullopt);
  EXPECT_EQ(files::FindIgnoringCase("images/ima.2"), std::nullopt);
  EXPECT_EQ(files::FindIgnoringCase(""), std::nullopt);
}

TEST_F(FileNamesTest, FindPrefersTheExactSpelling) {
  Write("abc.str", "lower");
  Write("ABC.STR", "upper");
  // These names match one another ignoring case. 'A' (65) sorts before 'a' (97), so byte order is
  // ABC.STR, Abc.Str, abc.str.
  Write("Abc.Str", "mixed");
  EXPECT_EQ(files::FindIgnoringCase("ABC.STR"), fs::path("ABC.STR"));
  EXPECT_EQ(files::FindIgnoringCase("abc.str"), fs::path("abc.str"));
  // No exact spelling: the first in byte order, the same on every run.
  EXPECT_EQ(files::FindIgnoringCase("aBC.sTR"), fs::path("ABC.STR"));
}

TEST_F(FileNamesTest, FindSkipsDirectoriesNamedLikeTheFile) {
  fs::create_directory("DIR.STR");
  EXPECT_EQ(files::FindIgnoringCase("dir.str"), std::nullopt);
  Write("dir.STR", "file");
  // The query spells the directory exactly, yet the file must win: being a directory rules a name
  // out before exact spelling is preferred.
  EXPECT_EQ(files::FindIgnoringCase("DIR.STR"), fs::path("dir.STR"));
}

TEST_F(FileNamesTest, RemoveDeletesTheFileFoundIgnoringCase) {
  Write("NONE.IMA", "x");
  EXPECT_TRUE(files::Remove("none.ima"));
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(files::Remove("none.ima"));
}

TEST_F(FileNamesTest, RemoveLeavesDirectories) {
  fs::create_directory("none.ima");
  EXPECT_FALSE(files::Remove("none.ima"));
  EXPECT_TRUE(fs::is_directory("none.ima"));
}

TEST_F(FileNamesTest, MakeDirectoryCreatesItUnderTheGivenSpelling) {
  ASSERT_TRUE(files::MakeDirectory("images/"));
  EXPECT_EQ(Entries(), (Names{"images"}));
  EXPECT_TRUE(fs::is_directory("images"));
}

TEST_F(FileNamesTest, MakeDirectorySucceedsWhenItExistsInAnyCase) {
  fs::create_directory("IMAGES");
  EXPECT_TRUE(files::MakeDirectory("images"));
  EXPECT_EQ(Entries(), (Names{"IMAGES"}));
}

TEST_F(FileNamesTest, MakeDirectoryFailsWithoutParentOrOverAFile) {
  // The missing parent is reported, not created along the way.
  const auto no_parent = files::MakeDirectory("a/b");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().code, ENOENT);

  Write("images", "not a directory");
  const auto over_file = files::MakeDirectory("images");
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error().code, EEXIST);
}

}  // namespace
}  // namespace kaze
