#pragma once
// Exclusion rules fixed before the data are seen. First the subjects: those
// named, then those below an accuracy, then those not above chance; then the
// answers: times below a floor or above a ceiling (anticipations, lapses),
// then correct answers further than K standard deviations from the mean of
// their subject and cell. A report prints the rules in force with the
// subjects and rows each removed, so it states its rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/BlockVector.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

struct ExclusionRules {
  std::optional<double> min_rt_ms;             // answers faster than this are removed
  std::optional<double> max_rt_ms;             // answers slower than this are removed
  std::optional<double> sd;                    // K: correct answers beyond mean +/- K x SD are removed
  std::optional<double> min_accuracy;          // subjects with a lower proportion correct are removed
  bool above_chance = false;                   // subjects not above chance (one-sided binomial test) are removed
  std::vector<std::string> excluded_subjects;  // removed by name, as the log has it

  bool AnySubjectRule() const { return min_accuracy || above_chance || !excluded_subjects.empty(); }
  bool AnyTrialRule() const { return min_rt_ms || max_rt_ms || sd; }
  bool Any() const { return AnySubjectRule() || AnyTrialRule(); }
};

// Rules that contradict each other or cannot hold (a floor at or above the
// ceiling, an accuracy outside 0 to 1, one name twice): the reason, naming
// the options; none when the rules can be applied.
std::optional<std::string> RefusedRules(const ExclusionRules& rules);

// The significance level of the test of chance, and the chance level of a
// two-choice judgement.
constexpr double kChanceAlpha = 0.05;
constexpr double kChanceLevel = 0.5;

// P(X >= correct) for X ~ Binomial(judged, 0.5): the one-sided p of the
// subject's accuracy against chance.
double AboveChanceP(int correct, int judged);

enum class SubjectRule { kNamed, kMinAccuracy, kAboveChance };

struct RemovedSubject {
  std::size_t series = 0;  // the subject's place among the trials' subjects
  std::string subject;
  SubjectRule rule = SubjectRule::kNamed;  // the first rule that removed the subject
  int correct = 0, judged = 0;             // of the measured answers, before the trial rules
  double p_above_chance = 1.0;
};

// Where --sd can remove an answer: a group of n values never holds one more
// than (n - 1) / sqrt(n) SD from its mean, so a cell of fewer correct answers
// than `needed` is out of the rule's reach.
struct SdReach {
  std::size_t cells = 0;             // groups of the kind with a correct answer
  std::size_t out_of_reach = 0;      // of them, those with fewer than `needed`
  std::size_t fewest = 0, most = 0;  // correct answers per cell
};

struct ExclusionCounts {
  std::vector<RemovedSubject> removed_subjects;  // in the order of the rules, then of the subjects
  std::size_t rows_of_removed_subjects = 0;
  std::size_t below_min = 0;
  std::size_t above_max = 0;
  std::size_t beyond_sd = 0;
  std::size_t sd_needs = 0;  // the fewest correct answers in a cell the SD rule can reach
  SdReach same_cells;        // subject and angle of same-object slides
  SdReach different_cells;   // subject, the different-object slides together
  std::vector<std::size_t> Removed(SubjectRule rule) const;  // places in removed_subjects
};

// The group of the different-object (mirror) slides beside the angle classes.
constexpr int kDifferentObjectGroup = -1;

// A judged answer (y or n) as the rules see it; 16 bytes, as the analysis
// holds one for every answer.
struct JudgedTrial {
  double rt_ms = 0.0;
  std::uint32_t series : 30 = 0;  // the subject (below 2^30)
  std::uint32_t correct : 1 = 0;
  std::uint32_t removed : 1 = 0;
  std::int16_t group = 0;          // the place of the angle, or kDifferentObjectGroup
  std::int16_t mirror_angle = -1;  // a mirror trial's place of its angle in the tables; -1 for the others
};
// Every answer of an analysis, in time order.
using JudgedTrials = BlockVector<JudgedTrial>;

// The smallest n (3 or more) whose largest possible distance from the mean,
// (n - 1) / sqrt(n) SD, is beyond k SD.
std::size_t SdRuleNeeds(double k);

// The subject rules first (subject `s` of the trials is names[s]), on every
// measured answer; then the fixed cut-offs, on every answer left; then the
// SD rule on what is left, per subject and group, on correct answers only:
// the mean and sample SD of a group of at least three correct answers, every
// one further than K x SD from that mean removed (one pass). Marks the
// removed trials.
ExclusionCounts ApplyExclusions(JudgedTrials& trials, const ExclusionRules& rules,
                                const std::vector<std::string>& names = {});

// The rules in force with the subjects and rows each removed, one line each
// ("none" alone when there is no rule; the SD rule's reach on lines of its
// own after it); the same as one field for a CSV file.
std::vector<std::string> DescribeExclusions(const ExclusionRules& rules, const ExclusionCounts& counts);
std::string ExclusionField(const ExclusionRules& rules, const ExclusionCounts& counts);

}  // namespace kaze::labdata
