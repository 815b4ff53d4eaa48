#include "labdata/RotationAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "labdata/GroupFigures.h"
#include "labdata/GroupReport.h"
#include "platform/Csv.h"
#include "platform/Machine.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"

namespace kaze::labdata {

// None without trials, so that an angle nobody was shown does not read as an accuracy of 0.
std::optional<double> AngleFigures::Accuracy() const {
  if (trials == 0) return std::nullopt;
  return static_cast<double>(correct) / trials;
}

// The sum starts at 0.0 because std::accumulate adds in the type of its start value; an integer 0
// would cut off the fractions.
std::optional<double> AngleFigures::MeanMs() const {
  if (correct_rt_ms.empty()) return std::nullopt;
  return std::accumulate(correct_rt_ms.begin(), correct_rt_ms.end(), 0.0) / static_cast<double>(correct_rt_ms.size());
}

std::optional<double> AngleFigures::MedianMs() const {
  if (correct_rt_ms.empty()) return std::nullopt;
  // The middle value(s) in linear time: a pooled cell can hold millions.
  std::vector<double> values = correct_rt_ms;
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 == 1) return *middle;
  return (*std::max_element(values.begin(), middle) + *middle) / 2.0;
}

// The sample standard deviation (divisor n - 1) over the square root of n; one time alone has no
// spread to estimate. For 500, 600 and 700 the squares sum to 20000, the deviation is 100 and the
// result about 57.7.
std::optional<double> AngleFigures::StandardErrorMs() const {
  const std::size_t n = correct_rt_ms.size();
  if (n < 2) return std::nullopt;
  const double mean = *MeanMs();
  double squares = 0.0;
  for (const double t : correct_rt_ms) squares += (t - mean) * (t - mean);
  return std::sqrt(squares / static_cast<double>(n - 1)) / std::sqrt(static_cast<double>(n));
}

// Least squares, each point with the same weight. For x 0, 20, 40 and y 500, 560, 620, sxx is 800
// and sxy 2400: slope 3, intercept 560 - 3 * 20 = 500, r squared 1.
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
  // Points at one single x have no slope, and the division below would be by zero.
  if (sxx == 0.0) return std::nullopt;
  LineFit fit;
  fit.slope_ms_per_deg = sxy / sxx;
  fit.intercept_ms = mean_y - fit.slope_ms_per_deg * mean_x;
  // When all y are equal the quotient would be 0 / 0, so r_squared keeps its initial value while
  // the flat line itself is still returned.
  if (syy > 0.0) fit.r_squared = sxy * sxy / (sxx * syy);
  fit.points = static_cast<int>(n);
  return fit;
}

// Fits the mean of each angle, not the single trials, so an angle counts the same whether it has
// three correct answers or thirty. Angles without a correct answer are skipped, and
// different-object trials have no angle and take no part.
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

SeriesFigures EmptySeries(std::string subject, const std::vector<int>& angles) {
  SeriesFigures series;
  series.subject = std::move(subject);
  AngleFigures cell;
  for (const int angle : angles) {
    cell.angle_deg = angle;
    series.angles.push_back(cell);
    series.mirror_angles.push_back(cell);
  }
  series.different_object.angle_deg = -1;  // no angle: the two objects differ
  return series;
}

// The angles of the tables: the experiment set's ten when every logged angle
// is one of them (so a table of one set always has the same rows), else every
// angle logged, in order.
std::vector<int> TableAngles(const std::set<int>& logged) {
  std::vector<int> standard;
  standard.reserve(static_cast<std::size_t>(kAngleClasses));
  for (int c = 0; c < kAngleClasses; ++c) standard.push_back(c * kDegreesPerClass);
  const bool all_standard = std::ranges::all_of(logged, [](int angle) { return angle % kDegreesPerClass == 0; });
  return all_standard ? standard : std::vector<int>(logged.begin(), logged.end());
}

// The answer log's columns the analysis reads.
constexpr std::size_t kSubject = AnswerLogColumn("subject");
constexpr std::size_t kImage1 = AnswerLogColumn("image1");
constexpr std::size_t kImage2 = AnswerLogColumn("image2");
constexpr std::size_t kAnswerKey = AnswerLogColumn("answer_key");
constexpr std::size_t kIsCorrect = AnswerLogColumn("is_correct");
constexpr std::size_t kRt = AnswerLogColumn("rt_ms");
constexpr std::size_t kPhase = AnswerLogColumn("phase");
constexpr std::size_t kHelpShown = AnswerLogColumn("help_shown");
constexpr std::size_t kSessionStarted = AnswerLogColumn("session_started");
constexpr std::size_t kSlideBase = AnswerLogColumn("slide_base");

// A row's fields, every column in order; a bad row's place in the messages
// (its file and line, or its line) comes from the caller's `where`, asked only then.
using Fields = std::span<const std::string_view>;

