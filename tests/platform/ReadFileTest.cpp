// Reading a file found ignoring case.
#include "platform/ReadFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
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

using testing::TempWorkspace;
using ReadFileTest = testing::FileWorkspace;

TEST_F(ReadFileTest, ReadsTheWholeFileFoundIgnoringCase) {
  const std::string content("first\r\nsecond\0third", 19);
  Write("BASE.SLD", content);
  const auto bytes = files::ReadWhole("base.sld");
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

TEST_F(ReadFileTest, ReadingAMissingFileIsAnError) {
  const auto bytes = files::ReadWhole("none.SLD");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().code, ENOENT);
  EXPECT_NE(bytes.error().Message().find("none.SLD"), std::string::npos);
}

}  // namespace
}  // namespace kaze
