#pragma once
// Exclusion rules fixed before the data are seen: answer times below a floor
// or above a ceiling (anticipations, lapses), then correct answers further
// than K standard deviations from the mean of their subject and angle. A
// report prints the rules in force and the rows each removed, so it states
// its rule.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kaze::labdata {

struct ExclusionRules {
  std::optional<double> min_rt_ms;  // answers faster than this are removed
  std::optional<double> max_rt_ms;  // answers slower than this are removed
  std::optional<double> sd;         // K: correct answers beyond mean +/- K x SD are removed
  bool Any() const { return min_rt_ms || max_rt_ms || sd; }
};

struct ExclusionCounts {
  std::size_t below_min = 0;
  std::size_t above_max = 0;
  std::size_t beyond_sd = 0;
};

// The group of the different-object (mirror) slides beside the angle classes.
constexpr int kDifferentObjectGroup = -1;

// A judged answer (y or n) as the rules see it.
struct JudgedTrial {
  std::size_t series = 0;  // the subject
  int group = 0;           // the place of the angle, or kDifferentObjectGroup
  int mirror_angle = -1;   // a mirror trial's place of its angle in the tables; -1 for the others
  bool correct = false;
  double rt_ms = 0.0;
  bool removed = false;
};

// The fixed cut-offs first, on every answer; then the SD rule on what is
// left, per subject and group, on correct answers only: the mean and sample
// SD of a group of at least three correct answers, every one further than
// K x SD from that mean removed (one pass). Marks the removed trials.
ExclusionCounts ApplyExclusions(std::vector<JudgedTrial>& trials, const ExclusionRules& rules);

// The rules in force with the rows each removed, one line each ("none" alone
// when there is no rule); the same as one field for a CSV file.
std::vector<std::string> DescribeExclusions(const ExclusionRules& rules, const ExclusionCounts& counts);
std::string ExclusionField(const ExclusionRules& rules, const ExclusionCounts& counts);

}  // namespace kaze::labdata
