// `kaze-data check` of an image description file of 10,000 lines against the
// objects of the bases checked with it: 100 objects, then 10,000 (every line
// names an object of the base, so each line looks its name up once).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "labdata/FileCheck.h"
#include "platform/NumberFormat.h"

namespace kaze {
namespace {

constexpr int kLines = 10000;

std::string ObjectName(int k) {
  std::string digits = FormatInteger(k);
  return "o" + std::string(4 - digits.size(), '0') + digits;  // five characters, as stored
}

void BM_CheckDescriptions(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  std::vector<std::string> known;
  for (int k = 0; k < objects; ++k) known.push_back(ObjectName(k));
  std::string text = "Descriptions\r\n";
  for (int line = 0; line < kLines; ++line)
    text += "1  " + ObjectName(line * 7919 % objects) + " 9 1 30 " + FormatInteger(line % 360) + " 0\r\n";
  for (auto _ : state) {
    const labdata::CheckResult result = labdata::CheckImageDescriptions(text, &known);
    if (!result.problems.empty()) state.SkipWithError("a line was not found");
    benchmark::DoNotOptimize(result.counts.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CheckDescriptions)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaze
