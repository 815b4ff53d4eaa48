#pragma once
// The group's part of the analysis's table and CSV file: the lines across
// subjects (slope with and without 0 degrees, d_z, the quadratic term) and,
// per angle, the mean of the subjects' means with their intervals, of the
// time, the accuracy and the inverse efficiency, mirror slides beside.
#include <string>
#include <vector>

#include "labdata/GroupFigures.h"
#include "labdata/RotationAnalysis.h"

namespace kaze::labdata {

// The tables by angle the analysis has: same-object time, accuracy and
// inverse efficiency, then the mirror slides' (when some have an angle).
struct AngleTableSet {
  AngleSlides slides = AngleSlides::kSameObject;
  AngleTable table;
};
std::vector<AngleTableSet> AngleTablesOf(const Analysis& analysis);

// The section "Group" of the printed table.
std::string FormatGroupSection(const Analysis& analysis);

// The columns of the figures' CSV file (--out), in order.
constexpr std::string_view kFiguresCsvColumns[] = {"series",
                                                   "subject",
                                                   "angle_deg",
                                                   "trials",
                                                   "correct",
                                                   "accuracy",
                                                   "mean_rt_ms",
                                                   "median_rt_ms",
                                                   "se_rt_ms",
                                                   "intercept_ms",
                                                   "slope_ms_per_deg",
                                                   "r_squared",
                                                   "split_half_r",
                                                   "spearman_brown",
                                                   "subjects",
                                                   "intercept_ci95_low",
                                                   "intercept_ci95_high",
                                                   "slope_ci95_low",
                                                   "slope_ci95_high",
                                                   "slope_without_0_ms_per_deg",
                                                   "slope_without_0_ci95_low",
                                                   "slope_without_0_ci95_high",
                                                   "quadratic_ms_per_deg2",
                                                   "quadratic_ci95_low",
                                                   "quadratic_ci95_high",
                                                   "quadratic_p",
                                                   "d_z",
                                                   "inverse_efficiency_ms",
                                                   "within_ci95_low",
                                                   "within_ci95_high",
                                                   "between_ci95_low",
                                                   "between_ci95_high",
                                                   "exclusions"};

// One row of that file, its fields set by column name.
class FiguresCsvRow {
 public:
  FiguresCsvRow();
  FiguresCsvRow& Set(std::string_view column, std::string value);
  std::string Line() const;  // CR LF ended

 private:
  std::vector<std::string> fields_;
};

// The header row.
std::string FiguresCsvHeader();
// The group's rows by angle, with the exclusion field given.
std::string GroupAngleCsvRows(const Analysis& analysis, const std::string& exclusions);

}  // namespace kaze::labdata
