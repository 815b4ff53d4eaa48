// The file lock and what is built on it: appends of several processes at
// once, outputs that are no ordinary file, fingerprints and private
// scratch directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::FileText;
using testing::TempWorkspace;

TEST(FileLock, TwoHoldersExcludeEachOtherEvenInOneProcess) {
  const TempWorkspace workspace;
  // With kNo a held lock is reported at once. A blocking wait in this test could never end,
  // because the holder is this same thread.
  auto first = files::FileLock::Acquire("shared.lock", files::FileLock::Wait::kNo);
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_TRUE(first->Created());
  const auto second = files::FileLock::Acquire("SHARED.LOCK", files::FileLock::Wait::kNo);  // found ignoring case
  ASSERT_FALSE(second);
  // The code sets a lock that is held apart from other failures, such as a file that cannot be
  // opened.
  EXPECT_EQ(second.error().code, EWOULDBLOCK);
  { const files::FileLock released = std::move(*first); }
  // The lock went with the moved object and was released at the end of its block, although first
  // itself is still in scope.
  const auto third = files::FileLock::Acquire("shared.lock", files::FileLock::Wait::kNo);
  ASSERT_TRUE(third) << "released when its holder goes";
  // The lock file outlives its holder, so this caller finds it already there.
  EXPECT_FALSE(third->Created());
}

TEST(FileLock, NeverThroughALinkNorOnAnythingButAnOrdinaryFile) {
  const TempWorkspace workspace;
  workspace.WriteFile("victim", "keep");
  fs::create_symlink("victim", workspace.Path() / "link.lock");
  // A plain open of a FIFO in one direction waits for a peer. There is none here, so an Acquire
  // that opened it that way would hang instead of failing.
  ASSERT_EQ(::mkfifo((workspace.Path() / "fifo.lock").c_str(), 0600), 0);
  for (const char* name : {"link.lock", "fifo.lock"}) {
    EXPECT_FALSE(files::FileLock::Acquire(name, files::FileLock::Wait::kNo)) << name;
  }
  EXPECT_EQ(FileText(workspace.Path() / "victim"), "keep");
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
    // The child leaves through _exit, so neither its copy of the workspace is destroyed nor
    // gtest's own shutdown run while other writers are still working. Its result reaches the
    // parent only as the exit status.
    if (pid == 0) {
      bool ok = true;
      for (int n = 0; n < kLines && ok; ++n) {
        // The callback sees the current content while the lock is held, so the test for an empty
        // file and the append are one step. Were they apart, two writers could both find the file
        // empty and both write a header.
        ok = files::AppendUnderLock("1guy.1gr", [w, n](std::string_view current) {
               const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(n) + "\r\n";
               return current.empty() ? "header\r\n" + line : line;
             }).has_value();
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Every child is waited for before the file is read, so the counts below are taken from the
  // finished file.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream text(FileText(workspace.Path() / "1guy.1gr"));
  std::map<std::string, int> seen;
  std::string line;
  // getline removes the line feed but keeps the carriage return, hence the "\r" in the expected
  // texts.
  std::getline(text, line);
  EXPECT_EQ(line, "header\r");
  int lines = 0;
  while (std::getline(text, line)) {
    ++lines;
    ++seen[line];
  }
  // 4 writers of 300 lines make 1200. Together with the count of 1 for each expected line below,
  // this leaves no room for a torn or stray line. A lost line shows up as 0, since the map's
  // operator[] adds a missing key with that count.
  EXPECT_EQ(lines, kWriters * kLines);
  for (int w = 0; w < kWriters; ++w)
    for (int n = 0; n < kLines; ++n)
      EXPECT_EQ((seen["writer " + std::to_string(w) + " line " + std::to_string(n) + "\r"]), 1) << w << " " << n;
}

// A device, a FIFO, a link to one (as /dev/stdout is) or a dangling link is
// never replaced by a file; a link to an ordinary file is written as before.
TEST(CheckOutputTarget, OnlyOrdinaryFilesOrNewNamesAreWritten) {
  const TempWorkspace workspace;
  ASSERT_EQ(::mkfifo((workspace.Path() / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("fifo.png", workspace.Path() / "to-fifo.png");
  fs::create_symlink("nowhere", workspace.Path() / "dangling.png");
  workspace.WriteFile("real.png", "old");
  fs::create_symlink("real.png", workspace.Path() / "to-real.png");
  for (const char* refused : {"fifo.png", "to-fifo.png", "dangling.png", "/dev/null"}) {
    const auto checked = files::CheckOutputTarget(refused);
    ASSERT_FALSE(checked) << refused;
    EXPECT_NE(checked.error().Message().find("not an ordinary file"), std::string::npos) << checked.error().Message();
  }
  // /dev/null is only checked above, not written: if the refusal failed, a write would reach the
  // system's device and not a workspace file.
  for (const char* refused : {"fifo.png", "to-fifo.png", "dangling.png"}) {
    EXPECT_FALSE(files::WriteAtomically(refused, "new")) << refused;
  }
  EXPECT_EQ(fs::symlink_status(workspace.Path() / "fifo.png").type(), fs::file_type::fifo);
  // symlink_status looks at the link itself; status would follow it and could not show that the
  // link is still in place.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(workspace.Path() / "to-fifo.png")));
  EXPECT_TRUE(files::CheckOutputTarget("new.png"));
  EXPECT_TRUE(files::CheckOutputTarget("real.png"));
  EXPECT_TRUE(files::CheckOutputTarget("to-real.png"));
  EXPECT_TRUE(files::WriteAtomically("real.png", "new"));
}

TEST(FingerprintOf, ChangesWithTheContentEvenAtTheSameSizeAndTime) {
  const TempWorkspace workspace;
  workspace.WriteFile("EXP.SLD", "abc");
  const auto before = files::FingerprintOf("exp.sld");
  ASSERT_TRUE(before);
  // Asked for as exp.sld, the file is reported under its name on disk.
  EXPECT_EQ(before->path, fs::path("EXP.SLD"));
  EXPECT_EQ(before->size, 3);
  const auto time = fs::last_write_time(workspace.Path() / "EXP.SLD");
  workspace.WriteFile("EXP.SLD", "abd");
  // Puts the old time back after the rewrite. With the size still 3 as well, only the content can
  // tell the two fingerprints apart.
  fs::last_write_time(workspace.Path() / "EXP.SLD", time);
  const auto after = files::FingerprintOf("EXP.SLD");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->modified_ns, before->modified_ns);
  EXPECT_NE(after, before);
  EXPECT_FALSE(files::FingerprintOf("missing.SLD"));
  const auto written = files::WriteAtomicallyFingerprinted("NEW.SLD", "xyz");
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, files::FingerprintOf("NEW.SLD")) << "the written file as it is on disk";
}

TEST(PrivateDirectory, OnlyItsOwnerMayEnterAndItGoesWithItsContent) {
  // Kept outside the block so that the path can still be tested once the directory object is gone.
  fs::path path;
  {
    const auto made = files::PrivateDirectory::Make("kaze-test-");
    ASSERT_TRUE(made) << made.error().Message();
    path = made->Path();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The temporary stream closes at the end of this statement, so the directory holds a finished
    // file when it is removed.
    std::ofstream(path / "plot.png") << "x";
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace kaze
