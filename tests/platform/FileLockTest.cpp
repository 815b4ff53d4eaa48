// Exclusive locks on files, and the lock whose file is there only while held.
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

// Held, the lock's file is there and excludes every other holder; given
// back, it is gone, and the next holder makes it anew.
TEST(TransientFileLock, ItsFileIsThereOnlyWhileItIsHeld) {
  const TempWorkspace workspace;
  fs::create_directory("images");
  const fs::path file = workspace.Path() / "images" / ".run.lock";
  {
    auto first = files::TransientFileLock::Acquire("images/.run.lock", files::FileLock::Wait::kNo);
    ASSERT_TRUE(first) << first.error().Message();
    EXPECT_TRUE(fs::exists(file));
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto second = files::TransientFileLock::Acquire("IMAGES/.RUN.LOCK", files::FileLock::Wait::kNo);
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error().code, EWOULDBLOCK);
      EXPECT_TRUE(fs::exists(file)) << "a refused holder removes nothing";
    }
    const auto plain = files::FileLock::Acquire("images/.run.lock", files::FileLock::Wait::kNo);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().code, EWOULDBLOCK);
  }
  EXPECT_TRUE(fs::is_empty(workspace.Path() / "images"));
  auto again = files::TransientFileLock::Acquire("images/.run.lock", files::FileLock::Wait::kNo);
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_TRUE(fs::exists(file));
}

// A file left by a holder that was killed is taken over and then removed.
TEST(TransientFileLock, TakesOverTheFileOfAKilledHolder) {
  const TempWorkspace workspace;
  workspace.WriteFile(".run.lock", "");
  {
    auto lock = files::TransientFileLock::Acquire(".run.lock", files::FileLock::Wait::kNo);
    ASSERT_TRUE(lock);
  }
  EXPECT_FALSE(fs::exists(workspace.Path() / ".run.lock"));
}

// Whoever opened the file before its holder removed it, and locks it after,
// holds a file without a name: a transient lock taken that way is no lock of
// the name (a third holder may be making the file anew), so Acquire tries
// again whenever the file it locked no longer holds its name.
TEST(FileLock, ALockOnARemovedOrReplacedFileNoLongerHoldsItsName) {
  const TempWorkspace workspace;
  auto lock = files::FileLock::Acquire(".run.lock", files::FileLock::Wait::kNo);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->HoldsItsName());
  ASSERT_EQ(::unlink((workspace.Path() / ".run.lock").c_str()), 0);
  EXPECT_FALSE(lock->HoldsItsName());
  workspace.WriteFile(".run.lock", "");  // made anew by the next holder
  EXPECT_FALSE(lock->HoldsItsName());
  auto next = files::TransientFileLock::Acquire(".run.lock", files::FileLock::Wait::kNo);
  EXPECT_TRUE(next) << "the file without a name keeps nobody out";
}

}  // namespace
}  // namespace kaze
