/*
 * Turns a slide base's options and the logged sessions into the plan of one session: seed, slide
 * order and key map. PlanSession seeds the random source, draws the order through
 * RunLimitedOrders, and sets the key map from the subject count that SubjectPlace gathers row by
 * row. Planning itself reports no errors: a run limit that cannot be met gives an unconstrained
 * order, and an unreadable log gives the standard keys. CheckRunLimit and CheckKeyCounting turn
 * those cases into messages, so they have to run before the plan is made.
 */
#include "protocol/SessionPlan.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/FileNames.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/RunLimitedSequences.h"
#include "protocol/SessionLog.h"

namespace kaze {

namespace {

constexpr std::size_t kSubjectColumn = AnswerLogColumn("subject");
constexpr std::size_t kSlideBaseColumn = AnswerLogColumn("slide_base");
constexpr std::size_t kStartedColumn = AnswerLogColumn("session_started");
constexpr std::size_t kSessionStartedColumn = SessionLogColumn("session_started");
constexpr std::size_t kSessionEventColumn = SessionLogColumn("event");
constexpr std::size_t kSessionBaseColumn = SessionLogColumn("slide_base");
constexpr std::size_t kSessionSubjectColumn = SessionLogColumn("subject");

// The subject's place among the distinct subject names of a base, in the
// order their first sessions started (rows of one start time in the order
// read); a name not there yet comes next. Fed the rows of every log of a
// folder, one file after another.
class SubjectPlace {
 public:
  // slide_base is kept as a view, so the caller's text must outlive this object.
  SubjectPlace(std::string_view slide_base, std::string_view subject)
      : slide_base_(slide_base), name_(LoggedName(subject)) {}

  void NextFile() { ++file_; }
  // An answer row, or a session log's row (only a start row names a session's first moment).
  bool TakeAnswer(const LoggedRow& row) {
    return Take(row.fields[kStartedColumn], row.fields[kSlideBaseColumn], row.fields[kSubjectColumn]);
  }
  bool TakeSession(const TableRow& row) {
    if (row.fields[kSessionEventColumn] != kSessionStartEvent) return true;
    return Take(row.fields[kSessionStartedColumn], row.fields[kSessionBaseColumn], row.fields[kSessionSubjectColumn]);
  }
  // Counts the names whose first row sorts before the subject's own; no two names tie, because
  // each row taken has its own read_ number. With A and B logged in that order, B has one name
  // before it and gives true, while a new C has two and gives false.
  bool Odd() const {
    const auto own = first_.find(std::string_view(name_));
    const std::size_t before =
        own == first_.end()
            ? first_.size()
            : static_cast<std::size_t>(std::count_if(first_.begin(), first_.end(),
                                                     [&](const auto& entry) { return entry.second < own->second; }));
    return before % 2 == 1;
  }
  std::optional<std::int64_t> LatestStart() const { return latest_; }

 private:
  // is_transparent, here and in std::equal_to<>, lets find take a string_view, so a std::string is
  // built only for a new name.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Where a name first comes: its session's start, then the file and the row.
  using First = std::tuple<TimeOrderKey, std::size_t, std::size_t>;
  // No path returns false: a later row may carry an earlier start and move a name forward, so
  // reading must not stop early.
  bool Take(std::string_view started, std::string_view slide_base, std::string_view subject) {
    ++read_;
    if (slide_base != slide_base_) return true;
    if (started != last_started_) {  // the rows of a session share it: parsed once
      last_started_.assign(started);
      last_time_ = TimeOrderOf(started);
      // Only a key whose first part is zero or false can raise the latest start; any other key
      // still places the name.
      if (!std::get<0>(last_time_))
        latest_ = std::max(latest_.value_or(std::get<1>(last_time_)), std::get<1>(last_time_));
    }
    auto found = first_.find(subject);
    if (found == first_.end()) {
      first_.emplace(std::string(subject), First{last_time_, file_, read_});
    } else if (First here{last_time_, file_, read_}; here < found->second) {
      // Tuples compare the start first, then file, then row, so a name keeps its earliest start
      // even when a later log holds it.
      found->second = std::move(here);
    }
    return true;
  }

