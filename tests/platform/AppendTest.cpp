// Appends to the logs: one locked step from looking at the tail to the write,
// only a piece the format proves cut short cut off, and several processes at once.
#include "platform/Append.h"
#include "platform/Csv.h"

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
using testing::FileText;
using testing::Names;
using testing::TempWorkspace;
using AppendTest = testing::FileWorkspace;

TEST_F(AppendTest, AppendCreatesTheFileWithItsHeaderAndThenOnlyAddsRecords) {
  ASSERT_TRUE(files::AppendRecord("log.csv", "a,1\r\n", "h\r\n"));
  ASSERT_TRUE(files::AppendRecord("log.csv", "b,2\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\nb,2\r\n");
  EXPECT_EQ(Entries(), (Names{"log.csv"}));
}

// The record is in the file and the lock given back before the sync: another
// writer takes the lock at once while the sync is still to do.
TEST_F(AppendTest, AppendWithoutSyncWritesAndUnlocksBeforeTheSync) {
  auto pending = files::AppendRecordUnsynced("log.csv", "a,1\r\n", "h\r\n");
  ASSERT_TRUE(pending);
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\n");
  const int other = ::open("log.csv", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0) << "still locked: " << std::strerror(errno);
  ::close(other);
  EXPECT_TRUE(pending->Complete());
  EXPECT_TRUE(pending->Complete());  // once done, nothing is left to do
  ASSERT_TRUE(files::AppendRecord("log.csv", "b,2\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\nb,2\r\n");
}

TEST_F(AppendTest, AppendGoesToTheFileFoundIgnoringCase) {
  Write("LOG.CSV", "h\r\nold\r\n");
  ASSERT_TRUE(files::AppendRecord("log.csv", "new\r\n", "h\r\n"));
  EXPECT_EQ(Content("LOG.CSV"), "h\r\nold\r\nnew\r\n");
  EXPECT_EQ(Entries(), (Names{"LOG.CSV"}));
}

TEST_F(AppendTest, AppendGivesAnEmptyFileItsHeader) {
  Write("log.csv", "");  // created, then the process died before its first record
  ASSERT_TRUE(files::AppendRecord("log.csv", "a\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na\r\n");
}

// The caller's test decides what a piece after the last line end is; here a
// record has as many commas as the header.
TEST_F(AppendTest, AppendCutsOffOnlyAPieceTheFormatProvesCutShort) {
  const files::CutShortTest fewer_commas = [](const std::optional<std::string>& first_line, std::string_view piece) {
    const auto commas = [](std::string_view s) { return std::count(s.begin(), s.end(), ','); };
    return first_line ? commas(piece) < commas(*first_line) : std::string_view("h,i,j").starts_with(piece);
  };
  struct Case {
    const char* before;
    const char* after;
  };
  for (const Case c : {Case{"h,i,j\r\nw,h,o\r\nhalf,a", "h,i,j\r\nw,h,o\r\nn,e,w\r\n"},  // cut short: cut off
                       Case{"h,i,j\r\nw,h,o", "h,i,j\r\nw,h,o\r\nn,e,w\r\n"},  // whole: kept, given its line end
                       Case{"h,i,j\rw,h,o\r", "h,i,j\rw,h,o\rn,e,w\r\n"},      // CR-only lines stay whole
                       Case{"h,i,j\nw,h,o\n", "h,i,j\nw,h,o\nn,e,w\r\n"},      // LF-only alike
                       Case{"h,i", "h,i,j\r\nn,e,w\r\n"}}) {                   // the header cut short
    Write("log.csv", c.before);
    ASSERT_TRUE(files::AppendRecord("log.csv", "n,e,w\r\n", "h,i,j\r\n", fewer_commas)) << c.before;
    EXPECT_EQ(Content("log.csv"), c.after) << c.before;
  }
  Write("log.csv", "h,i,j\r\nhalf");  // without a test nothing is ever cut
  ASSERT_TRUE(files::AppendRecord("log.csv", "n,e,w\r\n", "h,i,j\r\n"));
  EXPECT_EQ(Content("log.csv"), "h,i,j\r\nhalf\r\nn,e,w\r\n");
}

// A last record is found by CSV's quotes: a line break inside a quoted field
// ends no record, so a whole last row with one keeps every byte, and only the
// record whose quotes never close is cut, from its beginning.
TEST_F(AppendTest, TheLastRecordIsFoundByItsQuotes) {
  const files::CutShortTest by_csv = [](const std::optional<std::string>& first_line, std::string_view piece) {
    return IsCsvRecordCutShort(first_line, piece, "h,i,j\r\n");
  };
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string head = "h,i,j\r\nw,h,o\r\n";
  const std::string big(100 * 1024, 'x');  // longer than any record of ours
  const Case cases[] = {
      {"a whole last row with a quoted line break", head + "a,\"two\r\nlines\",c",
       head + "a,\"two\r\nlines\",c\r\nn,e,w\r\n"},
      {"a whole last row, quoted line breaks only", head + "a,\"\r\n\",\"\n\"",
       head + "a,\"\r\n\",\"\n\"\r\nn,e,w\r\n"},
      {"cut inside the quotes after a line break", head + "a,\"two\r\n", head + "n,e,w\r\n"},
      {"cut after a quoted line break and more", head + "a,\"two\r\nli", head + "n,e,w\r\n"},
      {"cut after the quotes closed: too few fields", head + "a,\"two\r\nlines\"", head + "n,e,w\r\n"},
      {"an open quote longer than any record", head + "a,\"" + big, head + "n,e,w\r\n"},
      {"a closed one as long, kept", head + "a,\"" + big + "\",c", head + "a,\"" + big + "\",c\r\nn,e,w\r\n"},
      {"no line end outside quotes: the header cut inside them", "h,\"i\r\nj", "h,i,j\r\nn,e,w\r\n"},
      {"doubled quotes inside", head + "a,\"say \"\"hi\"\"\r\n\",c", head + "a,\"say \"\"hi\"\"\r\n\",c\r\nn,e,w\r\n"},
  };
  for (const Case& c : cases) {
    Write("log.csv", c.before);
    ASSERT_TRUE(files::AppendRecord("log.csv", "n,e,w\r\n", "h,i,j\r\n", by_csv)) << c.what;
    EXPECT_EQ(Content("log.csv"), c.after) << c.what;
  }
}

TEST_F(AppendTest, AppendRefusesALinkADeviceOrAPipe) {
  Write("target.txt", "precious\n");
  fs::create_symlink("target.txt", "log.csv");
  const auto through_link = files::AppendRecord("log.csv", "a\r\n", "h\r\n");
  ASSERT_FALSE(through_link);
  EXPECT_NE(through_link.error().Message().find("symbolic link"), std::string::npos) << through_link.error().Message();
  EXPECT_EQ(Content("target.txt"), "precious\n");
  fs::remove("log.csv");
  ASSERT_EQ(::mkfifo("log.csv", 0600), 0);
  const auto into_pipe = files::AppendRecord("log.csv", "a\r\n", "h\r\n");
  ASSERT_FALSE(into_pipe);
  EXPECT_NE(into_pipe.error().Message().find("not a regular file"), std::string::npos) << into_pipe.error().Message();
}

TEST_F(AppendTest, AppendKeepsALongTailWithoutLineEndAndStartsANewLine) {
  const std::string foreign(70 * 1024, 'x');  // no record of ours is this long
  Write("log.csv", foreign);
  ASSERT_TRUE(files::AppendRecord("log.csv", "next\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), foreign + "\r\nnext\r\n");
}

TEST_F(AppendTest, AShortAppendLeavesNoPartOfTheRecord) {
  Write("log.csv", "h\r\nold\r\n");
  const std::string big(5000, 'r');
  Expected<void, Error> appended;
  {
    const FileSizeLimit limit(1000);  // write() stores up to the limit, then stops short
    appended = files::AppendRecord("log.csv", big, "h\r\n");
  }
  ASSERT_FALSE(appended);
  EXPECT_NE(appended.error().code, 0);
  EXPECT_NE(appended.error().Message().find("log.csv"), std::string::npos);
  EXPECT_EQ(Content("log.csv"), "h\r\nold\r\n");
}

TEST_F(AppendTest, AppendToADirectoryOrIntoAMissingOneFails) {
  fs::create_directory("log.csv");
  EXPECT_FALSE(files::AppendRecord("log.csv", "a\r\n"));
  EXPECT_FALSE(files::AppendRecord("nowhere/log.csv", "a\r\n"));
  EXPECT_EQ(Entries(), (Names{"log.csv"}));
}

// Processes (not threads) appending to one file at once, each line made from
// what the writer finds: every line is there once, in one piece, and exactly
// one writer, the one that found the file empty, wrote the header.
TEST(AppendUnderLock, ProcessesAppendingAtOnceKeepEveryLineOnce) {
  const TempWorkspace workspace;
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int n = 0; n < kLines && ok; ++n) {
        ok = files::AppendUnderLock("1guy.1gr", [w, n](std::string_view current) {
               const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(n) + "\r\n";
               return current.empty() ? "header\r\n" + line : line;
             }).has_value();
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream text(FileText(workspace.Path() / "1guy.1gr"));
  std::map<std::string, int> seen;
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "header\r");
  int lines = 0;
  while (std::getline(text, line)) {
    ++lines;
    ++seen[line];
  }
  EXPECT_EQ(lines, kWriters * kLines);
  for (int w = 0; w < kWriters; ++w)
    for (int n = 0; n < kLines; ++n)
      EXPECT_EQ((seen["writer " + std::to_string(w) + " line " + std::to_string(n) + "\r"]), 1) << w << " " << n;
}

}  // namespace
}  // namespace kaze
