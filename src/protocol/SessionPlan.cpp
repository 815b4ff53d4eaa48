#include "protocol/SessionPlan.h"

#include <gmpxx.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/FileNames.h"
#include "protocol/AnswerLog.h"

namespace kaze {

namespace {

constexpr std::size_t kSubjectColumn = AnswerLogColumn("subject");
constexpr std::size_t kSlideBaseColumn = AnswerLogColumn("slide_base");

// The counts of run-limited sequences: At(a, b) is the number of sequences of
// a answers of one kind and b of the other that begin with the first kind and
// never have more than `limit` equal answers in a row. A sequence begins with
// a run of j (1 to limit) of the first kind, followed by a sequence that begins
// with the other kind (or by nothing, when all are used).
class RunLimitedCounts {
 public:
  RunLimitedCounts(std::size_t yes, std::size_t no, std::size_t limit)
      : yes_(yes), no_(no), limit_(limit), side_(std::max(yes, no) + 1), counts_(side_ * side_) {
    // Every count refers only to counts of fewer answers in all.
    for (std::size_t total = 1; total <= yes + no; ++total) {
      for (std::size_t a = 1; a <= std::min(total, side_ - 1); ++a) {
        const std::size_t b = total - a;
        if (!Needed(a, b)) continue;
        mpz_class& count = counts_[a * side_ + b];
        for (std::size_t run = 1; run <= std::min(limit_, a); ++run) count += After(a - run, b);
      }
    }
  }

  // Sequences of all the answers, either kind first.
  mpz_class Total() const {
    if (yes_ + no_ == 0) return 1;
    return At(yes_, no_) + At(no_, yes_);
  }

  // The sequence of the given rank (0 <= rank < Total()), true for y.
  std::vector<bool> Sequence(mpz_class rank) const {
    std::vector<bool> sequence;
    bool kind = true;
    std::size_t a = yes_, b = no_;
    if (rank >= At(yes_, no_)) {
      rank -= At(yes_, no_);
      kind = false;
      std::swap(a, b);
    }
    while (a > 0) {
      std::size_t run = 1;
      for (; run < std::min(limit_, a); ++run) {
        const mpz_class& weight = After(a - run, b);
        if (rank < weight) break;
        rank -= weight;
      }
      sequence.insert(sequence.end(), run, kind);
      // The rest begins with the other kind.
      a -= run;
      std::swap(a, b);
      kind = !kind;
    }
    return sequence;
  }

 private:
  // Only counts of as many answers of each kind as there are get used.
  bool Needed(std::size_t a, std::size_t b) const { return (a <= yes_ && b <= no_) || (a <= no_ && b <= yes_); }
  const mpz_class& At(std::size_t a, std::size_t b) const { return a == 0 ? kZero : counts_[a * side_ + b]; }
  // The sequences that may follow a run that leaves a of its kind and b of the other.
  const mpz_class& After(std::size_t a, std::size_t b) const {
    if (b == 0) return a == 0 ? kOne : kZero;
    return At(b, a);
  }

  inline static const mpz_class kZero{0};
  inline static const mpz_class kOne{1};
  std::size_t yes_, no_, limit_, side_;
  std::vector<mpz_class> counts_;
};

// A number from 0 to bound - 1, every one equally likely: bits drawn 16 at a
// time until a number below the bound comes (each try succeeds with a chance
// above one half).
mpz_class UniformBelow(const mpz_class& bound, RandomSource& random) {
  const std::size_t bits = mpz_sizeinbase(bound.get_mpz_t(), 2);
  constexpr int kTries = 64;
  mpz_class drawn;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    drawn = 0;
    for (std::size_t got = 0; got < bits; got += 16) {
      drawn <<= 16;
      drawn += random.Random(1 << 16);
    }
    const std::size_t extra = (bits + 15) / 16 * 16 - bits;
    drawn >>= static_cast<mp_bitcnt_t>(extra);
    if (drawn < bound) return drawn;
  }
  // Reached with a chance below 2^-64: the last number, folded below the bound.
  return drawn % bound;
}

// The subject's place among the distinct subject names of a base, in the
// order they first appear in the log; a name not there yet comes next.
class SubjectPlace {
 public:
  SubjectPlace(std::string_view slide_base, std::string_view subject)
      : slide_base_(slide_base), name_(LoggedName(subject)) {}

