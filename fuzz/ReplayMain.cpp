// Outside a fuzz build, a fuzz target's entry point linked with this driver
// runs once on each kept input of its corpus (the seeds and every input that
// once made it fail), so that CTest holds the target to its promise on all of
// them. A failing input aborts the run; the last name printed is that input.
// Usage: <target>Replay CORPUS   (the folder name under fuzz/corpus/)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS\n", argv[0]);
    return 2;
  }
  const auto inputs = kaze::testing::KeptFuzzInputs(argv[1]);
  if (inputs.empty()) {
    std::fprintf(stderr, "no kept inputs for the corpus %s\n", argv[1]);
    return 1;
  }
  for (const auto& [path, bytes] : inputs) {
    std::printf("%s\n", path.string().c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs of %s replayed\n", inputs.size(), argv[1]);
  return 0;
}
