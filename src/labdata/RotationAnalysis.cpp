#include "labdata/RotationAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

#include "platform/Csv.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"

namespace kaze::labdata {

std::optional<double> AngleFigures::Accuracy() const {
  if (trials == 0) return std::nullopt;
  return static_cast<double>(correct) / trials;
}

std::optional<double> AngleFigures::MeanMs() const {
  if (correct_rt_ms.empty()) return std::nullopt;
  return std::accumulate(correct_rt_ms.begin(), correct_rt_ms.end(), 0.0) / static_cast<double>(correct_rt_ms.size());
}

std::optional<double> AngleFigures::MedianMs() const {
  if (correct_rt_ms.empty()) return std::nullopt;
  std::vector<double> sorted = correct_rt_ms;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

std::optional<double> AngleFigures::StandardErrorMs() const {
  const std::size_t n = correct_rt_ms.size();
  if (n < 2) return std::nullopt;
  const double mean = *MeanMs();
  double squares = 0.0;
  for (const double t : correct_rt_ms) squares += (t - mean) * (t - mean);
  return std::sqrt(squares / static_cast<double>(n - 1)) / std::sqrt(static_cast<double>(n));
}

std::optional<LineFit> FitLine(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  if (n < 2 || y.size() != n) return std::nullopt;
  const double mean_x = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
  const double mean_y = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(n);
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sxx += (x[i] - mean_x) * (x[i] - mean_x);
    sxy += (x[i] - mean_x) * (y[i] - mean_y);
    syy += (y[i] - mean_y) * (y[i] - mean_y);
  }
  if (sxx == 0.0) return std::nullopt;
  LineFit fit;
  fit.slope_ms_per_deg = sxy / sxx;
  fit.intercept_ms = mean_y - fit.slope_ms_per_deg * mean_x;
  if (syy > 0.0) fit.r_squared = sxy * sxy / (sxx * syy);
  fit.points = static_cast<int>(n);
  return fit;
}

std::optional<LineFit> SeriesFigures::Fit() const {
  std::vector<double> x, y;
  for (const AngleFigures& figures : angles) {
    if (const auto mean = figures.MeanMs()) {
      x.push_back(figures.angle_deg);
      y.push_back(*mean);
    }
  }
  return FitLine(x, y);
}

namespace {

SeriesFigures EmptySeries(std::string subject) {
  SeriesFigures series;
  series.subject = std::move(subject);
  for (std::size_t i = 0; i < std::size(series.angles); ++i) series.angles[i].angle_deg = static_cast<int>(i) * kDegreesPerClass;
  return series;
}

// The answer log's columns the analysis reads.
constexpr std::size_t kSubject = AnswerLogColumn("subject");
constexpr std::size_t kSameObject = AnswerLogColumn("same_object");
constexpr std::size_t kAngle = AnswerLogColumn("angle_deg");
constexpr std::size_t kAnswerKey = AnswerLogColumn("answer_key");
constexpr std::size_t kIsCorrect = AnswerLogColumn("is_correct");
constexpr std::size_t kRt = AnswerLogColumn("rt_ms");
constexpr std::size_t kPhase = AnswerLogColumn("phase");
constexpr std::size_t kHelpShown = AnswerLogColumn("help_shown");
constexpr std::size_t kSessionStarted = AnswerLogColumn("session_started");
constexpr std::size_t kSlideBase = AnswerLogColumn("slide_base");

std::string AtLine(const CsvRecord& row) { return "line " + FormatInteger(static_cast<std::int64_t>(row.line)) + ": "; }

Expected<bool, std::string> ReadBoolean(const CsvRecord& row, std::size_t column, const char* name) {
  const std::string& value = row.fields[column];
  if (value == "true") return true;
  if (value == "false") return false;
  return Unexpected(AtLine(row) + name + " is \"" + value + "\", not true or false");
}

// One same-object answer, added to a series.
struct Answer {
  std::size_t angle_index = 0;
  bool correct = false;
  double rt_ms = 0.0;
};

void Add(SeriesFigures& series, const Answer& answer) {
  AngleFigures& figures = series.angles[answer.angle_index];
  ++figures.trials;
  if (answer.correct) {
    ++figures.correct;
    figures.correct_rt_ms.push_back(answer.rt_ms);
  }
}

Expected<Answer, std::string> ReadAnswer(const CsvRecord& row) {
  const auto angle = ParseInteger(row.fields[kAngle]);
  if (!angle || *angle < 0 || *angle > kLargestAngle || *angle % kDegreesPerClass != 0)
    return Unexpected(AtLine(row) + "angle_deg \"" + row.fields[kAngle] +
                      "\" is not one of 0, 20, ..., 180");
  const auto correct = ReadBoolean(row, kIsCorrect, "is_correct");
  if (!correct) return Unexpected(correct.error());
  const auto rt = ParseReal(row.fields[kRt]);
  if (!rt || !std::isfinite(*rt) || *rt < 0.0)
    return Unexpected(AtLine(row) + "rt_ms \"" + row.fields[kRt] + "\" is not a time in milliseconds");
  return Answer{static_cast<std::size_t>(*angle / kDegreesPerClass), *correct, *rt};
}

// One session of one subject on one slide base.
using SessionKey = std::tuple<std::string, std::string, std::string>;

SessionKey SessionOf(const CsvRecord& row) {
  return {row.fields[kSessionStarted], row.fields[kSubject], row.fields[kSlideBase]};
}

// The sessions a subject ended with "q": the subject withdrew, and the
// program discarded those answers, so none of them are results.
std::set<SessionKey> WithdrawnSessions(const std::vector<CsvRecord>& rows) {
  std::set<SessionKey> withdrawn;
  for (const CsvRecord& row : rows) {
    if (row.fields[kAnswerKey] == "q") withdrawn.insert(SessionOf(row));
  }
  return withdrawn;
}

}  // namespace

Expected<Analysis, std::string> Analyse(const std::vector<CsvRecord>& rows,
                                        const std::optional<std::string>& only_subject) {
  Analysis analysis;
  analysis.pooled = EmptySeries("");
  bool subject_seen = false;
  const std::set<SessionKey> withdrawn = WithdrawnSessions(rows);
  std::set<SessionKey> withdrawn_seen;
  for (const CsvRecord& row : rows) {
    const std::string& subject = row.fields[kSubject];
    if (only_subject && subject != *only_subject) continue;
    subject_seen = true;
    if (const SessionKey session = SessionOf(row); withdrawn.contains(session)) {
      withdrawn_seen.insert(session);
      ++analysis.withdrawn_rows_left_out;
      continue;
    }
    if (row.fields[kPhase] == "practice") {
      ++analysis.practice_rows_left_out;
      continue;
    }
    const auto helped = ReadBoolean(row, kHelpShown, "help_shown");
    if (!helped) return Unexpected(helped.error());
    if (*helped) {
      ++analysis.help_rows_left_out;
      continue;
    }
    const auto same = ReadBoolean(row, kSameObject, "same_object");
    if (!same) return Unexpected(same.error());
    if (!*same) {
      ++analysis.different_object_rows;
      continue;
    }
    const std::string& key = row.fields[kAnswerKey];
    if (key != "y" && key != "n") {  // ESC left the test: no judgement
      ++analysis.non_answers_left_out;
      continue;
    }
    const auto answer = ReadAnswer(row);
    if (!answer) return Unexpected(answer.error());
    auto series = std::find_if(analysis.subjects.begin(), analysis.subjects.end(),
                               [&subject](const SeriesFigures& s) { return s.subject == subject; });
    if (series == analysis.subjects.end()) {
      analysis.subjects.push_back(EmptySeries(subject));
      series = analysis.subjects.end() - 1;
    }
    Add(*series, *answer);
    Add(analysis.pooled, *answer);
  }
  if (only_subject && !subject_seen) return Unexpected("no row of the subject \"" + *only_subject + "\"");
  analysis.withdrawn_sessions_left_out = withdrawn_seen.size();
  return analysis;
}

namespace {

std::string Optional(const std::optional<double>& value, int decimals, std::string_view none) {
  return value ? FormatFixed(*value, 0, decimals) : std::string(none);
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string SeriesTitle(const SeriesFigures& series) {
  return series.subject.empty() ? std::string("All subjects (pooled)") : "Subject " + series.subject;
}

void AppendSeriesTable(std::string& out, const SeriesFigures& series) {
  out += SeriesTitle(series) + "\n";
  out += "  angle  trials  correct  accuracy   mean_ms  median_ms\n";
  for (const AngleFigures& a : series.angles) {
    out += Padded(FormatInteger(a.angle_deg), 7) + Padded(FormatInteger(a.trials), 8) +
           Padded(FormatInteger(a.correct), 9) + Padded(Optional(a.Accuracy(), 3, "-"), 10) +
           Padded(Optional(a.MeanMs(), 1, "-"), 10) + Padded(Optional(a.MedianMs(), 1, "-"), 11) + "\n";
  }
  if (const auto fit = series.Fit()) {
    out += "  rt = " + FormatFixed(fit->intercept_ms, 0, 1) + " ms + " + FormatFixed(fit->slope_ms_per_deg, 0, 3) +
           " ms/deg x angle, r2 = " + Optional(fit->r_squared, 4, "-") + " (" + FormatInteger(fit->points) +
           " angles)\n";
  } else {
    out += "  no line: fewer than two angles with a correct answer\n";
  }
  out += "\n";
}

std::vector<const SeriesFigures*> Series(const Analysis& analysis, bool with_pooled) {
  std::vector<const SeriesFigures*> all;
  for (const SeriesFigures& s : analysis.subjects) all.push_back(&s);
  if (with_pooled) all.push_back(&analysis.pooled);
  return all;
}

}  // namespace

std::string FormatAnalysisTable(const Analysis& analysis, bool with_pooled) {
  std::string out;
  out += "Practice rows left out: " + FormatInteger(static_cast<std::int64_t>(analysis.practice_rows_left_out)) + "\n";
  out += "Rows with help shown left out: " + FormatInteger(static_cast<std::int64_t>(analysis.help_rows_left_out)) + "\n";
  out += "Sessions ended with q (subject withdrew) left out: " +
         FormatInteger(static_cast<std::int64_t>(analysis.withdrawn_sessions_left_out)) + " (" +
         FormatInteger(static_cast<std::int64_t>(analysis.withdrawn_rows_left_out)) + " rows)\n";
  out += "Same-object slides only (" + FormatInteger(static_cast<std::int64_t>(analysis.different_object_rows)) +
         " different-object rows and " + FormatInteger(static_cast<std::int64_t>(analysis.non_answers_left_out)) +
         " rows ended with ESC left out); times are of correct answers.\n\n";
  for (const SeriesFigures* series : Series(analysis, with_pooled)) AppendSeriesTable(out, *series);
  return out;
}

std::string FormatAnalysisCsv(const Analysis& analysis, bool with_pooled) {
  std::string out =
      "series,subject,angle_deg,trials,correct,accuracy,mean_rt_ms,median_rt_ms,se_rt_ms,intercept_ms,"
      "slope_ms_per_deg,r_squared\r\n";
  for (const SeriesFigures* series : Series(analysis, with_pooled)) {
    const auto fit = series->Fit();
    const std::string fit_fields =
        fit ? FormatFixed(fit->intercept_ms, 0, 3) + "," + FormatFixed(fit->slope_ms_per_deg, 0, 6) + "," +
                  Optional(fit->r_squared, 6, "")
            : std::string(",,");
    for (const AngleFigures& a : series->angles) {
      out += std::string(series->subject.empty() ? "pooled" : "subject") + "," + CsvField(series->subject) + "," +
             FormatInteger(a.angle_deg) + "," + FormatInteger(a.trials) + "," + FormatInteger(a.correct) + "," +
             Optional(a.Accuracy(), 6, "") + "," + Optional(a.MeanMs(), 3, "") + "," +
             Optional(a.MedianMs(), 3, "") + "," + Optional(a.StandardErrorMs(), 3, "") + "," + fit_fields + "\r\n";
    }
  }
  return out;
}

}  // namespace kaze::labdata
