/*
 * Turns per-subject figures by angle into group statistics, with an empty optional wherever the
 * data cannot support a value. GroupFiguresOf fits each subject first (line, line without 0
 * degrees, parabola, split halves), gathers the coefficients in lists and summarises each list
 * through EstimateOf or Correlation. AngleTableOf takes the other path: it reduces cells to one
 * measure, keeps subjects with complete rows and hands the matrix to IntervalsOf. Nothing is kept
 * between calls, and Student's t comes from Boost.
 */
#include "labdata/GroupFigures.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kaze::labdata {

namespace {

// The list must not be empty, or this is 0 / 0; callers test sizes first. The 0.0 start makes
// accumulate add in double.
double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Averages every second time from index `first`: for {500, 620, 540}, 0 gives 520 and 1 gives 620.
// The list must be longer than `first`, or n stays 0 and the result is not a number.
double MeanOf(const std::vector<double>& times, std::size_t first) {
  double sum = 0.0;
  int n = 0;
  for (std::size_t i = first; i < times.size(); i += 2, ++n) sum += times[i];
  return sum / n;
}

}  // namespace

std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y, std::size_t least) {
  // The floor of 2 holds even when a caller passes a smaller `least`.
  if (x.size() != y.size() || x.size() < least || x.size() < 2) return std::nullopt;
  const double mx = Mean(x), my = Mean(y);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  // A constant list has no spread and would make the divisor below zero.
  if (sxx <= 0.0 || syy <= 0.0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

std::optional<double> SpearmanBrown(double r) {
  // At r = -1 the divisor is zero. Values just above it pass and can give results below -1: r =
  // -0.5 gives -2, while r = 0.6 gives 0.75.
  if (r <= -1.0) return std::nullopt;
  return 2.0 * r / (1.0 + r);
}

SplitHalf SplitHalfOf(const SeriesFigures& series) {
  std::vector<double> x, odd, even;
  for (const AngleFigures& a : series.angles) {
    // Skipping the whole angle keeps x, odd and even aligned by index and guarantees MeanOf at
    // least one time for either half.
    if (a.correct_rt_ms.size() < 2) continue;
    x.push_back(a.angle_deg);
    odd.push_back(MeanOf(a.correct_rt_ms, 0));
    even.push_back(MeanOf(a.correct_rt_ms, 1));
  }
  SplitHalf half;
  half.angles = static_cast<int>(x.size());
  half.odd = FitLine(x, odd);
  half.even = FitLine(x, even);
  // Correlation's default minimum of three applies, so two angles can give both lines but no r.
  half.r = Correlation(odd, even);
  if (half.r) half.spearman_brown = SpearmanBrown(*half.r);
  return half;
}

// p must lie strictly between 0 and 1 and the degrees of freedom above 0; Boost's default error
// handling throws otherwise.
double StudentT(double p, double degrees_of_freedom) {
  return boost::math::quantile(boost::math::students_t_distribution<double>(degrees_of_freedom), p);
}

std::optional<GroupEstimate> EstimateOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  GroupEstimate estimate;
  estimate.subjects = static_cast<int>(values.size());
  estimate.mean = Mean(values);
  const std::size_t n = values.size();
  // A single value has a mean but no n - 1 to divide by, so sd and the interval stay empty.
  if (n < 2) return estimate;
  double squares = 0.0;
  for (const double v : values) squares += (v - estimate.mean) * (v - estimate.mean);
  estimate.sd = std::sqrt(squares / static_cast<double>(n - 1));
  // 0.975 leaves 2.5 % in each tail. For {10, 14}: mean 12, SD 2.83, t(0.975, 1) = 12.71, half
  // width about 25.4.
  const double half_width =
      StudentT(0.975, static_cast<double>(n - 1)) * *estimate.sd / std::sqrt(static_cast<double>(n));
  estimate.ci_low = estimate.mean - half_width;
  estimate.ci_high = estimate.mean + half_width;
  return estimate;
}

double StudentTwoSidedP(double t, double degrees_of_freedom) {
  const boost::math::students_t_distribution<double> distribution(degrees_of_freedom);
  // The complement computes the upper tail directly, which keeps digits that 1 - cdf would lose
  // for a large t; doubling it covers both signs.
  return 2.0 * boost::math::cdf(boost::math::complement(distribution, std::abs(t)));
}

std::optional<LineFit> FitWithoutZero(const SeriesFigures& series) {
  std::vector<double> x, y;
  for (const AngleFigures& a : series.angles) {
    const auto mean = a.MeanMs();
    if (a.angle_deg > 0 && mean) {
      x.push_back(a.angle_deg);
      y.push_back(*mean);
    }
  }
  return FitLine(x, y);
}

std::optional<double> QuadraticTerm(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  if (n < 3 || y.size() != n) return std::nullopt;
  // On x less its mean, where the normal equations are well conditioned; c
  // is the same for any shift of x.
  const double mx = Mean(x);
  double s[5] = {}, t[3] = {};  // sums of u^k and of y u^k
  for (std::size_t i = 0; i < n; ++i) {
    const double u = x[i] - mx;
    double power = 1.0;
    // power is u^k on entry to each pass, starting at u^0 = 1, so s[0] ends as n. The parabola
    // needs sums up to u^4, but products with y only up to u^2.
    for (int k = 0; k < 5; ++k, power *= u) {
      s[k] += power;
      if (k < 3) t[k] += y[i] * power;
    }
  }
  // Cramer's rule for [s0 s1 s2; s1 s2 s3; s2 s3 s4] (a, b, c) = (t0, t1, t2).
  const auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double whole = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
  // The bound is relative because both sides grow with the sixth power of the x scale, so the
  // units of x do not matter.
  if (std::abs(whole) <= 1e-12 * std::abs(s[0] * s[2] * s[4])) return std::nullopt;  // fewer than three distinct x
  // The third column is replaced by t to solve for c. For x = 0, 1, 2 and y = 0, 1, 4: s = 3, 0,
  // 2, 0, 2 and t = 5, 4, 4, so c = 4 / 4 = 1.
  return det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / whole;
}

std::optional<double> QuadraticTermOf(const SeriesFigures& series) {
  std::vector<double> x, y;
  for (const AngleFigures& a : series.angles) {
    if (const auto mean = a.MeanMs()) {
      x.push_back(a.angle_deg);
      y.push_back(*mean);
    }
  }
  return QuadraticTerm(x, y);
}

std::optional<ConditionIntervals> IntervalsOf(const std::vector<std::vector<double>>& values) {
  const std::size_t subjects = values.size();
  if (subjects < 2) return std::nullopt;
  // The first row sets the number of conditions; every other row must have the same length, since
  // values[s][j] is read unchecked.
  const std::size_t conditions = values.front().size();
  if (conditions < 2) return std::nullopt;
  std::vector<double> subject_means;
  subject_means.reserve(subjects);
  for (const std::vector<double>& row : values) subject_means.push_back(Mean(row));
  const double grand = Mean(subject_means);
  const double morey = std::sqrt(static_cast<double>(conditions) / static_cast<double>(conditions - 1));
  ConditionIntervals intervals;
  for (std::size_t j = 0; j < conditions; ++j) {
    std::vector<double> raw, normalised;
    for (std::size_t s = 0; s < subjects; ++s) {
      raw.push_back(values[s][j]);
      // Removes differences in overall level: rows (500, 600) and (700, 800) both become (600,
      // 700), so the within interval shrinks to zero width while the between one stays wide.
      normalised.push_back(values[s][j] - subject_means[s] + grand);
    }
    // Dereferencing is sound here and for the interval ends below, because two or more subjects
    // always give EstimateOf an interval.
    const GroupEstimate between = *EstimateOf(raw);
    const GroupEstimate within = *EstimateOf(normalised);
    const double within_half = (*within.ci_high - within.mean) * morey;
    intervals.mean.push_back(between.mean);
    intervals.within_low.push_back(within.mean - within_half);
    intervals.within_high.push_back(within.mean + within_half);
    intervals.between_low.push_back(*between.ci_low);
    intervals.between_high.push_back(*between.ci_high);
  }
  return intervals;
}

std::optional<double> MeasureOf(const AngleFigures& cell, AngleMeasure measure) {
  switch (measure) {
    case AngleMeasure::kMeanTime: return cell.MeanMs();
    case AngleMeasure::kAccuracy: return cell.Accuracy();
    case AngleMeasure::kInverseEfficiency: {
      const auto mean = cell.MeanMs();
      const auto accuracy = cell.Accuracy();
      // Zero accuracy would divide by zero. Otherwise 600 ms at 0.8 correct gives 750.
      if (!mean || !accuracy || *accuracy <= 0.0) return std::nullopt;
      return *mean / *accuracy;
    }
  }
  return std::nullopt;
}

// The span only views the series' own vector, so the series must outlive it.
std::span<const AngleFigures> CellsOf(const SeriesFigures& series, AngleSlides slides) {
  return slides == AngleSlides::kMirror ? std::span<const AngleFigures>(series.mirror_angles)
                                        : std::span<const AngleFigures>(series.angles);
}

// The first pass collects the places where at least one subject has a value, the second builds a
// row per subject. Places are indexes, so all subjects must hold the same angles in the same cell
// order.
AngleTable AngleTableOf(const std::vector<SeriesFigures>& subjects, AngleMeasure measure, AngleSlides slides) {
  AngleTable table;
  table.measure = measure;
  std::vector<std::size_t> places;  // of the angles with a value, in the series' cells
  for (const SeriesFigures& s : subjects) {
    const auto cells = CellsOf(s, slides);
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (MeasureOf(cells[i], measure) && std::ranges::find(places, i) == places.end()) places.push_back(i);
  }
  // Places were found in subject order; sorting restores cell order for the angles and for each
  // row.
  std::ranges::sort(places);
  if (subjects.empty()) return table;
  for (const std::size_t i : places) table.angles.push_back(CellsOf(subjects.front(), slides)[i].angle_deg);
  std::vector<std::vector<double>> values;
  for (const SeriesFigures& s : subjects) {
    const auto cells = CellsOf(s, slides);
    std::vector<double> row;
    for (const std::size_t i : places)
      if (const auto value = MeasureOf(cells[i], measure)) row.push_back(*value);
    // A subject without a single trial on these slides is listed neither as included nor as left
    // out.
    const bool any = std::ranges::any_of(cells, [measure](const AngleFigures& a) { return a.trials > 0; });
    // A missing value makes the row shorter, so equal sizes mean a complete row. Subjects and
    // values grow together and stay aligned.
    if (row.size() == places.size()) {
      table.subjects.push_back(s.subject);
      values.push_back(std::move(row));
    } else if (any) {
      table.left_out.push_back(s.subject);
    }
  }
  table.intervals = IntervalsOf(values);
  return table;
}

// Each estimate has its own sample: a subject lacking one fit still counts in the others, so the
// subject numbers may differ between figures.
GroupFigures GroupFiguresOf(const Analysis& analysis) {
  std::vector<double> intercepts, slopes, odd_slopes, even_slopes, slopes_without_zero, quadratics;
  for (const SeriesFigures& s : analysis.subjects) {
    if (const auto fit = s.Fit()) {
      intercepts.push_back(fit->intercept_ms);
      slopes.push_back(fit->slope_ms_per_deg);
    }
    if (const auto fit = FitWithoutZero(s)) slopes_without_zero.push_back(fit->slope_ms_per_deg);
    if (const auto c = QuadraticTermOf(s)) quadratics.push_back(*c);
    const SplitHalf half = SplitHalfOf(s);
    // Both slopes go in together or not at all, so equal indexes mean the same subject when the
    // lists are correlated.
    if (half.odd && half.even) {
      odd_slopes.push_back(half.odd->slope_ms_per_deg);
      even_slopes.push_back(half.even->slope_ms_per_deg);
    }
  }
  GroupFigures group;
  group.intercept_ms = EstimateOf(intercepts);
  group.slope_ms_per_deg = EstimateOf(slopes);
  // The SD is missing with one subject and zero when all slopes are equal; neither allows the
  // division.
  if (group.slope_ms_per_deg && group.slope_ms_per_deg->sd && *group.slope_ms_per_deg->sd > 0.0)
    group.slope_d_z = group.slope_ms_per_deg->mean / *group.slope_ms_per_deg->sd;
  group.slope_without_zero = EstimateOf(slopes_without_zero);
  group.quadratic = EstimateOf(quadratics);
  // An SD exists only from two subjects on, so n - 1 is at least 1. Mean 0.02, SD 0.05 and n = 25
  // give t = 0.02 / 0.01 = 2 on 24 degrees of freedom.
  if (group.quadratic && group.quadratic->sd && *group.quadratic->sd > 0.0) {
    const double n = group.quadratic->subjects;
    group.quadratic_t = group.quadratic->mean / (*group.quadratic->sd / std::sqrt(n));
    group.quadratic_p = StudentTwoSidedP(*group.quadratic_t, n - 1.0);
  }
  // Set even when fewer than three subjects leave slope_r empty.
  group.reliability_subjects = static_cast<int>(odd_slopes.size());
  group.slope_r = Correlation(odd_slopes, even_slopes);
  if (group.slope_r) group.slope_spearman_brown = SpearmanBrown(*group.slope_r);
  return group;
}

}  // namespace kaze::labdata
