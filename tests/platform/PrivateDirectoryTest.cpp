// Scratch directories that only their owner can enter.
#include "platform/PrivateDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kaze {
namespace {

namespace fs = std::filesystem;

TEST(PrivateDirectory, OnlyItsOwnerMayEnterAndItGoesWithItsContent) {
  fs::path path;
  {
    const auto made = files::PrivateDirectory::Make("kaze-test-");
    ASSERT_TRUE(made) << made.error().Message();
    path = made->Path();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::ofstream(path / "plot.png") << "x";
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace kaze
