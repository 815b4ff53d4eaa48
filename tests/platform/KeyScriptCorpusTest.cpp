// Every input kept for the key-script fuzz target keeps the target's promise:
// it reads, or fails at a "<" with the text before it reading cleanly.
#include <gtest/gtest.h>

#include "platform/KeyScript.h"
#include "support/FuzzInputs.h"

namespace kaze {
namespace {

TEST(KeyScriptCorpus, EveryKeptInputReadsOrFailsAtALessThanSign) {
  const auto inputs = testing::KeptFuzzInputs("key_script");
  std::size_t failures = 0;
  for (const auto& [path, text] : inputs) {
    const auto parsed = ParseKeyScript(text);
    if (parsed) continue;
    ++failures;
    const KeyScriptError& error = parsed.error();
    ASSERT_LT(error.offset, text.size()) << path;
    EXPECT_EQ(text[error.offset], '<') << path;
    EXPECT_TRUE(ParseKeyScript(std::string_view(text).substr(0, error.offset)).has_value()) << path;
  }
  EXPECT_GE(inputs.size(), 6u);
  EXPECT_GE(failures, 1u);  // the nested token of the corpus
}

}  // namespace
}  // namespace kaze
