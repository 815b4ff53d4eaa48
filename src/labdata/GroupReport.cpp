/*
 * Turns an analysis's figures across subjects into the printed group section and into rows of the
 * figures' CSV file. Both outputs start from AngleTablesOf, which builds one table per slide kind
 * and measure; the printed section puts a remark where a table has no intervals, while the CSV
 * rows leave that table out. A CSV row is filled by column name and joined in the order of
 * kFiguresCsvColumns, the list the header line is made from too, so header and rows stay in step.
 * Nothing is kept between calls, so each output computes its tables anew.
 */
#include "labdata/GroupReport.h"

#include <algorithm>
#include <iterator>

#include "platform/Csv.h"
#include "platform/NumberFormat.h"

namespace kaze::labdata {

namespace {

constexpr std::size_t kColumns = std::size(kFiguresCsvColumns);

// Index of the column by linear search: "series" gives 0, "angle_deg" gives 2. The name has to be
// in the list, since Set uses the result directly as an index into the row's fields.
std::size_t ColumnOf(std::string_view name) {
  return static_cast<std::size_t>(std::ranges::find(kFiguresCsvColumns, name) - std::begin(kFiguresCsvColumns));
}

std::string Fixed(double value, int decimals) { return FormatFixed(value, 0, decimals); }
std::string Optional(const std::optional<double>& value, int decimals, std::string_view none) {
  return value ? Fixed(*value, decimals) : std::string(none);
}

// Right-aligns by putting spaces in front; text already as wide as the column is kept whole, not
// cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

// A proportion needs the finer step: 0.912 and 0.934 would both print as 0.9 with one decimal.
int Decimals(AngleMeasure measure) { return measure == AngleMeasure::kAccuracy ? 3 : 1; }

std::string_view MeasureTitle(AngleMeasure measure) {
  switch (measure) {
    case AngleMeasure::kMeanTime: return "mean time of correct answers (ms)";
    case AngleMeasure::kAccuracy: return "accuracy (proportion correct)";
    case AngleMeasure::kInverseEfficiency: return "inverse efficiency (mean correct time / proportion correct, ms)";
  }
  return {};
}

// Second half of a series name: "rt" becomes "group_rt", or "group_mirror_rt" for mirror slides.
std::string_view MeasureSeries(AngleMeasure measure) {
  switch (measure) {
    case AngleMeasure::kMeanTime: return "rt";
    case AngleMeasure::kAccuracy: return "accuracy";
    case AngleMeasure::kInverseEfficiency: return "inverse_efficiency";
  }
  return {};
}

// Each name returned here has to stand in kFiguresCsvColumns as well, because FiguresCsvRow::Set
// looks it up there.
std::string_view MeasureColumn(AngleMeasure measure) {
  switch (measure) {
    case AngleMeasure::kMeanTime: return "mean_rt_ms";
    case AngleMeasure::kAccuracy: return "accuracy";
    case AngleMeasure::kInverseEfficiency: return "inverse_efficiency_ms";
  }
  return {};
}

std::string Interval(const GroupEstimate& e, int decimals) {
  // Only the lower end is tested: both ends of an interval are taken to be present or absent
  // together.
  if (!e.ci_low) return "no interval with one subject";
  return "95 % CI " + Fixed(*e.ci_low, decimals) + " to " + Fixed(*e.ci_high, decimals);
}

void AppendLines(std::string& out, const GroupFigures& group) {
  // Without this estimate the line is left out altogether, while the d_z line below is printed in
  // any case, with "-" for a missing value.
  if (group.slope_without_zero)
    out += "  mean slope without 0 deg " + Fixed(group.slope_without_zero->mean, 3) + " ms/deg, " +
           Interval(*group.slope_without_zero, 3) + " (" + FormatInteger(group.slope_without_zero->subjects) +
           " subjects)\n";
  out +=
      "  effect size of the slope d_z (mean / SD of the subjects' slopes): " + Optional(group.slope_d_z, 3, "-") + "\n";
  if (group.quadratic) {
    // The quadratic term is per squared degree and so very small: 0.00042 prints as 0.000420 here,
    // but would be 0.000 with the three decimals of the slopes.
    out += "  departure from a line: each subject's quadratic term c of rt = a + b x angle + c x angle^2, mean " +
           FormatFixed(group.quadratic->mean, 0, 6) + " ms/deg^2, " + Interval(*group.quadratic, 6);
    // The degrees of freedom are the subjects less one, so 12 subjects print as t(11). The p value
    // is read without a test of its own and must be set whenever t is.
    if (group.quadratic_t)
      out += ", t(" + FormatInteger(group.quadratic->subjects - 1) + ") = " + Fixed(*group.quadratic_t, 2) +
             ", p = " + Fixed(*group.quadratic_p, 4);
    out += " (" + FormatInteger(group.quadratic->subjects) + " subjects with three angles or more)\n";
  }
}

void AppendAngleTable(std::string& out, const AngleTableSet& set) {
  const AngleTable& t = set.table;
  out += std::string(set.slides == AngleSlides::kMirror ? "  Mirror slides, " : "  Same-object slides, ") +
         std::string(MeasureTitle(t.measure)) + ", by angle: the mean of " +
         FormatInteger(static_cast<std::int64_t>(t.subjects.size())) + " subjects' means";
  if (!t.left_out.empty()) out += " (left out, without a value at every angle: " + Names(t.left_out) + ")";
  out += "\n";
  // The means to print are held in the intervals too, so without them there are no rows to show.
  if (!t.intervals) {
    out += "    no intervals: fewer than two subjects or two angles\n";
    return;
  }
  const int d = Decimals(t.measure);
  out += "    angle      mean   within-subject 95 % CI   between-subject 95 % CI\n";
  const ConditionIntervals& i = *t.intervals;
  for (std::size_t j = 0; j < t.angles.size(); ++j) {
    // The widths 9, 10, 25 and 26 are those of the four headings above; change a heading and its
    // width together. Row j takes entry j of every vector, so they must all follow t.angles.
    out += Padded(FormatInteger(t.angles[j]), 9) + Padded(Fixed(i.mean[j], d), 10) +
           Padded(Fixed(i.within_low[j], d) + " to " + Fixed(i.within_high[j], d), 25) +
           Padded(Fixed(i.between_low[j], d) + " to " + Fixed(i.between_high[j], d), 26) + "\n";
  }
}

bool HasMirrorAngles(const Analysis& analysis) { return analysis.mirror_rows > 0; }

}  // namespace

// Every column starts as an empty field, so a row has its full number of fields however few are
// set.
FiguresCsvRow::FiguresCsvRow() : fields_(kColumns) {}

FiguresCsvRow& FiguresCsvRow::Set(std::string_view column, std::string value) {
  fields_[ColumnOf(column)] = std::move(value);
  return *this;
}

std::string FiguresCsvRow::Line() const {
  std::string line;
  for (std::size_t i = 0; i < fields_.size(); ++i) line += (i == 0 ? "" : ",") + CsvField(fields_[i]);
  return line + "\r\n";
}

std::string FiguresCsvHeader() {
  std::string line;
  for (const std::string_view column : kFiguresCsvColumns) line += (line.empty() ? "" : ",") + std::string(column);
  return line + "\r\n";
}

std::vector<AngleTableSet> AngleTablesOf(const Analysis& analysis) {
  std::vector<AngleTableSet> sets;
  std::vector<AngleSlides> slides{AngleSlides::kSameObject};
  if (HasMirrorAngles(analysis)) slides.push_back(AngleSlides::kMirror);
  for (const AngleSlides s : slides)
    for (const AngleMeasure m : {AngleMeasure::kMeanTime, AngleMeasure::kAccuracy, AngleMeasure::kInverseEfficiency})
      sets.push_back({s, AngleTableOf(analysis.subjects, m, s)});
  return sets;
}

std::string FormatGroupSection(const Analysis& analysis) {
  std::string out;
  AppendLines(out, GroupFiguresOf(analysis));
  out +=
      "  95 % intervals by angle: within-subject (Cousineau-Morey: each subject's means less its mean plus the "
      "grand mean, times sqrt(J/(J - 1)) for J angles) and between-subject (the t interval of the means)\n";
  for (const AngleTableSet& set : AngleTablesOf(analysis)) AppendAngleTable(out, set);
  return out + "\n";
}

std::string GroupAngleCsvRows(const Analysis& analysis, const std::string& exclusions) {
  std::string out;
  for (const AngleTableSet& set : AngleTablesOf(analysis)) {
    const AngleTable& t = set.table;
    // No row is written for such a table, so a reader of the CSV file finds the series absent
    // rather than empty.
    if (!t.intervals) continue;
    const std::string series = std::string(set.slides == AngleSlides::kMirror ? "group_mirror_" : "group_") +
                               std::string(MeasureSeries(t.measure));
    const ConditionIntervals& i = *t.intervals;
    for (std::size_t j = 0; j < t.angles.size(); ++j) {
      // A fresh row per angle: the mean goes into one of the three measure columns, and the other
      // two stay empty.
      FiguresCsvRow row;
      row.Set("series", series)
          .Set("angle_deg", FormatInteger(t.angles[j]))
          .Set("subjects", FormatInteger(static_cast<std::int64_t>(t.subjects.size())))
          .Set(MeasureColumn(t.measure), Fixed(i.mean[j], 6))
          .Set("within_ci95_low", Fixed(i.within_low[j], 6))
          .Set("within_ci95_high", Fixed(i.within_high[j], 6))
          .Set("between_ci95_low", Fixed(i.between_low[j], 6))
          .Set("between_ci95_high", Fixed(i.between_high[j], 6))
          .Set("exclusions", exclusions);
      out += row.Line();
    }
  }
  return out;
}

}  // namespace kaze::labdata
