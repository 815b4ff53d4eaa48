#pragma once
// The figures a paper reports beside each subject's line: how reliable the
// slope is (split-half, Spearman-Brown corrected); the group's mean slope and
// intercept with a 95 % confidence interval (Student's t), the slope without
// 0 degrees, its effect size and the departure from a line; and per angle the
// mean of the subjects' means with within- and between-subject intervals.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "labdata/RotationAnalysis.h"

namespace kaze::labdata {

// The correct answers of each angle numbered in log order: the odd ones
// (1st, 3rd, ...) make one half, the even ones the other. Only angles where
// both halves have a time count.
struct SplitHalf {
  int angles = 0;                        // angles with a time in both halves
  std::optional<LineFit> odd, even;      // each half's line (two angles or more)
  std::optional<double> r;               // the halves' mean times across those angles (three or more)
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

// The two-sided p of Student's t statistic with those degrees of freedom.
double StudentTwoSidedP(double t, double degrees_of_freedom);

// The line through a series' mean times at the angles above 0 degrees only
// (the identical views at 0 degrees may be judged by another process).
std::optional<LineFit> FitWithoutZero(const SeriesFigures& series);

// The least-squares parabola y = a + b x + c x^2 through the points (three
// distinct x or more): its c.
std::optional<double> QuadraticTerm(const std::vector<double>& x, const std::vector<double>& y);
// Through a series' mean times.
std::optional<double> QuadraticTermOf(const SeriesFigures& series);

// Per condition, over subjects with a value in every condition: the mean of
// the subjects' values, the between-subject 95 % interval (the t interval of
// the values) and the within-subject one (Cousineau-Morey: each subject's
// values less the subject's mean plus the grand mean, their t interval times
// sqrt(J / (J - 1)) for J conditions). Two subjects and two conditions or more.
struct ConditionIntervals {
  std::vector<double> mean, within_low, within_high, between_low, between_high;
};
// values[subject][condition].
std::optional<ConditionIntervals> IntervalsOf(const std::vector<std::vector<double>>& values);

// What a group figure by angle shows.
enum class AngleMeasure {
  kMeanTime,           // the mean time of the correct answers
  kAccuracy,           // the proportion correct
  kInverseEfficiency,  // the mean time of the correct answers / the proportion correct
};
// The measure of one subject's cell; none where it has none.
std::optional<double> MeasureOf(const AngleFigures& cell, AngleMeasure measure);

// A measure by angle across subjects: the angles where some subject has a
// value, the subjects with a value at every one of them (the others left out,
// named), and the intervals.
struct AngleTable {
  AngleMeasure measure = AngleMeasure::kMeanTime;
  std::vector<int> angles;
  std::vector<std::string> subjects, left_out;
  std::optional<ConditionIntervals> intervals;
};
enum class AngleSlides { kSameObject, kMirror };
// A series' cells by angle of those slides.
std::span<const AngleFigures> CellsOf(const SeriesFigures& series, AngleSlides slides);
AngleTable AngleTableOf(const std::vector<SeriesFigures>& subjects, AngleMeasure measure, AngleSlides slides);

struct GroupFigures {
  std::optional<GroupEstimate> intercept_ms;  // over the subjects that have a line
  std::optional<GroupEstimate> slope_ms_per_deg;
  std::optional<double> slope_d_z;                  // the mean slope / the SD of the slopes
  std::optional<GroupEstimate> slope_without_zero;  // over the subjects with such a line
  // Each subject's quadratic term through its mean times (three angles or
  // more): its mean and interval, and the t test of a mean of 0.
  std::optional<GroupEstimate> quadratic;
  std::optional<double> quadratic_t, quadratic_p;
  // The odd-half slopes against the even-half slopes across subjects (three
  // or more), Spearman-Brown corrected: the reliability of the slope as a
  // measure of a person.
  int reliability_subjects = 0;
  std::optional<double> slope_r, slope_spearman_brown;
};
GroupFigures GroupFiguresOf(const Analysis& analysis);

}  // namespace kaze::labdata
