#pragma once
// The sequences of y answers `yes` and n answers `no` in which no more than
// `max_run` equal answers stand in a row, counted exactly and drawn uniformly.
//
// Such a sequence is an alternation of runs: k_y runs of yes answers (each 1
// to max_run long, together y) and k_n runs of no answers, with k_y and k_n
// at most one apart. So the count is a sum over the number of runs k of
// products of two counts of one answer each, C(y, k) * C(n, k'), C(s, k)
// being the ways to split s equal answers into k runs of 1 to max_run. Those
// are one list per answer, built once (time growing with the square of the
// base, memory with the base times the size of a count). A draw picks the
// number of runs and which answer begins, weighted by their exact share of
// the count, then each answer's runs, every split equally likely.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/RandomSource.h"
#include "protocol/Natural.h"

namespace kaze {

class RunLimitedSequences {
 public:
  RunLimitedSequences(std::size_t yes, std::size_t no, int max_run);

  // The number of sequences (it can have thousands of digits).
  const Natural& Count() const { return total_; }

  // One of the sequences, true for yes, every one equally likely. Only when Count() is not zero.
  std::vector<bool> Draw(RandomSource& random) const;

 private:
  struct Runs {
    std::size_t yes = 0, no = 0;  // how many runs of each answer
    bool yes_first = false;
  };
  Runs DrawRuns(RandomSource& random) const;
  // C(n, k), zero beyond the list.
  const Natural& NoSplits(std::size_t runs) const;

  std::size_t yes_, no_, limit_;
  std::vector<Natural> yes_splits_, no_splits_;  // C(y, k) and C(n, k) for k from 0
  std::vector<Natural> below_;                   // below_[k]: the sequences with fewer than k runs of yes answers
  Natural total_;
};

}  // namespace kaze