template <typename Where>
Error Fault(const Where& where, std::string reason) {
  Error fault = where();
  fault.reason = std::move(reason);
  return fault;
}

template <typename Where>
Expected<bool, Error> ReadBoolean(const Fields& row, std::size_t column, const char* name, const Where& where) {
  const std::string_view value = row[column];
  if (value == "true") return true;
  if (value == "false") return false;
  return Unexpected(Fault(where, std::string(name) + " is \"" + std::string(value) + "\", not true or false"));
}

// A judged answer: its correctness and time (the kind and angle are the caller's).
template <typename Where>
Expected<JudgedTrial, Error> ReadAnswer(const Fields& row, const Where& where) {
  JudgedTrial trial;
  const auto correct = ReadBoolean(row, kIsCorrect, "is_correct", where);
  if (!correct) return Unexpected(correct.error());
  const auto rt = ParseReal(row[kRt]);
  if (!rt || !std::isfinite(*rt) || *rt < 0.0)
    return Unexpected(Fault(where, "rt_ms \"" + std::string(row[kRt]) + "\" is not a time in milliseconds"));
  trial.correct = *correct;
  trial.rt_ms = *rt;
  return trial;
}

void Count(AngleFigures& figures, const JudgedTrial& trial) {
  ++figures.trials;
  if (trial.correct) {
    ++figures.correct;
    figures.correct_rt_ms.push_back(trial.rt_ms);
  }
}

void Add(SeriesFigures& series, const JudgedTrial& trial) {
  Count(trial.group == kDifferentObjectGroup ? series.different_object
                                             : series.angles[static_cast<std::size_t>(trial.group)],
        trial);
  if (trial.mirror_angle >= 0) Count(series.mirror_angles[static_cast<std::size_t>(trial.mirror_angle)], trial);
}

// Each cell's times reserved at their final size (counted first), so that a
// series of millions of answers holds no spare capacity.
void ReserveTimes(Analysis& analysis, const JudgedTrials& trials) {
  const std::size_t cells = analysis.pooled.angles.size();
  const std::size_t width = 2 * cells + 1;  // same-object cells, mirror cells, the different-object slides
  std::vector<std::size_t> counts((analysis.subjects.size() + 1) * width, 0);
  for (const JudgedTrial& t : trials) {
    if (t.removed || !t.correct) continue;
    for (const std::size_t row : {static_cast<std::size_t>(t.series), analysis.subjects.size()}) {
      ++counts[row * width + (t.group == kDifferentObjectGroup ? 2 * cells : static_cast<std::size_t>(t.group))];
      if (t.mirror_angle >= 0) ++counts[row * width + cells + static_cast<std::size_t>(t.mirror_angle)];
    }
  }
  for (std::size_t row = 0; row <= analysis.subjects.size(); ++row) {
    SeriesFigures& s = row < analysis.subjects.size() ? analysis.subjects[row] : analysis.pooled;
    for (std::size_t c = 0; c < cells; ++c) {
      s.angles[c].correct_rt_ms.reserve(counts[row * width + c]);
      s.mirror_angles[c].correct_rt_ms.reserve(counts[row * width + cells + c]);
    }
    s.different_object.correct_rt_ms.reserve(counts[row * width + 2 * cells]);
  }
}

// Together with std::equal_to<>, lets subject_index_ be searched with a string_view, so that no
// string is built for each row.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Texts that many rows repeat (object names, image numbers), each kept once
// and referred to by its place.
class Interned {
 public:
  std::uint32_t PlaceOf(std::string_view text) {
    const auto found = places_.find(text);
    if (found != places_.end()) return found->second;
    const auto place = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    places_.emplace(std::string(text), place);
    noted_.push_back(false);
    return place;
  }
  const std::string& operator[](std::uint32_t place) const { return texts_[place]; }
  // Whether the text is new to the one noting them, which notes it now.
  bool FirstNoted(std::uint32_t place) {
    if (noted_[place]) return false;
    noted_[place] = true;
    return true;
  }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> places_;
  std::vector<bool> noted_;
};

// What a row tells the analysis, found by the thread that reads it; how far
// its reading got decides what it counts for (AnalysisBuilder::Take).
struct RowFacts {
  enum class Stage : std::uint8_t {
    kOtherSubject,  // not the subject asked for
    kPractice,
    kEarlyFault,  // help_shown or the trial's description is no such thing
    kHelped,
    kNoAnswer,     // ESC left the test: no judgement
    kAnswerFault,  // the answer is no answer
    kAnswer,
  };
  double rt_ms = 0.0;
  std::uint32_t image1 = 0, image2 = 0;  // with by_image_numbers
  std::uint32_t fault = 0;               // with a fault
  std::uint32_t object1 = 0, object2 = 0;
  std::int16_t angle_deg = -1;  // same and mirror trials
  Stage stage = Stage::kOtherSubject;
  TrialKind kind = TrialKind::kDifferent;
  bool withdrawal = false;
  bool by_image_numbers = false;
  bool correct = false;
};

// The facts of rows read one after another, with the texts and faults they refer to.
class RowsFacts {
 public:
  explicit RowsFacts(const std::optional<std::string>& only_subject) : only_subject_(only_subject) {}

  // `where` names the row's place, for a row that is none.
  template <typename Where>
  void Add(const Fields& row, const Where& where) {
    facts.push_back(FactsOf(row, where));
  }

  std::vector<RowFacts> facts;
  Interned texts;  // object names and image numbers
  std::vector<Error> faults;

 private:
  template <typename Where>
  RowFacts FactsOf(const Fields& row, const Where& where) {
    using Stage = RowFacts::Stage;
    RowFacts f;
    if (only_subject_ && row[kSubject] != *only_subject_) return f;
    const auto fail = [this, &f](Stage stage, Error error) {
      f.stage = stage;
      f.fault = static_cast<std::uint32_t>(faults.size());
      faults.push_back(std::move(error));
      return f;
    };
    f.withdrawal = IsWithdrawal(row[kAnswerKey]);
    if (row[kPhase] == "practice") {
      f.stage = Stage::kPractice;
      return f;
    }
    const auto helped = ReadBoolean(row, kHelpShown, "help_shown", where);
    if (!helped) return fail(Stage::kEarlyFault, helped.error());
    if (*helped) {
      f.stage = Stage::kHelped;
      return f;
    }
    const auto described = LoggedTrial(row);
    if (!described) return fail(Stage::kEarlyFault, Fault(where, described.error().reason));
    f.by_image_numbers = described->by_image_numbers;
    if (f.by_image_numbers) {
      f.image1 = texts.PlaceOf(row[kImage1]);
      f.image2 = texts.PlaceOf(row[kImage2]);
    }
    f.kind = described->kind;
    f.object1 = texts.PlaceOf(described->object1);
    f.object2 = texts.PlaceOf(described->object2);
    const std::string_view key = row[kAnswerKey];
    if (key != "y" && key != "n") {
      f.stage = Stage::kNoAnswer;
      return f;
    }
    const auto trial = ReadAnswer(row, where);
    if (!trial) return fail(Stage::kAnswerFault, trial.error());
    f.stage = Stage::kAnswer;
    f.rt_ms = trial->rt_ms;
    f.correct = trial->correct;
    f.angle_deg = static_cast<std::int16_t>(described->angle_deg.value_or(-1));
    return f;
  }

  const std::optional<std::string>& only_subject_;
};

// The analysis built row by row, keeping of each row only what its figures
// need: of a judged answer its session, angle group, correctness and time; of
// every other row a count in its session. A session that ended with "q"
// (the subject withdrew, and the program discarded those answers) is known
// only at its end, so its rows are set aside at the finish. Of the rows that
// are no answer, only the first of each session is kept: the analysis's error
// is the first of a session that was not withdrawn.
class AnalysisBuilder {
 public:
  // Keeps a reference, so the settings must outlive the builder.
  explicit AnalysisBuilder(const AnalysisSettings& settings) : settings_(settings) {}

  // The row `index` of `rows`, of session `session` (numbered from 0 as
  // sessions appear, its fields `key`).
  void Take(RowsFacts& rows, std::size_t index, std::size_t session, const SessionKey& key) {
    using Stage = RowFacts::Stage;
    const RowFacts& f = rows.facts[index];
    if (f.stage == Stage::kOtherSubject) return;
    subject_seen_ = true;
    const std::size_t ordinal = rows_++;
    SessionTally& tally = Tally(session, std::get<1>(key));
    if (tally.rows == 0) {
      tally.texts_at = session_texts_.size();
      tally.started_size = static_cast<std::uint32_t>(std::get<0>(key).size());
      tally.base_size = static_cast<std::uint32_t>(std::get<2>(key).size());
      session_texts_ += std::get<0>(key);
      session_texts_ += std::get<2>(key);
    }
    ++tally.rows;
    if (f.withdrawal) tally.withdrawn = true;
    if (tally.error) return;
    const auto fail = [&] {
      tally.error = std::make_unique<std::pair<std::size_t, Error>>(ordinal, rows.faults[f.fault]);
    };
    if (f.stage == Stage::kPractice) {
      ++tally.practice;
      return;
    }
    if (f.stage == Stage::kEarlyFault) return fail();
    if (f.stage == Stage::kHelped) {
      ++tally.helped;
      return;
    }
    if (f.by_image_numbers) {
      ++rows_by_image_numbers_;
      for (const std::uint32_t image : {f.image1, f.image2})
        if (rows.texts.FirstNoted(image)) images_by_image_numbers_.emplace(rows.texts[image]);
    }
    const bool same = f.kind == TrialKind::kSame;
    if (!same) ++tally.different;
    if (f.kind == TrialKind::kMirror) ++tally.mirror;
    for (const std::uint32_t object : {f.object1, f.object2})
      if (rows.texts.FirstNoted(object)) NoteObject(rows.texts[object]);
    if (f.stage == Stage::kNoAnswer) {
      if (same) ++tally.non_answers;
      return;
    }
    if (f.stage == Stage::kAnswerFault) return fail();
    trials_.push_back(JudgedTrial{.rt_ms = f.rt_ms,
                                  .series = static_cast<std::uint32_t>(session),
                                  .correct = f.correct,
                                  .group = f.angle_deg,
                                  .mirror_angle = static_cast<std::int16_t>(f.kind)});
  }

