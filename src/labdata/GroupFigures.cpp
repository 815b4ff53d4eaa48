/*
 * Estimates how dependable a rotation slope is and what it comes to across a group. GroupFiguresOf
 * walks the subjects once: a subject's fitted line feeds the lists that EstimateOf turns into
 * mean, SD and interval, while SplitHalfOf fits two more lines from alternate answers, whose
 * slopes are then correlated across subjects. A figure the data cannot support is left empty
 * rather than set to 0, so callers must test for it.
 */
#include "labdata/GroupFigures.h"

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <numeric>

namespace kaze::labdata {

namespace {

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Steps by two: first = 0 takes the 1st, 3rd, ... times, first = 1 the 2nd, 4th, .... The list
// must be longer than first, or n stays 0 and the result is NaN.
double MeanOf(const std::vector<double>& times, std::size_t first) {
  double sum = 0.0;
  int n = 0;
  for (std::size_t i = first; i < times.size(); i += 2, ++n) sum += times[i];
  return sum / n;
}

}  // namespace

std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y, std::size_t least) {
  if (x.size() != y.size() || x.size() < least || x.size() < 2) return std::nullopt;
  const double mx = Mean(x), my = Mean(y);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  // Without spread the quotient would be 0 / 0.
  if (sxx <= 0.0 || syy <= 0.0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

std::optional<double> SpearmanBrown(double r) {
  if (r <= -1.0) return std::nullopt;
  // r = 0.6 gives 1.2 / 1.6 = 0.75.
  return 2.0 * r / (1.0 + r);
}

SplitHalf SplitHalfOf(const SeriesFigures& series) {
  std::vector<double> x, odd, even;
  for (const AngleFigures& a : series.angles) {
    if (a.correct_rt_ms.size() < 2) continue;
    x.push_back(a.angle_deg);
    odd.push_back(MeanOf(a.correct_rt_ms, 0));
    even.push_back(MeanOf(a.correct_rt_ms, 1));
  }
  SplitHalf half;
  half.angles = static_cast<int>(x.size());
  half.odd = FitLine(x, odd);
  half.even = FitLine(x, even);
  half.r = Correlation(odd, even);
  if (half.r) half.spearman_brown = SpearmanBrown(*half.r);
  return half;
}

double StudentT(double p, double degrees_of_freedom) {
  return boost::math::quantile(boost::math::students_t_distribution<double>(degrees_of_freedom), p);
}

std::optional<GroupEstimate> EstimateOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  GroupEstimate estimate;
  estimate.subjects = static_cast<int>(values.size());
  estimate.mean = Mean(values);
  const std::size_t n = values.size();
  // One subject has a mean but no spread, and n - 1 would be 0 below.
  if (n < 2) return estimate;
  double squares = 0.0;
  for (const double v : values) squares += (v - estimate.mean) * (v - estimate.mean);
  estimate.sd = std::sqrt(squares / static_cast<double>(n - 1));
  // 0.975 leaves 2.5 % in each tail. Values 10 and 20 give SD 7.07 and t(0.975, 1) = 12.71, so 15
  // +/- 63.5.
  const double half_width = StudentT(0.975, static_cast<double>(n - 1)) * *estimate.sd / std::sqrt(static_cast<double>(n));
  estimate.ci_low = estimate.mean - half_width;
  estimate.ci_high = estimate.mean + half_width;
  return estimate;
}

GroupFigures GroupFiguresOf(const Analysis& analysis) {
  std::vector<double> intercepts, slopes, odd_slopes, even_slopes;
  for (const SeriesFigures& s : analysis.subjects) {
    if (const auto fit = s.Fit()) {
      intercepts.push_back(fit->intercept_ms);
      slopes.push_back(fit->slope_ms_per_deg);
    }
    const SplitHalf half = SplitHalfOf(s);
    // Pushed as a pair, so one index is the same subject in both lists.
    if (half.odd && half.even) {
      odd_slopes.push_back(half.odd->slope_ms_per_deg);
      even_slopes.push_back(half.even->slope_ms_per_deg);
    }
  }
  GroupFigures group;
  group.intercept_ms = EstimateOf(intercepts);
  group.slope_ms_per_deg = EstimateOf(slopes);
  group.reliability_subjects = static_cast<int>(odd_slopes.size());
  group.slope_r = Correlation(odd_slopes, even_slopes);
  if (group.slope_r) group.slope_spearman_brown = SpearmanBrown(*group.slope_r);
  return group;
}

}  // namespace kaze::labdata
