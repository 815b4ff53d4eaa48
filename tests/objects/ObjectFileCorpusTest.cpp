// Every input kept in the fuzz corpus (seeds and any input that once failed)
// keeps the fuzz target's promise: it reads or fails with 106/201, and what
// reads is written and read back to the very same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "objects/ObjectFile.h"
#include "platform/RuntimeError.h"

namespace kaze {
namespace {

TEST(ObjectFileCorpus, EveryKeptInputReadsBackToTheSameText) {
  const std::filesystem::path corpus = std::filesystem::path(KAZE_SOURCE_DIR) / "fuzz" / "corpus" / "object_file";
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ++inputs;
    const auto parsed = ParseObjectFile(bytes);
    if (!parsed) {
      EXPECT_TRUE(parsed.error().code == runtime_error_code::kInvalidNumber ||
                  parsed.error().code == runtime_error_code::kRange)
          << entry.path();
      continue;
    }
    const std::string written = FormatObjectFile(*parsed);
    const auto again = ParseObjectFile(written);
    ASSERT_TRUE(again.has_value()) << entry.path();
    EXPECT_EQ(FormatObjectFile(*again), written) << entry.path();
  }
  EXPECT_GE(inputs, 5u);
}

}  // namespace
}  // namespace kaze
