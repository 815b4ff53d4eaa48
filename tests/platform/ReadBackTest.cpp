// A written row read back through a descriptor of its own: there whole, or an
// error naming the file.
#include <gtest/gtest.h>

#include <string>

#include "platform/Append.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

TEST(ReadBack, OnlyTheVeryBytesAtTheirPlaceAreThere) {
  const testing::TempWorkspace workspace;
  workspace.WriteFile("log.csv", "h\r\nrow one\r\nrow two\r\n");
  const struct {
    const char* name;
    const char* file;
    off_t at;
    const char* bytes;
    bool there;
  } cases[] = {
      {"the row", "log.csv", 12, "row two\r\n", true},
      {"found ignoring case", "LOG.CSV", 3, "row one\r\n", true},
      {"another row there", "log.csv", 3, "row two\r\n", false},
      {"cut short", "log.csv", 12, "row two\r\nmore", false},
      {"beyond the end", "log.csv", 40, "row\r\n", false},
      {"no file", "gone.csv", 0, "row\r\n", false},
  };
  for (const auto& c : cases) {
    const auto checked = files::CheckWrittenAt(c.file, c.at, c.bytes);
    EXPECT_EQ(checked.has_value(), c.there) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.error().file, c.file) << c.name;
    }
  }
}

}  // namespace
}  // namespace kaze
