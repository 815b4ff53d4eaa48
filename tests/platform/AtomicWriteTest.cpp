// Writes that either replace a file whole or leave it as it was, one at a
// time or as a run into one directory.
#include "platform/AtomicWrite.h"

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
using testing::FileSizeLimit;
using testing::Names;
using testing::TempWorkspace;
using AtomicWriteTest = testing::FileWorkspace;

// The mixed-case name shows that a file with no earlier spelling to follow takes the caller's
// letters exactly. The listing must then hold that one entry, so a temporary left behind under
// another name would fail the test too.
TEST_F(AtomicWriteTest, WriteCreatesTheFileUnderTheGivenSpellingAndLeavesNoTemporary) {
  ASSERT_TRUE(files::WriteAtomically("New.SLD", "content"));
  EXPECT_EQ(Entries(), (Names{"New.SLD"}));
  EXPECT_EQ(Content("New.SLD"), "content");
}

// The old content is 25 bytes and the new 3, so bytes written over the start without a cut would
// read "newuch longer old content". Only a whole replacement gives "new".
TEST_F(AtomicWriteTest, WriteReplacesTheOldContentWhole) {
  Write("BASE.SLD", "a much longer old content");
  ASSERT_TRUE(files::WriteAtomically("BASE.SLD", "new"));
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
  EXPECT_EQ(Content("BASE.SLD"), "new");
}

// Both parts of the path are looked up ignoring case: IMAGES/IMA.1 lands on images/ima.1. A second
// directory or a second file in the caller's spelling would show up in one of the two listings.
TEST_F(AtomicWriteTest, WriteReplacesAFileSpelledInAnotherCaseUnderItsOwnSpelling) {
  fs::create_directory("images");
  Write("images/ima.1", "old");
  ASSERT_TRUE(files::WriteAtomically("IMAGES/IMA.1", "new"));
  EXPECT_EQ(Entries(), (Names{"images"}));
  EXPECT_EQ(Entries("images"), (Names{"ima.1"}));
  EXPECT_EQ(Content("images/ima.1"), "new");
}