  // The analysis with the rows in the order of `rank` (of each session; rows
  // of sessions of one rank as they came), or as they came without it.
  Expected<Analysis, Error> Finish(const std::vector<std::size_t>* rank) {
    const auto order = [rank](std::size_t session) { return rank ? (*rank)[session] : 0; };
    const std::pair<std::size_t, Error>* error = nullptr;
    std::size_t error_order = 0;
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
      const SessionTally& tally = sessions_[i];
      if (tally.withdrawn || !tally.error) continue;
      if (!error || std::pair(order(i), tally.error->first) < std::pair(error_order, error->first)) {
        error = &*tally.error;
        error_order = order(i);
      }
    }
    if (error) return Unexpected(error->second);
    const std::optional<std::string>& only_subject = settings_.only_subject;
    if (only_subject && !subject_seen_)
      return Unexpected(Error{{}, 0, "no row of the subject \"" + *only_subject + "\""});
    Analysis analysis;
    analysis.rules = settings_.rules;
    analysis.rows_by_image_numbers = rows_by_image_numbers_;
    analysis.images_by_image_numbers = images_by_image_numbers_.size();
    for (const SessionTally& tally : sessions_) {
      if (tally.withdrawn) {
        ++analysis.withdrawn_sessions_left_out;
        analysis.withdrawn_rows_left_out += tally.rows;
        continue;
      }
      analysis.practice_rows_left_out += tally.practice;
      analysis.help_rows_left_out += tally.helped;
      analysis.different_object_rows += tally.different;
      analysis.mirror_rows += tally.mirror;
      analysis.non_answers_left_out += tally.non_answers;
    }
    const std::set<int> logged = LoggedAngles();
    const std::vector<int> angles = TableAngles(logged);
    const auto place = [&angles](int angle) {
      return static_cast<int>(std::lower_bound(angles.begin(), angles.end(), angle) - angles.begin());
    };
    analysis.pooled = EmptySeries("", angles);
    JudgedTrials trials = TrialsInTimeOrder(order);
    // Each subject's series in the order of its first answer.
    std::vector<std::size_t> series_of(subjects_.size(), kNone);
    for (JudgedTrial& t : trials) {
      const std::size_t subject = sessions_[t.series].subject;
      std::size_t& series = series_of[subject];
      if (series == kNone) {
        series = analysis.subjects.size();
        analysis.subjects.push_back(EmptySeries(subjects_[subject], angles));
      }
      const auto kind = static_cast<TrialKind>(t.mirror_angle);
      // The SD rule takes the different-object trials as one group, as the summary line does.
      t.series = static_cast<std::uint32_t>(series);
      t.mirror_angle = static_cast<std::int16_t>(kind == TrialKind::kMirror ? place(t.group) : -1);
      t.group = static_cast<std::int16_t>(kind == TrialKind::kSame ? place(t.group) : kDifferentObjectGroup);
    }
    for (const std::string& name : settings_.rules.excluded_subjects)
      if (!subject_index_.contains(name)) analysis.unknown_subjects.push_back(name);
    std::vector<std::string> names;
    for (const SeriesFigures& s : analysis.subjects) names.push_back(s.subject);
    analysis.excluded = ApplyExclusions(trials, settings_.rules, names);
    ReserveTimes(analysis, trials);
    for (const JudgedTrial& trial : trials) {
      if (trial.removed) continue;
      Add(analysis.subjects[trial.series], trial);
      Add(analysis.pooled, trial);
    }
    trials = {};
    // A removed subject has no figures: its series goes.
    std::vector<bool> gone(analysis.subjects.size(), false);
    for (const RemovedSubject& r : analysis.excluded.removed_subjects) gone[r.series] = true;
    std::vector<SeriesFigures> kept;
    for (std::size_t i = 0; i < analysis.subjects.size(); ++i)
      if (!gone[i]) kept.push_back(std::move(analysis.subjects[i]));
    analysis.subjects = std::move(kept);
    for (const SessionTally& tally : sessions_) {
      if (tally.subject == SessionTally::kNoSubject) continue;
      const std::size_t series = series_of[tally.subject];
      const bool removed = series != kNone && gone[series];
      const std::string_view texts = std::string_view(session_texts_).substr(tally.texts_at);
      analysis.sessions.push_back({std::string(texts.substr(0, tally.started_size)), subjects_[tally.subject],
                                   std::string(texts.substr(tally.started_size, tally.base_size)), tally.withdrawn,
                                   tally.withdrawn || removed || series == kNone});
    }
    std::ranges::sort(objects_);
    analysis.objects = std::move(objects_);
    return analysis;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Until Finish places them, `trials_` hold of an answer its session in
  // `series`, its angle in `group` and its kind in `mirror_angle`.
  bool Counted(const JudgedTrial& t) const { return !sessions_[t.series].withdrawn; }

  // The angles of the same-object and mirror answers counted.
  std::set<int> LoggedAngles() const {
    std::vector<bool> seen(kMostLoggedDegrees + 1, false);
    for (const JudgedTrial& t : trials_)
      if (Counted(t) && static_cast<TrialKind>(t.mirror_angle) != TrialKind::kDifferent)
        seen[static_cast<std::size_t>(t.group)] = true;
    std::set<int> angles;
    for (int angle = 0; angle <= kMostLoggedDegrees; ++angle)
      if (seen[static_cast<std::size_t>(angle)]) angles.insert(angle);
    return angles;
  }

  // The answers counted, by the ranks `order` gives their sessions; those of
  // one rank as they came. A log read in time order is so already and is kept
  // where it is; else a counting sort copies them.
  template <typename Order>
  JudgedTrials TrialsInTimeOrder(const Order& order) {
    bool in_order = true;
    std::vector<std::size_t> start;  // of each rank's answers
    for (std::size_t last = 0; const JudgedTrial& t : trials_) {
      if (!Counted(t)) continue;
      const std::size_t r = order(t.series);
      in_order = in_order && r >= last;
      last = r;
      if (r + 1 >= start.size()) start.resize(r + 2);
      ++start[r + 1];
    }
    if (in_order) {
      trials_.erase_if([this](const JudgedTrial& t) { return !Counted(t); });
      return std::move(trials_);
    }
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    JudgedTrials sorted;
    sorted.resize(start.back());
    for (const JudgedTrial& t : trials_)
      if (Counted(t)) sorted[start[order(t.series)]++] = t;
    trials_ = {};
    return sorted;
  }

  // Of each session of a log of millions of rows: counts of 32 bits, the
  // error (rare) apart.
  struct SessionTally {
    static constexpr std::uint32_t kNoSubject = static_cast<std::uint32_t>(-1);
    std::uint32_t subject = kNoSubject;
    bool withdrawn = false;
    std::uint32_t rows = 0, practice = 0, helped = 0, different = 0, mirror = 0, non_answers = 0;
    std::unique_ptr<std::pair<std::size_t, Error>> error;  // the row's ordinal and the error
    // session_started and slide_base, one after the other in session_texts_:
    // no small block of each of millions of sessions is left among those freed after reading.
    std::size_t texts_at = 0;
    std::uint32_t started_size = 0, base_size = 0;
  };

  // The names of the objects the slides show, as a short list (a study has a few).
  void NoteObject(const std::string& name) {
    if (name.empty() || std::ranges::find(objects_, name) != objects_.end()) return;
    objects_.push_back(name);
  }

  SessionTally& Tally(std::size_t session, std::string_view subject) {
    if (session >= sessions_.size()) sessions_.resize(session + 1);
    SessionTally& tally = sessions_[session];
    if (tally.subject == SessionTally::kNoSubject) {
      auto found = subject_index_.find(subject);
      if (found == subject_index_.end()) {
        found = subject_index_.emplace(std::string(subject), subjects_.size()).first;
        subjects_.emplace_back(subject);
      }
      tally.subject = static_cast<std::uint32_t>(found->second);
    }
    return tally;
  }

  const AnalysisSettings& settings_;
  bool subject_seen_ = false;
  std::size_t rows_ = 0;
  std::vector<SessionTally> sessions_;  // by session number; sessions of other subjects stay empty
  std::string session_texts_;
  std::vector<std::string> subjects_;
  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> subject_index_;
  JudgedTrials trials_;
  std::vector<std::string> objects_;
  std::size_t rows_by_image_numbers_ = 0;
  std::set<std::string, std::less<>> images_by_image_numbers_;
};

}  // namespace

Expected<Analysis, Error> Analyse(const std::vector<CsvRecord>& rows, const std::optional<std::string>& only_subject) {
  AnalysisSettings settings;
  settings.only_subject = only_subject;
  return Analyse(rows, settings);
}

Expected<Analysis, Error> Analyse(const std::vector<CsvRecord>& rows, const AnalysisSettings& settings) {
  AnalysisBuilder builder(settings);
  RowsFacts facts(settings.only_subject);
  // Sessions numbered as they appear.
  std::map<SessionKey, std::size_t> sessions;
  std::vector<std::string_view> fields;
  for (const CsvRecord& row : rows) {
    fields.assign(row.fields.begin(), row.fields.end());
    const auto [at, fresh] = sessions.try_emplace(
        SessionKey{row.fields[kSessionStarted], row.fields[kSubject], row.fields[kSlideBase]}, sessions.size());
    facts.Add(fields, [&row, &settings] { return settings.place ? settings.place(row) : Error{{}, row.line, {}}; });
    builder.Take(facts, facts.facts.size() - 1, at->second, at->first);
  }
  return builder.Finish(nullptr);
}