  std::string_view slide_base_;
  std::string name_;
  std::size_t file_ = 0;
  std::size_t read_ = 0;
  std::string last_started_;
  TimeOrderKey last_time_;
  std::unordered_map<std::string, First, Hash, std::equal_to<>> first_;
  std::optional<std::int64_t> latest_;
};

}  // namespace

std::vector<std::size_t> PresentationOrder(std::size_t slide_count, std::size_t practice, bool shuffled,
                                           RandomSource& random) {
  std::vector<std::size_t> order(slide_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!shuffled) return order;
  // Fisher-Yates over the measured slides only.
  for (std::size_t i = slide_count; i > practice + 1; --i) {
    // The slides still to be placed stand at practice to i - 1, and j is picked among them. With 5
    // slides and 2 practice, i = 5 picks from 2 to 4 and i = 4 from 2 to 3; the last one needs no
    // draw.
    const auto span = static_cast<int>(i - practice);
    const std::size_t j = practice + static_cast<std::size_t>(random.Random(span));
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

std::string CountRunLimitedSequences(std::size_t yes, std::size_t no, int max_run) {
  return RunLimitedSequences(yes, no, max_run).Count().Decimal();
}

std::optional<std::vector<bool>> DrawRunLimitedSequence(std::size_t yes, std::size_t no, int max_run,
                                                        RandomSource& random) {
  const RunLimitedSequences sequences(yes, no, max_run);
  // Five y and one n under a limit of 2 have no sequence: the n leaves two places for at most 2 y
  // each.
  if (sequences.Count().IsZero()) return std::nullopt;
  return sequences.Draw(random);
}

RunLimitedOrders::RunLimitedOrders(std::string_view correct_keys, std::size_t practice, bool shuffled,
                                   std::optional<int> max_run)
    : count_(correct_keys.size()), practice_(practice), shuffled_(shuffled) {
  // std::min keeps the unsigned subtraction from wrapping when practice exceeds the slide count.
  // After this return sequences_ is empty, which sends Draw to PresentationOrder.
  if (!max_run || !shuffled || count_ - std::min(practice, count_) > kMaxRunLimitedSlides) return;
  for (std::size_t i = practice; i < count_; ++i) (correct_keys[i] == 'y' ? yes_ : no_).push_back(i);
  sequences_.emplace(yes_.size(), no_.size(), *max_run);
  if (sequences_->Count().IsZero()) sequences_.reset();
}

std::vector<std::size_t> RunLimitedOrders::Draw(RandomSource& random) const {
  if (!sequences_) return PresentationOrder(count_, practice_, shuffled_, random);
  const std::vector<bool> sequence = sequences_->Draw(random);
  // Takes the slides by value, so yes_ and no_ keep file order and one Draw does not affect the
  // next except through the random source.
  const auto shuffled = [&random](std::vector<std::size_t> slides) {
    for (std::size_t i = slides.size(); i > 1; --i) {
      std::swap(slides[i - 1], slides[static_cast<std::size_t>(random.Random(static_cast<int>(i)))]);
    }
    return slides;
  };
  // The answer sequence is drawn first, then the y slides, then the n slides. Changing this order
  // of draws would give different slide orders for the same seeds.
  const std::vector<std::size_t> yes = shuffled(yes_), no = shuffled(no_);
  std::vector<std::size_t> order(practice_);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::size_t next_yes = 0, next_no = 0;
  // The sequence has as many y and n as there are slides of each, so neither index runs past the
  // end. With practice 1, yes {3, 1}, no {2} and the sequence y n y, the order is 0, 3, 2, 1.
  for (const bool is_yes : sequence) order.push_back(is_yes ? yes[next_yes++] : no[next_no++]);
  return order;
}

std::vector<std::size_t> RunLimitedOrder(std::string_view correct_keys, std::size_t practice, bool shuffled,
                                         std::optional<int> max_run, RandomSource& random) {
  return RunLimitedOrders(correct_keys, practice, shuffled, max_run).Draw(random);
}

Expected<void, Error> CheckRunLimit(const SlideBase& slides) {
  // The limit covers the measured slides only, so the practice keys are cut off the front below;
  // substr throws if PracticeCount() exceeds the number of keys.
  std::string correct_keys;
  for (const auto& slide : slides.Slides) correct_keys += slide->Correct;
  if (const auto conflict =
          RunLimitConflict(slides.Options, std::string_view(correct_keys).substr(slides.PracticeCount()))) {
    return Unexpected(
        Error{{}, 0, "The slides changed since the options were read: " + *conflict + ". The test cannot start."});
  }
  return {};
}

// The sessions' orders under every option that shapes them: the slide show
// and the online export use this one function.
RunLimitedOrders SessionOrders(const SlideBase& slides, std::size_t practice) {
  std::string correct_keys;
  for (const auto& slide : slides.Slides) correct_keys += slide->Correct;
  return {correct_keys, practice, slides.Options.order == SlideOrder::kShuffled, slides.Options.max_run};
}

std::vector<std::size_t> SessionOrder(const SlideBase& slides, std::size_t practice, RandomSource& random) {
  return SessionOrders(slides, practice).Draw(random);
}

bool SwapsAnswerKeys(std::string_view log_text, std::string_view slide_base, std::string_view subject) {
  SubjectPlace place(slide_base, subject);
  // The read has to come first because it fills place. If it fails, the rows taken before the
  // failure are ignored.
  return ReadAnswerLog(log_text, [&place](const LoggedRow& row) { return place.TakeAnswer(row); }) && place.Odd();
}

KeyCount CountSubjectsInFolder(const std::filesystem::path& folder, std::string_view slide_base,
                               std::string_view subject) {
  SubjectPlace place(slide_base, subject);
  for (const FolderLog& log : FolderLogs(folder)) {
    // A run's start row comes before its answers.
    if (log.sessions && !ReadLogTableFile(kSessionLogSchema, *log.sessions,
                                          [&place](const TableRow& row) { return place.TakeSession(row); })) {
      // Drops what earlier logs gave too: the result has no swap and no latest start.
      return {};
    }
    if (log.has_answers &&
        !ReadAnswerLogFile(log.answers, [&place](const LoggedRow& row) { return place.TakeAnswer(row); })) {
      return {};
    }
    place.NextFile();
  }
  return {place.Odd(), place.LatestStart()};
}

bool SwapsAnswerKeysInFolder(const std::filesystem::path& folder, std::string_view slide_base,
                             std::string_view subject) {
  return CountSubjectsInFolder(folder, slide_base, subject).keys_swapped;
}

Expected<void, Error> CheckKeyCounting(const SlideBase& slides) {
  if (slides.Options.answer_keys != AnswerKeys::kAlternate) return {};
  constexpr std::string_view kCannotStart =
      " Alternating answer keys count the subjects in it: the test cannot start until it is repaired or moved.";
  const auto cannot_start = [kCannotStart](Error error) {
    error.reason += (error.line == 0 ? "" : ".") + std::string(kCannotStart);
    return Unexpected(std::move(error));
  };
  // Reads the same folder, and the tables in the same order, as the count made for PlanSession;
  // the first log that fails ends the check.
  for (const FolderLog& log : FolderLogs({})) {
    // Only whether they read: no row is kept.
    if (log.sessions) {
      const auto read = ReadLogTableFile(kSessionLogSchema, *log.sessions, [](const TableRow&) { return false; });
      if (!read) return cannot_start(read.error());
    }
    if (!log.has_answers) continue;
    const auto read = ReadAnswerLogFile(log.answers, [](const LoggedRow&) { return false; });
    if (!read) return cannot_start(read.error());
  }
  return {};
}

char MappedAnswer(char key, bool keys_swapped) {
  if (key == 'z') return keys_swapped ? 'y' : 'n';
  if (key == '/') return keys_swapped ? 'n' : 'y';
  return key;
}

std::string KeysAnswering(char answer, bool keys_swapped) {
  std::string keys;
  // Asks MappedAnswer instead of keeping a second table, so the two cannot disagree. The order of
  // the list puts the letter first.
  for (const char key : {'y', 'n', 'z', '/'})
    if (MappedAnswer(key, keys_swapped) == answer) keys += key;
  return keys;
}

SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, std::string_view subject) {
  const bool alternate = slides.Options.answer_keys == AnswerKeys::kAlternate;
  return PlanSession(slides, random, now,
                     alternate ? CountSubjectsInFolder({}, slides.Name.str(), subject) : KeyCount{});
}

SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, const KeyCount& keys) {
  const ExperimentOptions& options = slides.Options;
  SessionPlan plan;
  plan.practice = slides.PracticeCount();
  const bool shuffled = options.order == SlideOrder::kShuffled;
  if (shuffled) {
    // A negative time becomes 0, so the cast to unsigned below keeps the value that the plan
    // records.
    plan.seed = std::max<std::int64_t>(0, now.count());
    random.Seed(static_cast<std::uint64_t>(*plan.seed));
  }
  // Has to follow the seeding, or the recorded seed would not reproduce the order.
  plan.order = SessionOrder(slides, plan.practice, random);
  plan.keys_swapped = options.answer_keys == AnswerKeys::kAlternate && keys.keys_swapped;
  return plan;
}

}  // namespace kaze
