// Shuffled orders under a run limit: for any answers, limit, practice count
// and seed, the order is a permutation of the slides with the practice ones
// first in file order, and it meets the limit whenever some order can.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/RandomSource.h"
#include "protocol/SessionPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 10, kMaxSlides = 400;
  if (size < kHeader) return 0;
  const int max_run = data[0] % 20 + 1;
  std::uint64_t seed = 0;
  for (std::size_t i = 2; i < kHeader; ++i) seed = seed << 8 | data[i];
  std::string correct;
  for (std::size_t i = kHeader; i < size && correct.size() < kMaxSlides; ++i) correct += data[i] % 2 ? 'y' : 'n';
  const std::size_t practice = correct.empty() ? 0 : std::min<std::size_t>(data[1] % 4, correct.size() - 1);

  kaze::RandomSource random(seed);
  const std::vector<std::size_t> order = kaze::RunLimitedOrder(correct, practice, true, max_run, random);
  std::vector<std::size_t> sorted = order, all(correct.size());
  std::sort(sorted.begin(), sorted.end());
  std::iota(all.begin(), all.end(), std::size_t{0});
  if (sorted != all) std::abort();
  for (std::size_t i = 0; i < practice; ++i)
    if (order[i] != i) std::abort();

  const auto yes =
      static_cast<std::size_t>(std::count(correct.begin() + static_cast<std::ptrdiff_t>(practice), correct.end(), 'y'));
  const std::size_t no = correct.size() - practice - yes;
  const auto limit = static_cast<std::size_t>(max_run);
  if (std::max(yes, no) > limit * (std::min(yes, no) + 1)) return 0;  // no order meets it
  std::size_t run = 0;
  for (std::size_t i = practice; i < order.size(); ++i) {
    run = i > practice && correct[order[i]] == correct[order[i - 1]] ? run + 1 : 1;
    if (run > limit) std::abort();
  }
  return 0;
}
