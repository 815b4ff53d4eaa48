#include "protocol/RunLimitedSequences.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace kaze {

namespace {

// C(a, k) and C(b, k) for k = 0 .. max_runs. Row k of C(., k) over the sums
// 0 .. max(a, b) comes from row k - 1: an entry is the sum of the `limit`
// entries before it in the row above (the last run is 1 to limit long). Two
// rows are kept at a time.
std::pair<std::vector<Natural>, std::vector<Natural>> CountSplits(std::size_t a, std::size_t b, std::size_t limit,
                                                                  std::size_t max_runs) {
  const std::size_t top = std::max(a, b);
  std::vector<Natural> above(top + 1), row(top + 1);
  above[0] = Natural(1);
  std::vector<Natural> a_splits{above[a]}, b_splits{above[b]};
  for (std::size_t runs = 1; runs <= max_runs; ++runs) {
    // Row runs - 1 is zero outside runs - 1 .. (runs - 1) * limit; `row` still holds row runs - 2.
    for (std::size_t i = runs >= 2 ? runs - 2 : 0; i < std::min(runs, top + 1); ++i) row[i] = Natural();
    const std::size_t last = std::min(runs * limit, top);
    Natural window = above[runs - 1];  // above[i - limit .. i - 1]
    for (std::size_t i = runs; i <= last; ++i) {
      row[i] = window;
      if (i >= limit) {
        window.AddDifference(above[i], above[i - limit]);
      } else {
        window += above[i];
      }
    }
    std::swap(above, row);
    a_splits.push_back(above[a]);
    b_splits.push_back(above[b]);
  }
  return {std::move(a_splits), std::move(b_splits)};
}

// 32 random bits at a time, two from each draw of the source.
class RandomHalves {
 public:
  explicit RandomHalves(RandomSource& random) : random_(random) {}
  std::uint64_t Next() {
    spare_ = !spare_;
    if (spare_) {
      bits_ = random_.Bits();
      return bits_ >> 32;
    }
    return bits_ & 0xffff'ffffu;
  }
  RandomSource& Source() { return random_; }

 private:
  RandomSource& random_;
  std::uint64_t bits_ = 0;
  bool spare_ = false;  // the low half of bits_ is not used yet
};

// One split of `sum` equal answers into `runs` runs of 1 to `limit`, every
// split equally likely.
//
// Runs drawn independently, each of length i with a chance in proportion to
// t^(i - 1), give every split of the sum the same chance, whatever t is: the
// product of the chances is t^(sum - runs) over a constant. So all runs but
// the last are drawn that way and the last is what remains; the split is kept
// with the chance t^(last - 1) (the last run's own share) and drawn again
// otherwise. t (a multiple of 2^-32, so every chance is exact) is chosen to
// make the mean run sum / runs, where the draws hit the sum most often.
class SplitDraw {
 public:
  SplitDraw(std::size_t sum, std::size_t runs, std::size_t limit)
      : runs_(runs), limit_(std::min(limit, sum - runs + 1)) {
    // Long runs are drawn as short ones of the mirrored split: t stays at most 1.
    mirrored_ = 2 * sum > (limit_ + 1) * runs;
    sum_ = mirrored_ ? (limit_ + 1) * runs - sum : sum;
    const double t = ChanceRatio(static_cast<double>(sum_) / static_cast<double>(runs_));
    constexpr double kOne = 4294967296.0;  // 2^32
    ratio_ = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::llround(t * kOne)), sum_ > runs_ ? 1 : 0,
                                       std::uint64_t{1} << 32);
    geometric_ = std::pow(t, static_cast<double>(limit_)) <= 0.5;
  }

  std::vector<std::size_t> Draw(RandomSource& source) const {
    std::vector<std::size_t> split(runs_);
    RandomHalves random(source);
    while (!TryDraw(split, random)) {
    }
    if (mirrored_) {
      for (std::size_t& run : split) run = limit_ + 1 - run;
    }
    return split;
  }

 private:
  // The t whose run lengths have the given mean (1 to (limit + 1) / 2).
  double ChanceRatio(double mean) const {
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step) {
      const double t = (low + high) / 2;
      (MeanRun(t) < mean ? low : high) = t;
    }
    return (low + high) / 2;
  }
  double MeanRun(double t) const {
    double weight = 1, weights = 0, lengths = 0;
    for (std::size_t i = 1; i <= limit_; ++i, weight *= t) {
      weights += weight;
      lengths += weight * static_cast<double>(i);
    }
    return lengths / weights;
  }

  // True with the chance t.
  bool Success(RandomHalves& random) const { return random.Next() < ratio_; }
  bool Successes(std::size_t count, RandomHalves& random) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (!Success(random)) return false;
    }
    return true;
  }

  // A run of length i with a chance in proportion to t^(i - 1): counted up
  // while successes come (drawn again past the limit) when long runs are
  // rare, else a length drawn uniformly and kept with the chance t^(i - 1).
  std::size_t Run(RandomHalves& random) const {
    for (;;) {
      if (geometric_) {
        std::size_t run = 1;
        while (run <= limit_ && Success(random)) ++run;
        if (run <= limit_) return run;
      } else {
        const std::size_t run = 1 + static_cast<std::size_t>(random.Source().Random(static_cast<int>(limit_)));
        if (Successes(run - 1, random)) return run;
      }
    }
  }

  // Every run but the last drawn, the draw given up as soon as no last run
  // of 1 to limit can complete the sum.
  bool TryDraw(std::vector<std::size_t>& split, RandomHalves& random) const {
    std::size_t left = sum_;
    for (std::size_t i = 0; i + 1 < runs_; ++i) {
      split[i] = Run(random);
      const std::size_t after = runs_ - i - 1;  // runs still to come, the last one included
      if (split[i] + after > left) return false;
      left -= split[i];
      if (left > limit_ * after) return false;
    }
    if (!Successes(left - 1, random)) return false;
    split.back() = left;
    return true;
  }

  std::size_t runs_, limit_, sum_;
  bool mirrored_, geometric_;
  std::uint64_t ratio_;  // t * 2^32
};

std::vector<std::size_t> DrawSplit(std::size_t sum, std::size_t runs, std::size_t limit, RandomSource& random) {
  if (runs == 0) return {};
  if (runs == 1) return {sum};
  return SplitDraw(sum, runs, limit).Draw(random);
}

}  // namespace

RunLimitedSequences::RunLimitedSequences(std::size_t yes, std::size_t no, int max_run)
    : yes_(yes), no_(no), limit_(max_run < 1 ? 0 : static_cast<std::size_t>(max_run)) {
  if (yes + no == 0) {
    total_ = Natural(1);  // the empty sequence
    return;
  }
  if (limit_ == 0) return;
  // Runs of yes answers, k, and of no answers, k - 1 to k + 1.
  const std::size_t max_runs = std::min(std::max(yes, no), std::min(yes, no) + 1);
  std::tie(yes_splits_, no_splits_) = CountSplits(yes, no, limit_, max_runs);
  below_.reserve(max_runs + 2);
  below_.emplace_back();
  // No yes answers: one run of no answers.
  Natural running = yes == 0 ? NoSplits(1) : Natural();
  below_.push_back(running);
  for (std::size_t k = 1; k <= max_runs; ++k) {
    running += yes_splits_[k] * (NoSplits(k) + NoSplits(k) + NoSplits(k - 1) + NoSplits(k + 1));
    below_.push_back(running);
  }
  total_ = std::move(running);
}

const Natural& RunLimitedSequences::NoSplits(std::size_t runs) const {
  static const Natural kNone;
  return runs < no_splits_.size() ? no_splits_[runs] : kNone;
}

RunLimitedSequences::Runs RunLimitedSequences::DrawRuns(RandomSource& random) const {
  const Natural drawn = Natural::UniformBelow(total_, random);
  // The first k whose sequences with at most k runs of yes answers reach past the number drawn.
  const auto above = std::upper_bound(below_.begin() + 1, below_.end(), drawn);
  const auto k = static_cast<std::size_t>(above - below_.begin()) - 1;
  if (k == 0) return {0, 1, false};
  Natural rank = drawn - below_[k];
  // k runs of no answers with either answer first, one run fewer (yes first
  // and last) or one more (no first and last).
  const Natural even = yes_splits_[k] * NoSplits(k);
  if (rank < even) return {k, k, true};
  rank -= even;
  if (rank < even) return {k, k, false};
  rank -= even;
  if (rank < yes_splits_[k] * NoSplits(k - 1)) return {k, k - 1, true};
  return {k, k + 1, false};
}

std::vector<bool> RunLimitedSequences::Draw(RandomSource& random) const {
  if (yes_ + no_ == 0) return {};
  const Runs runs = DrawRuns(random);
  const std::vector<std::size_t> yes_runs = DrawSplit(yes_, runs.yes, limit_, random);
  const std::vector<std::size_t> no_runs = DrawSplit(no_, runs.no, limit_, random);
  std::vector<bool> sequence;
  sequence.reserve(yes_ + no_);
  bool yes = runs.yes_first;
  for (std::size_t i = 0; i < yes_runs.size() || i < no_runs.size(); ++i) {
    for (int turn = 0; turn < 2; ++turn, yes = !yes) {
      const std::vector<std::size_t>& runs_of = yes ? yes_runs : no_runs;
      if (i < runs_of.size()) sequence.insert(sequence.end(), runs_of[i], yes);
    }
  }
  return sequence;
}

}  // namespace kaze
