#pragma once
// The inputs kept for a fuzz target: its seed corpus (fuzz/corpus/<name>) and
// every input that once made it fail (tests/fuzz_regressions/<name>, where
// crash inputs are put as they are found), so that the tests hold each target
// to its promise on all of them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kaze::testing {

// (path, bytes) of every kept input of the target whose corpus is `name`.
inline std::vector<std::pair<std::filesystem::path, std::string>> KeptFuzzInputs(std::string_view name) {
  const std::filesystem::path top(KAZE_SOURCE_DIR);
  std::vector<std::pair<std::filesystem::path, std::string>> inputs;
  for (const auto& folder : {top / "fuzz" / "corpus" / name, top / "tests" / "fuzz_regressions" / name}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      inputs.emplace_back(entry.path(),
                          std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
  }
  return inputs;
}

}  // namespace kaze::testing