namespace {

// The facts of a stretch of a log, found on its reading thread.
class StretchFacts : public PooledRows {
 public:
  StretchFacts(AnalysisBuilder& builder, const AnalysisSettings& settings, const std::string& log,
               std::vector<std::optional<TimeOrderKey>>& times)
      : builder_(builder), log_(log), facts_(settings.only_subject), times_(times) {}

  void Add(const LoggedRow& row) override {
    facts_.Add(row.fields, [this, &row] { return Error{log_, row.line, {}}; });
  }
  void Take(std::size_t index, std::size_t session, const SessionKey& key) override {
    if (session >= times_.size()) times_.resize(session + 1);
    if (!times_[session]) times_[session] = TimeOrderOf(std::get<0>(key));
    builder_.Take(facts_, index, session, key);
  }

 private:
  AnalysisBuilder& builder_;
  const std::string& log_;
  RowsFacts facts_;
  std::vector<std::optional<TimeOrderKey>>& times_;
};

}  // namespace

Expected<PooledAnalysis, Error> AnalyseLogs(std::vector<LogInput> inputs, const AnalysisSettings& settings) {
  AnalysisBuilder builder(settings);
  std::vector<std::optional<TimeOrderKey>> times;  // of each session
  std::vector<std::string> names;
  names.reserve(inputs.size());
  for (const LogInput& input : inputs) names.push_back(input.log);
  auto report = StreamLogs(
      std::move(inputs),
      [&](std::size_t input) { return std::make_unique<StretchFacts>(builder, settings, names[input], times); },
      settings.stretch_bytes);
  if (!report) return Unexpected(report.error());
  ReturnFreedMemory();  // the trial index's small blocks, before the figures' large ones
  // The rows in time order, as PoolLogs sorts them: sessions of one time keep their rows' order.
  std::vector<std::size_t> by_time(times.size());
  std::iota(by_time.begin(), by_time.end(), std::size_t{0});
  const TimeOrderKey none{};
  const auto time = [&times, &none](std::size_t session) -> const TimeOrderKey& {
    return times[session] ? *times[session] : none;
  };
  std::sort(by_time.begin(), by_time.end(), [&time](std::size_t a, std::size_t b) { return time(a) < time(b); });
  std::vector<std::size_t> rank(times.size());
  for (std::size_t i = 0, r = 0; i < by_time.size(); ++i) {
    if (i > 0 && time(by_time[i - 1]) < time(by_time[i])) ++r;
    rank[by_time[i]] = r;
  }
  times = {};
  return PooledAnalysis{std::move(*report), builder.Finish(&rank)};
}

namespace {

std::string Optional(const std::optional<double>& value, int decimals, std::string_view none) {
  return value ? FormatFixed(*value, 0, decimals) : std::string(none);
}

// Aligns to the right. A text wider than its column is left whole and pushes the rest of the line
// along.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string SeriesTitle(const SeriesFigures& series) {
  // An empty subject marks the pooled series, here and in the CSV.
  return series.subject.empty() ? std::string("All subjects (pooled)") : "Subject " + series.subject;
}

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

void AppendDifferentObject(std::string& out, const AngleFigures& d) {
  out += "  different-object slides: " + Count(static_cast<std::size_t>(d.trials)) + " trials, accuracy " +
         Optional(d.Accuracy(), 3, "-") + ", mean time of correct answers " + Optional(d.MeanMs(), 1, "-") + " ms\n";
}

void AppendSplitHalf(std::string& out, const SplitHalf& half) {
  out += "  split-half (odd against even trials of each angle, " + Count(static_cast<std::size_t>(half.angles)) +
         " angles): ";
  // Both halves need a line before their slopes can be compared.
  if (!half.odd || !half.even) {
    out += "too few angles with two correct answers\n";
    return;
  }
  out += "slopes " + FormatFixed(half.odd->slope_ms_per_deg, 0, 3) + " and " +
         FormatFixed(half.even->slope_ms_per_deg, 0, 3) + " ms/deg, r = " + Optional(half.r, 4, "-") +
         ", Spearman-Brown " + Optional(half.spearman_brown, 4, "-") + "\n";
}

void AppendAngleRows(std::string& out, const std::vector<AngleFigures>& angles) {
  out += "  angle  trials  correct  accuracy   mean_ms  median_ms\n";
  for (const AngleFigures& a : angles) {
    out += Padded(FormatInteger(a.angle_deg), 7) + Padded(FormatInteger(a.trials), 8) +
           Padded(FormatInteger(a.correct), 9) + Padded(Optional(a.Accuracy(), 3, "-"), 10) +
           Padded(Optional(a.MeanMs(), 1, "-"), 10) + Padded(Optional(a.MedianMs(), 1, "-"), 11) + "\n";
  }
}

