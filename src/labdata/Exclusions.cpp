#include "labdata/Exclusions.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/NumberFormat.h"

namespace kaze::labdata {

namespace {

constexpr std::size_t kLeastForSd = 3;  // with two answers neither can stand out

// As typed: the fewest decimals (up to six) that give the value back.
std::string Number(double value) {
  for (int decimals = 0; decimals < 6; ++decimals) {
    std::string text = FormatFixed(value, 0, decimals);
    if (std::abs(std::strtod(text.c_str(), nullptr) - value) < 1e-9) return text;
  }
  return FormatFixed(value, 0, 6);
}

std::string Rows(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)) + (n == 1 ? " row" : " rows"); }

}  // namespace

ExclusionCounts ApplyExclusions(std::vector<JudgedTrial>& trials, const ExclusionRules& rules) {
  ExclusionCounts counts;
  for (JudgedTrial& trial : trials) {
    if (rules.min_rt_ms && trial.rt_ms < *rules.min_rt_ms) {
      trial.removed = true;
      ++counts.below_min;
    } else if (rules.max_rt_ms && trial.rt_ms > *rules.max_rt_ms) {
      trial.removed = true;
      ++counts.above_max;
    }
  }
  if (!rules.sd) return counts;
  std::map<std::pair<std::size_t, int>, std::vector<JudgedTrial*>> groups;
  for (JudgedTrial& trial : trials)
    if (!trial.removed && trial.correct) groups[{trial.series, trial.group}].push_back(&trial);
  for (auto& [key, members] : groups) {
    const std::size_t n = members.size();
    if (n < kLeastForSd) continue;
    double sum = 0.0;
    for (const JudgedTrial* t : members) sum += t->rt_ms;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const JudgedTrial* t : members) squares += (t->rt_ms - mean) * (t->rt_ms - mean);
    const double sd = std::sqrt(squares / static_cast<double>(n - 1));
    for (JudgedTrial* t : members) {
      if (std::abs(t->rt_ms - mean) > *rules.sd * sd) {
        t->removed = true;
        ++counts.beyond_sd;
      }
    }
  }
  return counts;
}

std::vector<std::string> DescribeExclusions(const ExclusionRules& rules, const ExclusionCounts& counts) {
  std::vector<std::string> lines;
  if (rules.min_rt_ms)
    lines.push_back("--min-rt " + Number(*rules.min_rt_ms) + ": answers faster than " + Number(*rules.min_rt_ms) +
                    " ms removed: " + Rows(counts.below_min));
  if (rules.max_rt_ms)
    lines.push_back("--max-rt " + Number(*rules.max_rt_ms) + ": answers slower than " + Number(*rules.max_rt_ms) +
                    " ms removed: " + Rows(counts.above_max));
  if (rules.sd)
    lines.push_back("--sd " + Number(*rules.sd) + ": correct answers beyond mean +/- " + Number(*rules.sd) +
                    " SD of their subject and angle (3 or more answers), after the cut-offs, removed: " +
                    Rows(counts.beyond_sd));
  if (lines.empty()) lines.emplace_back("none");
  return lines;
}

std::string ExclusionField(const ExclusionRules& rules, const ExclusionCounts& counts) {
  std::string field;
  const auto add = [&field](const std::string& part) { field += (field.empty() ? "" : "; ") + part; };
  if (rules.min_rt_ms) add("min-rt " + Number(*rules.min_rt_ms) + " ms: " + Rows(counts.below_min));
  if (rules.max_rt_ms) add("max-rt " + Number(*rules.max_rt_ms) + " ms: " + Rows(counts.above_max));
  if (rules.sd) add("sd " + Number(*rules.sd) + ": " + Rows(counts.beyond_sd));
  return field.empty() ? std::string("none") : field;
}

}  // namespace kaze::labdata
