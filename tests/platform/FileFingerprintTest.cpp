// What a file was when it was last read or written.
#include "platform/FileFingerprint.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicWrite.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkspace;

TEST(FingerprintOf, ChangesWithTheContentEvenAtTheSameSizeAndTime) {
  const TempWorkspace workspace;
  workspace.WriteFile("EXP.SLD", "abc");
  const auto before = files::FingerprintOf("exp.sld");
  ASSERT_TRUE(before);
  // The file was asked for as exp.sld, but the fingerprint carries the spelling found on disk.
  EXPECT_EQ(before->path, fs::path("EXP.SLD"));
  EXPECT_EQ(before->size, 3);
  const auto time = fs::last_write_time(workspace.Path() / "EXP.SLD");
  workspace.WriteFile("EXP.SLD", "abd");
  // Putting the old time back, with "abd" as long as "abc", leaves size and modification time
  // equal. A comparison of those two alone would miss the change, which the unequal fingerprints
  // below rule out.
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

}  // namespace
}  // namespace kaze