TEST_F(AtomicWriteTest, WriteKeepsThePermissionsOfTheReplacedFile) {
  Write("BASE.SLD", "old");
  // Mode 0640 differs from the 0644 or 0600 that a new file gets under a umask of 022 or 077, so
  // under those it can only have come from the old file.
  fs::permissions("BASE.SLD", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(files::WriteAtomically("BASE.SLD", "new"));
  EXPECT_EQ(fs::status("BASE.SLD").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The missing directory is not made on the way: the caller gets ENOENT with the path as it was
// passed in, and the workspace stays empty.
TEST_F(AtomicWriteTest, WriteIntoAMissingDirectoryFailsAndCreatesNothing) {
  const auto error = files::WriteAtomically("images/IMA.1", "x");
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, ENOENT);
  EXPECT_NE(error.error().Message().find("images/IMA.1"), std::string::npos);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AtomicWriteTest, WriteNewCreatesAFileButNeverReplacesAnything) {
  fs::create_directory("images");
  ASSERT_TRUE(files::WriteNew("images/IMA.1", "new", 3));
  EXPECT_EQ(Content("images/IMA.1"), "new");
  Write("images/ima.2", "old");
  fs::create_directory("images/IMA.3");
  // Three ways for a name to be taken: the same spelling, a file in another case (ima.2), and a
  // directory reached through another case of its parent. Each is EEXIST, with the caller's
  // spelling in the message.
  for (const char* name : {"images/IMA.1", "images/IMA.2", "IMAGES/IMA.3"}) {
    const auto error = files::WriteNew(name, "x", 1);
    ASSERT_FALSE(error) << name;
    EXPECT_EQ(error.error().code, EEXIST) << name;
    EXPECT_NE(error.error().Message().find(name), std::string::npos) << error.error().Message();
  }
  EXPECT_EQ(Content("images/IMA.1"), "new");
  EXPECT_EQ(Content("images/ima.2"), "old");
  EXPECT_EQ(Entries("images"), (Names{"IMA.1", "IMA.3", "ima.2"}));  // no temporary left
}

// A run of writes lists its directory once and keeps the listing: the
// spellings there before the run are found, and so are the run's own files.
TEST_F(AtomicWriteTest, ARunOfWritesFindsNamesIgnoringCaseAsSingleWritesDo) {
  // Durability may change when data reaches the disk but not what a run finds, refuses or leaves,
  // so each mode starts from a fresh directory and must give the same results.
  for (const files::Durability durability :
       {files::Durability::kEveryWrite, files::Durability::kNamesAtSync, files::Durability::kAllAtSync}) {
    fs::remove_all("images");
    fs::create_directory("images");
    Write("images/ima.2", "old");
    Write("images/iMA.4", "old b");
    Write("images/Ima.4", "old a");  // the first spelling in byte order wins
    fs::create_directory("images/ima.3");
    files::Directory run("IMAGES", durability);
    ASSERT_TRUE(run.WriteNew("IMA.1", "one", 3));
    // IMA.1 and ima.1 meet the file this run has just written, IMA.2 the older ima.2, and IMA.3
    // the directory ima.3.
    for (const char* name : {"IMA.1", "ima.1", "IMA.2", "IMA.3"}) {
      const auto error = run.WriteNew(name, "x", 1);
      ASSERT_FALSE(error) << name;
      EXPECT_EQ(error.error().code, EEXIST) << name;
      EXPECT_NE(error.error().Message().find(std::string("IMAGES/") + name), std::string::npos)
          << error.error().Message();
    }
    // Two spellings match. "I" (0x49) sorts before "i" (0x69), so Ima.4 is replaced and iMA.4
    // keeps "old b".
    ASSERT_TRUE(run.WriteAtomically("IMA.4", "new", 3));
    ASSERT_TRUE(run.WriteAtomically("ima.5", "five", 4));
    ASSERT_TRUE(run.WriteAtomically("IMA.5", "5", 1));  // replaces the run's own file under its spelling
    EXPECT_TRUE(run.Sync());
    EXPECT_EQ(Entries("images"), (Names{"IMA.1", "Ima.4", "iMA.4", "ima.2", "ima.3", "ima.5"}));
    EXPECT_EQ(Content("images/IMA.1"), "one");
    EXPECT_EQ(Content("images/Ima.4"), "new");
    EXPECT_EQ(Content("images/iMA.4"), "old b");
    EXPECT_EQ(Content("images/ima.5"), "5");
    // A run takes plain names in its own directory. The slash itself is refused with EINVAL;
    // following the path would have given ENOENT, as there is no "sub".
    const auto bad = run.WriteNew("sub/IMA.6", "x", 1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, EINVAL);
  }
}

TEST_F(AtomicWriteTest, ARunIntoAMissingDirectoryFailsUntilTheDirectoryIsMade) {
  // Opening a run on a missing directory reports nothing yet; the write does. The failed lookup
  // must not be remembered, because the same run has to find OUT, in another case, once it exists.
  files::Directory run("out", files::Durability::kAllAtSync);
  const auto error = run.WriteAtomically("IMA001.png", "x", 1);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, ENOENT);
  EXPECT_NE(error.error().Message().find("out/IMA001.png"), std::string::npos);
  EXPECT_TRUE(run.Sync());  // nothing to sync
  fs::create_directory("OUT");
  ASSERT_TRUE(run.WriteAtomically("IMA001.png", "x", 1));
  EXPECT_TRUE(run.Sync());
  EXPECT_EQ(Entries("OUT"), (Names{"IMA001.png"}));
}

// A directory cannot be replaced by a file. The test asks only for a nonzero code, and for the
// directory to be the sole entry afterwards.
TEST_F(AtomicWriteTest, WriteOverADirectoryFailsAndRemovesItsTemporary) {
  fs::create_directory("BASE.SLD");
  const auto error = files::WriteAtomically("BASE.SLD", "x");
  ASSERT_FALSE(error);
  EXPECT_NE(error.error().code, 0);
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
  EXPECT_TRUE(fs::is_directory("BASE.SLD"));
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsTheOldFileAndRemovesItsTemporary) {
  Write("BASE.SLD", "old content");
  const std::string big(100000, 'n');
  Expected<void, Error> error;
  {
    // The limit holds only inside this block, so the checks below run without it; the result is
    // declared outside to outlive it. 100000 bytes cannot fit in 1000, hence EFBIG.
    const FileSizeLimit limit(1000);
    error = files::WriteAtomically("BASE.SLD", big);
  }
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, EFBIG);
  EXPECT_EQ(Content("BASE.SLD"), "old content");
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
}

