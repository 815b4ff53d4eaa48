#pragma once
// The mental-rotation analysis of an answer log: for the same-object slides,
// per subject and pooled, the trials, the accuracy and the mean and median
// answer time of the correct answers at each angle, and the least-squares
// line rt = a + b x angle through the mean times; beside them the mirror
// slides at each angle. The angles are 0, 20, ..., 180 when every logged
// angle is one of them (the experiment set's), else every angle logged.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "labdata/Exclusions.h"
#include "labdata/Pooling.h"
#include "platform/Csv.h"
#include "platform/Expected.h"
#include "protocol/AnswerLog.h"
#include "protocol/ExperimentImages.h"

namespace kaze::labdata {

struct AngleFigures {
  int angle_deg = 0;
  int trials = 0;  // answers (y or n) at this angle
  int correct = 0;
  std::vector<double> correct_rt_ms;       // the times of the correct answers, in log order
  std::optional<double> Accuracy() const;  // none without trials
  std::optional<double> MeanMs() const;    // none without a correct answer
  std::optional<double> MedianMs() const;
  std::optional<double> StandardErrorMs() const;  // sample SD / sqrt(n), n >= 2
};

struct LineFit {
  double intercept_ms = 0.0;
  double slope_ms_per_deg = 0.0;
  std::optional<double> r_squared;  // none when every mean is the same
  int points = 0;                   // angles with a mean time
};

struct SeriesFigures {
  std::string subject;                      // empty for the pooled series
  std::vector<AngleFigures> angles;         // the same-object slides, by angle
  std::vector<AngleFigures> mirror_angles;  // the mirror slides, at the same angles
  // The different-object slides (mirror and different), all angles together:
  // their accuracy and correct times apart from the rotation line.
  AngleFigures different_object;
  // Through the mean times of the angles that have one; none with fewer than two.
  std::optional<LineFit> Fit() const;
};

struct Analysis {
  std::vector<SeriesFigures> subjects;  // in order of their first row
  SeriesFigures pooled;
  std::size_t practice_rows_left_out = 0;
  std::size_t help_rows_left_out = 0;  // F1 showed the help during the slide: the time is not the judgement's
  // Sessions (one session_started, subject and slide_base) that ended with q,
  // and all their rows, practice rows included.
  std::size_t withdrawn_sessions_left_out = 0;
  std::size_t withdrawn_rows_left_out = 0;
  std::size_t different_object_rows = 0;
  std::size_t mirror_rows = 0;  // of the different-object rows, those of declared mirror pairs
  // Rows of an older log, without a kind: described by the image-number rule,
  // and the distinct images of those rows.
  std::size_t rows_by_image_numbers = 0;
  std::size_t images_by_image_numbers = 0;
  std::size_t non_answers_left_out = 0;  // ESC rows of same-object slides
  ExclusionRules rules;                  // in force
  ExclusionCounts excluded;              // the subjects and rows each rule removed
  // Every session read: withdrawn ones, and those of subjects the rules
  // removed or without a measured answer, marked.
  struct Session {
    std::string session_started, subject, slide_base;
    bool withdrawn = false;
    bool left_out = false;  // withdrawn, or no figures of its subject
  };
  std::vector<Session> sessions;
  std::vector<std::string> objects;  // the objects the slides showed (logged names), in order
  // Names given to --exclude-subject that no row of the logs has.
  std::vector<std::string> unknown_subjects;
};

// Reads the rows of an answer log (as ParseAnswerLog gives them); the rows of
// a session that ended with q, then practice rows and rows with help_shown,
// are left out and counted; only_subject keeps one subject (an error
// when it has no row); then the exclusion rules remove answers, counted
// per rule. Bad rows are errors naming their line.
Expected<Analysis, Error> Analyse(const std::vector<CsvRecord>& rows, const std::optional<std::string>& only_subject);

struct AnalysisSettings {
  std::optional<std::string> only_subject;
  // Where a bad row is (the file and line of pooled logs, as PooledLog::Place
  // gives them); its line alone when not set.
  std::function<Error(const CsvRecord&)> place;
  ExclusionRules rules;
  std::size_t stretch_bytes = kLogStretchBytes;  // of a log read on each thread at a time (AnalyseLogs)
};
Expected<Analysis, Error> Analyse(const std::vector<CsvRecord>& rows, const AnalysisSettings& settings);

struct PooledAnalysis {
  PoolReport report;
  Expected<Analysis, Error> analysis;  // an error names the bad row's file and line
};
// The analysis of the inputs as PoolLogs pools them (each trial once, in time
// order), read in one pass that keeps no row: the analysis holds a few numbers
// of each answer. The error is the pooling's (a file that does not read, no rows).
Expected<PooledAnalysis, Error> AnalyseLogs(std::vector<LogInput> inputs, const AnalysisSettings& settings);

// The least-squares line through the points (x, y); none with fewer than two distinct x.
std::optional<LineFit> FitLine(const std::vector<double>& x, const std::vector<double>& y);

// The printed table, and the CSV file written with --out.
std::string FormatAnalysisTable(const Analysis& analysis, bool with_pooled);
std::string FormatAnalysisCsv(const Analysis& analysis, bool with_pooled);

}  // namespace kaze::labdata
