// Reading a file found ignoring case.
#include "platform/ReadFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

using testing::TempWorkspace;
using ReadFileTest = testing::FileWorkspace;

TEST_F(ReadFileTest, ReadsTheWholeFileFoundIgnoringCase) {
  const std::string content("first\r\nsecond\0third", 19);
  Write("BASE.SLD", content);
  const auto bytes = files::ReadWhole("base.sld");
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

// A limited file larger than its limit is refused by its size: a sparse file
// of 6 GiB would take many seconds and gigabytes to read, and is refused at once.
TEST_F(ReadFileTest, AFileOverItsLimitIsRefusedBeforeItIsRead) {
  Write("FIT.EXP", std::string(100, 'a'));
  Write("OVER.EXP", std::string(101, 'a'));
  Write("HUGE.EXP", "");
  std::filesystem::resize_file(workspace.Path() / "HUGE.EXP", std::uintmax_t{6} << 30);
  const auto fits = files::ReadWholeUpTo("fit.exp", 100);
  ASSERT_TRUE(fits) << fits.error().Message();
  EXPECT_EQ(fits->size(), 100u);
  for (const char* name : {"over.exp", "huge.exp"}) {
    const auto over = files::ReadWholeUpTo(name, 100);
    ASSERT_FALSE(over) << name;
    EXPECT_EQ(over.error().code, EFBIG) << name;
  }
}

TEST_F(ReadFileTest, ReadingAMissingFileIsAnError) {
  const auto bytes = files::ReadWhole("none.SLD");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().code, ENOENT);
  EXPECT_NE(bytes.error().Message().find("none.SLD"), std::string::npos);
}

}  // namespace
}  // namespace kaze