TEST_F(AtomicWriteTest, WriteIntoAReadOnlyDirectoryKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  fs::create_directory("locked");
  Write("locked/BASE.SLD", "old");
  // Without write permission on the directory no entry can be created or renamed there, though the
  // file itself stays writable. Writing in place would therefore succeed and show as "new".
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto error = files::WriteAtomically("locked/BASE.SLD", "new");
  // Permissions come back before the first assertion, since a failing ASSERT returns at once and
  // would leave the directory locked.
  fs::permissions("locked", fs::perms::owner_all);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, EACCES);
  EXPECT_EQ(Content("locked/BASE.SLD"), "old");
  EXPECT_EQ(Entries("locked"), (Names{"BASE.SLD"}));
}

}  // namespace
}  // namespace kaze

namespace kaze {
namespace {

// A save writes only onto the file it expects, found under its lock; the lock
// leaves nothing behind.
TEST_F(AtomicWriteTest, ASaveIfUnchangedWritesOnlyOntoTheFileItExpects) {
  const auto text = []() -> Expected<std::string, Error> { return std::string("new"); };
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    // False passes an empty FileState, which stands for "no file expected", even though a file is
    // there.
    bool expect_what_was_there;
    const char* meanwhile;  // written after the expectation was taken; nullptr: nothing
    bool written;
  };
  const Case cases[] = {
      {"a new file", nullptr, true, nullptr, true},
      {"a new file another program made meanwhile", nullptr, true, "theirs", false},
      {"the file as it was", "old", true, nullptr, true},
      {"the file another program replaced", "old", true, "theirs", false},
      {"a file that was not expected", "old", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("EXP.SLD");
    if (c.before) Write("EXP.SLD", c.before);
    // The expectation has to be taken before the other program's write below, or it would describe
    // that write and the save would go through.
    const files::FileState expected = c.expect_what_was_there ? files::FingerprintOf("EXP.SLD") : files::FileState{};
    if (c.meanwhile) {
      ASSERT_TRUE(files::WriteAtomically("EXP.SLD", c.meanwhile));
    }
    // What a refused save must leave: the later write if there was one, else the first content.
    // The second and fourth cases leave "theirs", the fifth "old".
    const std::string left = c.meanwhile ? c.meanwhile : c.before ? c.before : "";
    const auto saved = files::SaveIfUnchanged("EXP.SLD", expected, text);
    EXPECT_EQ(saved.has_value(), c.written);
    if (saved) {
      EXPECT_EQ(Content("EXP.SLD"), "new");
      // The returned fingerprint matches the file on disk, so a caller can pass it as the
      // expectation of its next save.
      EXPECT_EQ(files::FingerprintOf("EXP.SLD"), *saved) << "the new file's fingerprint";
    } else {
      EXPECT_EQ(saved.error().code, ESTALE) << saved.error().Message();
      EXPECT_EQ(Content("EXP.SLD"), left) << "nothing written";
    }
    EXPECT_EQ(Entries(), (Names{"EXP.SLD"})) << "no lock file left";
  }
}

}  // namespace
}  // namespace kaze
