/*
 * Checks that a folder tree is copied whole into a missing or empty folder, and that a refused
 * copy changes nothing. Each test builds the tree in its own workspace, calls CopyTreeIntoNewFiles
 * and reads the files back.
 */
#include "platform/InstalledFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempWorkspace.h"

namespace kaze::files {
namespace {

namespace fs = std::filesystem;
using testing::FileText;
using testing::TempWorkspace;

// A shipped tree with a nested folder, as the workspace may grow one.
void MakeShipped(const TempWorkspace& ws) {
  ws.WriteFile("from/A.STR", "a");
  ws.WriteFile("from/designs/B.TXT", "b");
}

TEST(CopyTreeIntoNewFiles, CopiesEveryFileIntoAMissingOrEmptyFolder) {
  TempWorkspace ws;
  MakeShipped(ws);
  fs::create_directory("empty");
  // For "new/study" the parent is missing as well and has to be made. The result lists the two
  // files; the folder designs isn't counted.
  for (const char* to : {"new/study", "empty"}) {
    const auto copied = CopyTreeIntoNewFiles("from", to);
    ASSERT_TRUE(copied) << copied.error().Message();
    EXPECT_EQ(copied->size(), 2u);
    EXPECT_EQ(FileText(fs::path(to) / "A.STR"), "a");
    EXPECT_EQ(FileText(fs::path(to) / "designs/B.TXT"), "b");
  }
}

TEST(CopyTreeIntoNewFiles, RefusesWithoutCopyingAnything) {
  TempWorkspace ws;
  MakeShipped(ws);
  ws.WriteFile("study/designs/B.TXT", "the lab's own");  // found after A.STR would have been copied
  ws.WriteFile("a-file", "x");
  struct Case {
    const char* to;
    const char* reason;
  };
  // A nested file in the way, a file where the folder should be, and a place where no folder can
  // be created.
  for (const Case& c :
       {Case{"study", "exists already"}, Case{"a-file", "is no folder"}, Case{"/proc/kaze-study", "cannot be made"}}) {
    const auto copied = CopyTreeIntoNewFiles("from", c.to);
    ASSERT_FALSE(copied) << c.to;
    EXPECT_NE(copied.error().Message().find(c.reason), std::string::npos) << copied.error().Message();
  }
  // The clash lies deeper in the tree than A.STR, so its absence shows that nothing was copied
  // before the refusal.
  EXPECT_FALSE(fs::exists("study/A.STR"));
  EXPECT_EQ(FileText("study/designs/B.TXT"), "the lab's own");
  EXPECT_EQ(FileText("a-file"), "x");
}

}  // namespace
}  // namespace kaze::files
