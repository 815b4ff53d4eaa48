// Shuffled orders under a run limit on a base of 10,000 measured slides (half
// of them y): the first order of a session (the exact count built, then one
// draw), and the online export's 1,000 orders (the count built once, one draw
// per seed). peak_rss_MB is the process's peak resident memory so far: run
// one benchmark alone (--benchmark_filter) to read it for that one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/RandomSource.h"
#include "protocol/SessionPlan.h"

namespace kaze {
namespace {

std::string CorrectKeys(std::size_t slides) {
  std::string keys;
  for (std::size_t i = 0; i < slides; ++i) keys += i % 2 == 0 ? 'y' : 'n';
  return keys;
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_RunLimitFirstOrder(benchmark::State& state) {
  const std::string keys = CorrectKeys(static_cast<std::size_t>(state.range(0)));
  const int max_run = static_cast<int>(state.range(1));
  RandomSource random(1);
  for (auto _ : state) {
    const RunLimitedOrders orders(keys, 0, true, max_run);
    const std::vector<std::size_t> order = orders.Draw(random);
    benchmark::DoNotOptimize(order.data());
  }
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_RunLimitFirstOrder)->Args({10000, 3})->Args({10000, 1})->Args({10000, 20})->Unit(benchmark::kMillisecond);

void BM_RunLimitExportOrders(benchmark::State& state) {
  const std::string keys = CorrectKeys(static_cast<std::size_t>(state.range(0)));
  const int max_run = static_cast<int>(state.range(1));
  constexpr int kSeeds = 1000;
  RandomSource random(0);
  for (auto _ : state) {
    const RunLimitedOrders orders(keys, 0, true, max_run);
    for (int seed = 0; seed < kSeeds; ++seed) {
      random.Seed(static_cast<std::uint64_t>(seed));
      const std::vector<std::size_t> order = orders.Draw(random);
      benchmark::DoNotOptimize(order.data());
    }
  }
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_RunLimitExportOrders)->Args({10000, 3})->Args({10000, 20})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaze
