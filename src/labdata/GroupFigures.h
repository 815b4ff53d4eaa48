#pragma once
// The figures a paper reports beside each subject's line: how reliable the
// slope is (split-half, Spearman-Brown corrected), and the group's mean slope
// and intercept with a 95 % confidence interval (Student's t).
#include <optional>
#include <vector>

#include "labdata/RotationAnalysis.h"

namespace kaze::labdata {

// The correct answers of each angle numbered in log order: the odd ones
// (1st, 3rd, ...) make one half, the even ones the other. Only angles where
// both halves have a time count.
struct SplitHalf {
  int angles = 0;                     // angles with a time in both halves
  std::optional<LineFit> odd, even;   // each half's line (two angles or more)
  std::optional<double> r;            // the halves' mean times across those angles (three or more)
  std::optional<double> spearman_brown;  // 2r / (1 + r): the reliability of the whole
};
SplitHalf SplitHalfOf(const SeriesFigures& series);

// Pearson's r; none with fewer than `least` pairs or without spread in x or y.
std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y, std::size_t least = 3);
// 2r / (1 + r); none for r = -1.
std::optional<double> SpearmanBrown(double r);

// The mean of the subjects' values, with the 95 % interval mean +/- t(0.975,
// n - 1) x SD / sqrt(n) (two subjects or more).
struct GroupEstimate {
  int subjects = 0;
  double mean = 0.0;
  std::optional<double> sd;
  std::optional<double> ci_low, ci_high;
};
std::optional<GroupEstimate> EstimateOf(const std::vector<double>& values);

// The quantile t(p, degrees_of_freedom) of Student's t distribution.
double StudentT(double p, double degrees_of_freedom);

struct GroupFigures {
  std::optional<GroupEstimate> intercept_ms;  // over the subjects that have a line
  std::optional<GroupEstimate> slope_ms_per_deg;
  // The odd-half slopes against the even-half slopes across subjects (three
  // or more), Spearman-Brown corrected: the reliability of the slope as a
  // measure of a person.
  int reliability_subjects = 0;
  std::optional<double> slope_r, slope_spearman_brown;
};
GroupFigures GroupFiguresOf(const Analysis& analysis);

}  // namespace kaze::labdata
