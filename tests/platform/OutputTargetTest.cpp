// The one rule for where an output may go, as every kind of write keeps it:
// a new name or an ordinary file itself; anything else at the name, in any
// spelling, refuses the write and stays as it was.
#include "platform/OutputTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/Append.h"
#include "platform/AtomicWrite.h"
#include "support/FileWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using OutputTargetTest = testing::FileWorkspace;

struct RefusedCase {
  const char* name;    // as the output is named
  const char* reason;  // what the message says is there
};

TEST_F(OutputTargetTest, OnlyANewNameOrAnOrdinaryFileTakesAnOutput) {
  Write("Table.CSV", "old");
  ASSERT_EQ(::mkfifo("pipe.csv", 0600), 0);
  fs::create_directory("dir.csv");
  fs::create_symlink("Table.CSV", "link.csv");
  fs::create_symlink("pipe.csv", "to-pipe.csv");
  fs::create_symlink("nowhere", "dangling.csv");
  const Names before = Entries();

  const RefusedCase refused[] = {
      {"pipe.csv", "it is a pipe, not a regular file"},
      {"PIPE.csv", "it is a pipe, not a regular file"},  // the name in another spelling
      {"dir.csv", "it is a directory, not a regular file"},
      {"DIR.CSV", "it is a directory, not a regular file"},
      {"link.csv", "it is a symbolic link, not a regular file"},  // a link to an ordinary file as well
      {"to-pipe.csv", "it is a symbolic link, not a regular file"},
      {"dangling.csv", "it is a symbolic link, not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
  };
  for (const RefusedCase& c : refused) {
    const std::string message = std::string("Cannot write ") + c.name + ": " + c.reason;
    const auto checked = files::CheckOutputTarget(c.name);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().Message(), message);
    EXPECT_EQ(checked.error().code, EINVAL) << c.name;
    const auto written = files::WriteAtomically(c.name, "x");
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().Message(), message);
  }
  // A run of writes into one directory keeps the same rule.
  files::Directory run("", files::Durability::kAllAtSync);
  for (const RefusedCase& c : refused) {
    if (std::string(c.name).starts_with('/')) continue;
    const auto written = run.WriteAtomically(c.name, "x", 1);
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().Message(), std::string("Cannot write ") + c.name + ": " + c.reason);
  }
  EXPECT_EQ(Entries(), before) << "nothing replaced, nothing left beside";
  EXPECT_EQ(fs::symlink_status("pipe.csv").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink("link.csv"));
  EXPECT_EQ(Content("Table.CSV"), "old");

  // A new name, and the ordinary file in any spelling, under its own.
  for (const char* accepted : {"new.csv", "table.csv", "TABLE.CSV"}) {
    EXPECT_TRUE(files::CheckOutputTarget(accepted)) << accepted;
  }
  ASSERT_TRUE(files::WriteAtomically("table.csv", "new"));
  EXPECT_EQ(Content("Table.CSV"), "new");
  ASSERT_TRUE(files::WriteAtomically("new.csv", "n"));
  EXPECT_EQ(Content("new.csv"), "n");
  // A directory part that is not there is left to the write to report.
  EXPECT_TRUE(files::CheckOutputTarget("missing/new.csv"));
}

// An append opens the file itself and keeps the rule on what it opened.
TEST_F(OutputTargetTest, AnAppendRefusesWhatAWriteRefuses) {
  Write("victim.csv", "keep\r\n");
  fs::create_symlink("victim.csv", "link.csv");
  ASSERT_EQ(::mkfifo("pipe.csv", 0600), 0);
  const RefusedCase refused[] = {
      {"link.csv", "it is a symbolic link, not a regular file"},
      {"pipe.csv", "it is a pipe, not a regular file"},
  };
  for (const RefusedCase& c : refused) {
    const auto appended = files::AppendRecord(c.name, "a\r\n", "h\r\n");
    ASSERT_FALSE(appended) << c.name;
    EXPECT_EQ(appended.error().Message(), std::string("Cannot append to ") + c.name + ": " + c.reason);
  }
  EXPECT_EQ(Content("victim.csv"), "keep\r\n");
}

}  // namespace
}  // namespace kaze