// with_mirror: the analysis has mirror slides, whose table follows the summary line.
void AppendSeriesTable(std::string& out, const SeriesFigures& series, bool with_mirror) {
  out += SeriesTitle(series) + "\n";
  AppendAngleRows(out, series.angles);
  if (const auto fit = series.Fit()) {
    out += "  rt = " + FormatFixed(fit->intercept_ms, 0, 1) + " ms + " + FormatFixed(fit->slope_ms_per_deg, 0, 3) +
           " ms/deg x angle, r2 = " + Optional(fit->r_squared, 4, "-") + " (" + FormatInteger(fit->points) +
           " angles)\n";
  } else {
    out += "  no line: fewer than two angles with a correct answer\n";
  }
  AppendDifferentObject(out, series.different_object);
  if (with_mirror) {
    out += "  mirror slides by angle (times of correct answers, apart from the line):\n";
    AppendAngleRows(out, series.mirror_angles);
  }
  if (!series.subject.empty()) AppendSplitHalf(out, SplitHalfOf(series));
  out += "\n";
}

std::string Interval(const GroupEstimate& e, int decimals) {
  // One subject leaves no degrees of freedom, hence no interval. ci_low is tested for both ends,
  // which are present or absent together; five subjects give 4 df.
  if (!e.ci_low) return "no interval with one subject";
  return "95 % CI " + FormatFixed(*e.ci_low, 0, decimals) + " to " + FormatFixed(*e.ci_high, 0, decimals) +
         " (Student's t, " + FormatInteger(e.subjects - 1) + " df)";
}

void AppendGroupTable(std::string& out, const GroupFigures& group) {
  out += "Group\n";
  if (!group.slope_ms_per_deg) {
    out += "  no subject has a line\n";
    return;
  }
  out += "  subjects with a line: " + FormatInteger(group.slope_ms_per_deg->subjects) + "\n";
  out += "  mean intercept " + FormatFixed(group.intercept_ms->mean, 0, 1) + " ms, " +
         Interval(*group.intercept_ms, 1) + "\n";
  out += "  mean slope " + FormatFixed(group.slope_ms_per_deg->mean, 0, 3) + " ms/deg, " +
         Interval(*group.slope_ms_per_deg, 3) + "\n";
  out += "  slope reliability (odd-half against even-half slopes across " + FormatInteger(group.reliability_subjects) +
         " subjects): r = " + Optional(group.slope_r, 4, "-") + ", Spearman-Brown " +
         Optional(group.slope_spearman_brown, 4, "-") + "\n";
}

// The pointers lead into `analysis`, which must outlive the list. The pool comes last, after the
// subjects.
std::vector<const SeriesFigures*> Series(const Analysis& analysis, bool with_pooled) {
  std::vector<const SeriesFigures*> all;
  for (const SeriesFigures& s : analysis.subjects) all.push_back(&s);
  if (with_pooled) all.push_back(&analysis.pooled);
  return all;
}

}  // namespace

std::string FormatAnalysisTable(const Analysis& analysis, bool with_pooled) {
  std::string out;
  const std::vector<std::string> rules = DescribeExclusions(analysis.rules, analysis.excluded);
  if (!analysis.rules.Any()) {
    out += "Exclusion rules: none\n";
  } else {
    out += "Exclusion rules (in this order):\n";
    for (const std::string& rule : rules) out += "  " + rule + "\n";
  }
  out += "Practice rows left out: " + FormatInteger(static_cast<std::int64_t>(analysis.practice_rows_left_out)) + "\n";
  out +=
      "Rows with help shown left out: " + FormatInteger(static_cast<std::int64_t>(analysis.help_rows_left_out)) + "\n";
  out += "Sessions ended with q (subject withdrew) left out: " +
         FormatInteger(static_cast<std::int64_t>(analysis.withdrawn_sessions_left_out)) + " (" +
         FormatInteger(static_cast<std::int64_t>(analysis.withdrawn_rows_left_out)) + " rows)\n";
  out += "Same-object slides only (" + FormatInteger(static_cast<std::int64_t>(analysis.different_object_rows)) +
         " different-object rows and " + FormatInteger(static_cast<std::int64_t>(analysis.non_answers_left_out)) +
         " rows ended with ESC left out); times are of correct answers.\n\n";
  for (const SeriesFigures* series : Series(analysis, with_pooled))
    AppendSeriesTable(out, *series, analysis.mirror_rows > 0);
  if (with_pooled) {
    AppendGroupTable(out, GroupFiguresOf(analysis));
    out += analysis.subjects.empty() ? std::string("\n") : FormatGroupSection(analysis);
  }
  return out;
}

