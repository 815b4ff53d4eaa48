// Scratch directories that only their owner can enter.
#include "platform/PrivateDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Machine.h"
#include "support/TempWorkspace.h"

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

// A scratch folder a killed process left is removed; one of a process that
// runs, of another machine, or a link of such a name is not.
TEST(PrivateDirectory, OnlyTheFoldersOfDeadProcessesOfThisMachineAreRemoved) {
  testing::TempWorkspace workspace;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // reaped: its number names no process now
  const std::string host = HostName().substr(0, 64);
  const std::string dead = ".scratch-" + std::to_string(child) + "@" + host + "-Ab12Cd";
  const std::string running = ".scratch-" + std::to_string(::getpid()) + "@" + host + "-Ef34Gh";
  const std::string elsewhere = ".scratch-" + std::to_string(child) + "@other-host-Ij56Kl";
  const std::string linked = ".scratch-" + std::to_string(child) + "@" + host + "-Mn78Op";
  for (const std::string& name : {dead, running, elsewhere, std::string("kept")}) fs::create_directory(name);
  std::ofstream(dead + "/big.bin") << "x";
  std::ofstream("kept/precious") << "x";
  fs::create_directory_symlink("kept", linked);
  const auto made = files::PrivateDirectory::Make(".scratch-", fs::current_path());
  ASSERT_TRUE(made) << made.error().Message();

  EXPECT_EQ(files::RemoveStalePrivateDirectories(fs::current_path(), ".scratch-"), 1);
  EXPECT_FALSE(fs::exists(dead));
  for (const std::string& name : {running, elsewhere, linked, std::string("kept/precious")})
    EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::exists(made->Path())) << "this process's own";
  EXPECT_EQ(files::RemoveStalePrivateDirectories(fs::current_path(), ".other-"), 0);
}

}  // namespace
}  // namespace kaze