  // False once the place is known: no further row can change it.
  bool Take(const LoggedRow& row) {
    if (row.fields[kSlideBaseColumn] != slide_base_) return true;
    const std::string_view subject = row.fields[kSubjectColumn];
    if (subject == name_) return false;
    if (!seen_.contains(subject)) seen_.emplace(subject);
    return true;
  }
  bool Odd() const { return seen_.size() % 2 == 1; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::string_view slide_base_;
  std::string name_;
  std::unordered_set<std::string, Hash, std::equal_to<>> seen_;  // the names before it
};

}  // namespace

std::vector<std::size_t> PresentationOrder(std::size_t slide_count, std::size_t practice, bool shuffled,
                                           RandomSource& random) {
  std::vector<std::size_t> order(slide_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!shuffled) return order;
  // Fisher-Yates over the measured slides only.
  for (std::size_t i = slide_count; i > practice + 1; --i) {
    const auto span = static_cast<int>(i - practice);
    const std::size_t j = practice + static_cast<std::size_t>(random.Random(span));
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

std::string CountRunLimitedSequences(std::size_t yes, std::size_t no, int max_run) {
  if (max_run < 1) return yes + no == 0 ? "1" : "0";
  return RunLimitedCounts(yes, no, static_cast<std::size_t>(max_run)).Total().get_str();
}

std::optional<std::vector<bool>> DrawRunLimitedSequence(std::size_t yes, std::size_t no, int max_run,
                                                        RandomSource& random) {
  if (max_run < 1) return std::nullopt;
  const RunLimitedCounts counts(yes, no, static_cast<std::size_t>(max_run));
  const mpz_class total = counts.Total();
  if (total == 0) return std::nullopt;
  return counts.Sequence(UniformBelow(total, random));
}

std::vector<std::size_t> RunLimitedOrder(std::string_view correct_keys, std::size_t practice, bool shuffled,
                                         std::optional<int> max_run, RandomSource& random) {
  const std::size_t count = correct_keys.size();
  if (!max_run || !shuffled) return PresentationOrder(count, practice, shuffled, random);
  std::vector<std::size_t> yes, no;  // the measured slides of each answer
  for (std::size_t i = practice; i < count; ++i) (correct_keys[i] == 'y' ? yes : no).push_back(i);
  const auto sequence = DrawRunLimitedSequence(yes.size(), no.size(), *max_run, random);
  if (!sequence) return PresentationOrder(count, practice, shuffled, random);
  const auto shuffle = [&random](std::vector<std::size_t>& slides) {
    for (std::size_t i = slides.size(); i > 1; --i) {
      std::swap(slides[i - 1], slides[static_cast<std::size_t>(random.Random(static_cast<int>(i)))]);
    }
  };
  shuffle(yes);
  shuffle(no);
  std::vector<std::size_t> order(practice);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::size_t next_yes = 0, next_no = 0;
  for (const bool is_yes : *sequence) order.push_back(is_yes ? yes[next_yes++] : no[next_no++]);
  return order;
}

Expected<void, Error> CheckRunLimit(const SlideBase& slides) {
  std::string correct_keys;
  for (const auto& slide : slides.Slides) correct_keys += slide->Correct;
  if (const auto conflict =
          RunLimitConflict(slides.Options, std::string_view(correct_keys).substr(slides.PracticeCount()))) {
    return Unexpected(Error{{}, 0, "The slides changed since the options were read: " + *conflict + ". The test cannot start."});
  }
  return {};
}

// The session's order under every option that shapes it: the slide show and
// the online export call this one function.
std::vector<std::size_t> SessionOrder(const SlideBase& slides, std::size_t practice, RandomSource& random) {
  std::string correct_keys;
  for (const auto& slide : slides.Slides) correct_keys += slide->Correct;
  return RunLimitedOrder(correct_keys, practice, slides.Options.order == SlideOrder::kShuffled, slides.Options.max_run,
                         random);
}

bool SwapsAnswerKeys(std::string_view log_text, std::string_view slide_base, std::string_view subject) {
  SubjectPlace place(slide_base, subject);
  return ReadAnswerLog(log_text, [&place](const LoggedRow& row) { return place.Take(row); }) && place.Odd();
}

bool SwapsAnswerKeysInFile(std::string_view log_file, std::string_view slide_base, std::string_view subject) {
  if (!files::FindIgnoringCase(log_file)) return false;
  SubjectPlace place(slide_base, subject);
  return ReadAnswerLogFile(log_file, [&place](const LoggedRow& row) { return place.Take(row); }) && place.Odd();
}

Expected<void, Error> CheckKeyCounting(const SlideBase& slides) {
  if (slides.Options.answer_keys != AnswerKeys::kAlternate || !files::FindIgnoringCase(kAnswerLogFile)) return {};
  constexpr std::string_view kCannotStart =
      " Alternating answer keys count the subjects in it: the test cannot start until it is repaired or moved.";
  // Only whether it reads: no row is kept.
  const auto log = ReadAnswerLogFile(kAnswerLogFile, [](const LoggedRow&) { return false; });
  if (log) return {};
  Error error = log.error();
  error.reason += (error.line == 0 ? "" : ".") + std::string(kCannotStart);
  return Unexpected(error);
}

char MappedAnswer(char key, bool keys_swapped) {
  if (key == 'z') return keys_swapped ? 'y' : 'n';
  if (key == '/') return keys_swapped ? 'n' : 'y';
  return key;
}

std::string KeysAnswering(char answer, bool keys_swapped) {
  std::string keys;
  for (const char key : {'y', 'n', 'z', '/'})
    if (MappedAnswer(key, keys_swapped) == answer) keys += key;
  return keys;
}

SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, std::string_view subject) {
  const ExperimentOptions& options = slides.Options;
  SessionPlan plan;
  plan.practice = slides.PracticeCount();
  const bool shuffled = options.order == SlideOrder::kShuffled;
  if (shuffled) {
    plan.seed = std::max<std::int64_t>(0, now.count());
    random.Seed(static_cast<std::uint64_t>(*plan.seed));
  }
  plan.order = SessionOrder(slides, plan.practice, random);
  plan.keys_swapped = options.answer_keys == AnswerKeys::kAlternate &&
                      SwapsAnswerKeysInFile(kAnswerLogFile, slides.Name.str(), subject);
  return plan;
}

}  // namespace kaze
