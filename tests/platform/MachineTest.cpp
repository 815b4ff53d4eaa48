// What the program asks of the machine.
#include "platform/Machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kaze {
namespace {

TEST(MachineTest, DiskAndMemoryAreKnownOnLinux) {
  EXPECT_GT(FreeDiskBytes(), 0);
  EXPECT_GT(FreeMemoryBytes(), 0);
}

// The station named in the session log is the name the kernel keeps.
TEST(MachineTest, TheHostNameIsTheKernelsOwn) {
  std::ifstream kernel("/proc/sys/kernel/hostname");
  std::string name;
  if (!std::getline(kernel, name)) GTEST_SKIP() << "no /proc/sys/kernel/hostname";
  EXPECT_EQ(HostName(), name);
  EXPECT_FALSE(HostName().empty());
}

}  // namespace
}  // namespace kaze