std::string FormatAnalysisCsv(const Analysis& analysis, bool with_pooled) {
  // One row per series and angle, then one per series for the different-object
  // slides and, when mirror slides have an angle, one per series and angle for
  // them; then the group's row and its rows by angle. Figures of the whole
  // series repeat on its rows; every row names the exclusion rules its figures
  // were made under.
  std::string out = FiguresCsvHeader();
  const std::string exclusions = ExclusionField(analysis.rules, analysis.excluded);
  const auto cell = [&exclusions](FiguresCsvRow row, const AngleFigures& a) {
    row.Set("trials", FormatInteger(a.trials))
        .Set("correct", FormatInteger(a.correct))
        .Set("accuracy", Optional(a.Accuracy(), 6, ""))
        .Set("mean_rt_ms", Optional(a.MeanMs(), 3, ""))
        .Set("median_rt_ms", Optional(a.MedianMs(), 3, ""))
        .Set("se_rt_ms", Optional(a.StandardErrorMs(), 3, ""))
        .Set("inverse_efficiency_ms", Optional(MeasureOf(a, AngleMeasure::kInverseEfficiency), 3, ""))
        .Set("exclusions", exclusions);
    return row;
  };
  const bool mirror = analysis.mirror_rows > 0;
  for (const SeriesFigures* series : Series(analysis, with_pooled)) {
    FiguresCsvRow whole;
    whole.Set("series", series->subject.empty() ? "pooled" : "subject").Set("subject", series->subject);
    if (const auto fit = series->Fit()) {
      whole.Set("intercept_ms", FormatFixed(fit->intercept_ms, 0, 3))
          .Set("slope_ms_per_deg", FormatFixed(fit->slope_ms_per_deg, 0, 6))
          .Set("r_squared", Optional(fit->r_squared, 6, ""));
    }
    if (const auto fit = FitWithoutZero(*series))
      whole.Set("slope_without_0_ms_per_deg", FormatFixed(fit->slope_ms_per_deg, 0, 6));
    whole.Set("quadratic_ms_per_deg2", Optional(QuadraticTermOf(*series), 9, ""));
    if (!series->subject.empty()) {
      const SplitHalf half = SplitHalfOf(*series);
      whole.Set("split_half_r", Optional(half.r, 6, "")).Set("spearman_brown", Optional(half.spearman_brown, 6, ""));
    }
    for (const AngleFigures& a : series->angles)
      out += cell(whole, a).Set("angle_deg", FormatInteger(a.angle_deg)).Line();
    FiguresCsvRow other;
    other.Set("series", "different_object").Set("subject", series->subject);
    out += cell(other, series->different_object).Line();
    if (!mirror) continue;
    other.Set("series", "mirror");
    for (const AngleFigures& a : series->mirror_angles)
      out += cell(other, a).Set("angle_deg", FormatInteger(a.angle_deg)).Line();
  }
  if (!with_pooled) return out;
  const GroupFigures group = GroupFiguresOf(analysis);
  if (group.slope_ms_per_deg) {
    const GroupEstimate& a = *group.intercept_ms;
    const GroupEstimate& b = *group.slope_ms_per_deg;
    FiguresCsvRow row;
    row.Set("series", "group")
        .Set("intercept_ms", FormatFixed(a.mean, 0, 3))
        .Set("slope_ms_per_deg", FormatFixed(b.mean, 0, 6))
        .Set("split_half_r", Optional(group.slope_r, 6, ""))
        .Set("spearman_brown", Optional(group.slope_spearman_brown, 6, ""))
        .Set("subjects", FormatInteger(b.subjects))
        .Set("intercept_ci95_low", Optional(a.ci_low, 3, ""))
        .Set("intercept_ci95_high", Optional(a.ci_high, 3, ""))
        .Set("slope_ci95_low", Optional(b.ci_low, 6, ""))
        .Set("slope_ci95_high", Optional(b.ci_high, 6, ""))
        .Set("d_z", Optional(group.slope_d_z, 6, ""))
        .Set("exclusions", exclusions);
    if (const auto& w = group.slope_without_zero) {
      row.Set("slope_without_0_ms_per_deg", FormatFixed(w->mean, 0, 6))
          .Set("slope_without_0_ci95_low", Optional(w->ci_low, 6, ""))
          .Set("slope_without_0_ci95_high", Optional(w->ci_high, 6, ""));
    }
    if (const auto& q = group.quadratic) {
      row.Set("quadratic_ms_per_deg2", FormatFixed(q->mean, 0, 9))
          .Set("quadratic_ci95_low", Optional(q->ci_low, 9, ""))
          .Set("quadratic_ci95_high", Optional(q->ci_high, 9, ""))
          .Set("quadratic_p", Optional(group.quadratic_p, 6, ""));
    }
    out += row.Line();
  }
  return out + GroupAngleCsvRows(analysis, exclusions);
}

}  // namespace kaze::labdata
