/*
 * Applies the exclusion rules to the judged answers of an analysis and puts what they removed into
 * words. ApplyExclusions takes no trial out: it sets `removed` flags and counts, and the later
 * stages pass over trials already flagged. The subject rules need each subject's whole tally and
 * so run first, the time cut-offs follow, and the SD rule comes last, so that its means are free
 * of the answers already cut. DescribeExclusions and ExclusionField print the counts it returns
 * and must be given the rules that made them. RefusedRules is to be asked beforehand, since
 * ApplyExclusions does not repeat its tests.
 */
#include "labdata/Exclusions.h"

#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "platform/NumberFormat.h"

namespace kaze::labdata {

namespace {

constexpr std::size_t kLeastForSd = 3;  // with two answers neither can stand out

// As typed: the fewest decimals (up to six) that give the value back.
std::string Number(double value) {
  // 2.5 does not come back with no decimals but does with one; 1/3 passes none of the tries and is
  // printed below as 0.333333. The comparison allows 1e-9 because the text is read back through
  // strtod.
  for (int decimals = 0; decimals < 6; ++decimals) {
    std::string text = FormatFixed(value, 0, decimals);
    if (std::abs(std::strtod(text.c_str(), nullptr) - value) < 1e-9) return text;
  }
  return FormatFixed(value, 0, 6);
}

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }
std::string Rows(std::size_t n) { return Count(n) + (n == 1 ? " row" : " rows"); }
std::string Subjects(std::size_t n) { return Count(n) + (n == 1 ? " subject" : " subjects"); }

// The distance from the mean, in sample SDs, of one value when the other n - 1 are all equal,
// which is the farthest a value can get. It grows with n: 1.155 for 3, 1.5 for 4, 1.789 for 5,
// 2.041 for 6.
double LargestZ(std::size_t n) { return static_cast<double>(n - 1) / std::sqrt(static_cast<double>(n)); }

struct Tally {
  int correct = 0, judged = 0;
};

// Which subjects the rules remove, each by the first rule (in the order named,
// accuracy, chance) that applies.
std::vector<RemovedSubject> SubjectsRemoved(const std::vector<Tally>& tallies, const ExclusionRules& rules,
                                            const std::vector<std::string>& names) {
  std::vector<RemovedSubject> removed;
  std::vector<bool> gone(tallies.size(), false);
  // Setting `gone` is what keeps a later rule from listing the subject again. The name stays empty
  // when the caller gave none for that place.
  const auto remove = [&](std::size_t s, SubjectRule rule) {
    gone[s] = true;
    removed.push_back({s, s < names.size() ? names[s] : std::string(), rule, tallies[s].correct, tallies[s].judged,
                       AboveChanceP(tallies[s].correct, tallies[s].judged)});
  };
  for (std::size_t s = 0; s < tallies.size(); ++s) {
    if (s < names.size() && std::ranges::find(rules.excluded_subjects, names[s]) != rules.excluded_subjects.end())
      remove(s, SubjectRule::kNamed);
  }
  if (rules.min_accuracy) {
    for (std::size_t s = 0; s < tallies.size(); ++s) {
      const Tally& t = tallies[s];
      // A proportion equal to the limit stays: with 0.75, 60 of 80 is kept and 59 of 80 (0.7375)
      // goes. Subjects without a judged answer are passed over, which also avoids a division by
      // zero.
      if (!gone[s] && t.judged > 0 && static_cast<double>(t.correct) / t.judged < *rules.min_accuracy)
        remove(s, SubjectRule::kMinAccuracy);
    }
  }
  // A p equal to alpha removes as well. Of 10 answers, 8 correct give p = 56/1024 = 0.055 and the
  // subject goes; 9 correct give 11/1024 = 0.011 and the subject stays.
  if (rules.above_chance) {
    for (std::size_t s = 0; s < tallies.size(); ++s)
      if (!gone[s] && AboveChanceP(tallies[s].correct, tallies[s].judged) >= kChanceAlpha)
        remove(s, SubjectRule::kAboveChance);
  }
  return removed;
}

void CountReach(SdReach& reach, std::size_t n, std::size_t needed) {
  // `fewest` starts at 0, so the first cell has to set it outright; a plain minimum would stay at
  // 0.
  reach.fewest = reach.cells == 0 ? n : std::min(reach.fewest, n);
  reach.most = std::max(reach.most, n);
  ++reach.cells;
  if (n < needed) ++reach.out_of_reach;
}

std::string SubjectFigures(const RemovedSubject& r) {
  std::string text = r.subject + " (" + FormatInteger(r.correct) + " of " + FormatInteger(r.judged) + " correct";
  if (r.rule == SubjectRule::kAboveChance) text += ", p = " + FormatFixed(r.p_above_chance, 0, 3);
  return text + ")";
}

// The subjects a rule removed: "1 subject: G (38 of 80 correct, p = 0.69)".
std::string SubjectsOf(const ExclusionCounts& counts, SubjectRule rule, bool with_figures) {
  const std::vector<std::size_t> places = counts.Removed(rule);
  std::string text = Subjects(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const RemovedSubject& r = counts.removed_subjects[places[i]];
    text += (i == 0 ? ": " : ", ") + (with_figures ? SubjectFigures(r) : r.subject);
  }
  return text;
}

std::string Reach(const SdReach& reach, std::string_view kind, std::size_t needed) {
  std::string text = "    " + std::string(kind) + ": " + Count(reach.out_of_reach) + " of " + Count(reach.cells) +
                     " cells out of its reach";
  // Without a cell there are no figures to give, and the text ends after "0 of 0 cells out of its
  // reach". The count needed is added only when some cell falls short of it.
  if (reach.cells > 0) text += " (" + Count(reach.fewest) + " to " + Count(reach.most) + " correct answers a cell";
  if (reach.cells > 0) text += reach.out_of_reach > 0 ? "; it would need " + Count(needed) + ")" : ")";
  return text;
}

}  // namespace

std::optional<std::string> RefusedRules(const ExclusionRules& rules) {
  if (rules.min_rt_ms && rules.max_rt_ms && *rules.min_rt_ms >= *rules.max_rt_ms)
    return "--min-rt " + Number(*rules.min_rt_ms) + " is not below --max-rt " + Number(*rules.max_rt_ms) +
           ": every answer would be removed";
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (rules.min_accuracy && !(*rules.min_accuracy >= 0.0 && *rules.min_accuracy <= 1.0))
    return "--min-accuracy " + Number(*rules.min_accuracy) + " is not a proportion from 0 to 1";
  std::set<std::string> seen;
  for (const std::string& name : rules.excluded_subjects)
    if (!seen.insert(name).second) return "--exclude-subject \"" + name + "\" is given twice";
  return std::nullopt;
}

double AboveChanceP(int correct, int judged) {
  // The chance of at least 0 correct is 1. Returning here also keeps correct - 1 below from going
  // negative.
  if (judged <= 0 || correct <= 0) return 1.0;
  const boost::math::binomial_distribution<double> chance(judged, kChanceLevel);
  // The complement at correct - 1 is P(X > correct - 1), which for whole numbers is P(X >=
  // correct). Asking for the complement instead of computing 1 - cdf keeps the precision of a very
  // small p.
  return boost::math::cdf(boost::math::complement(chance, correct - 1));
}

std::vector<std::size_t> ExclusionCounts::Removed(SubjectRule rule) const {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < removed_subjects.size(); ++i)
    if (removed_subjects[i].rule == rule) places.push_back(i);
  return places;
}

std::size_t SdRuleNeeds(double k) {
  // For k = 2, five answers reach 1.789 and six reach 2.041, so the result is 6; for k = 3 it is
  // 11. LargestZ grows about as the square root of n, so the loop ends for a finite k.
  std::size_t n = kLeastForSd;
  while (LargestZ(n) <= k) ++n;
  return n;
}

ExclusionCounts ApplyExclusions(JudgedTrials& trials, const ExclusionRules& rules,
                                const std::vector<std::string>& names) {
  ExclusionCounts counts;
  if (rules.AnySubjectRule()) {
    std::vector<Tally> tallies;
    for (const JudgedTrial& trial : trials) {
      // Tallies are indexed by `series` and grow to the highest one met; a number in between that
      // no trial carries keeps a tally of 0 of 0.
      if (trial.series >= tallies.size()) tallies.resize(trial.series + 1);
      ++tallies[trial.series].judged;
      tallies[trial.series].correct += trial.correct ? 1 : 0;
    }
    counts.removed_subjects = SubjectsRemoved(tallies, rules, names);
    std::vector<bool> gone(tallies.size(), false);
    for (const RemovedSubject& r : counts.removed_subjects) gone[r.series] = true;
    for (JudgedTrial& trial : trials) {
      if (!gone[trial.series]) continue;
      trial.removed = true;
      ++counts.rows_of_removed_subjects;
    }
  }
  for (JudgedTrial& trial : trials) {
    if (trial.removed) continue;
    // A time equal to a cut-off stays, and an answer is counted under one cut-off at most. Wrong
    // answers are cut here as well as correct ones, unlike under the SD rule.
    if (rules.min_rt_ms && trial.rt_ms < *rules.min_rt_ms) {
      trial.removed = true;
      ++counts.below_min;
    } else if (rules.max_rt_ms && trial.rt_ms > *rules.max_rt_ms) {
      trial.removed = true;
      ++counts.above_max;
    }
  }
  if (!rules.sd) return counts;
  counts.sd_needs = SdRuleNeeds(*rules.sd);
  // The groups hold pointers into `trials`, which stay good because from here on only flags of its
  // elements change. The different-object answers of a subject share one key, so they form a
  // single cell whatever their angle.
  std::map<std::pair<std::size_t, int>, std::vector<JudgedTrial*>> groups;
  for (JudgedTrial& trial : trials)
    if (!trial.removed && trial.correct) groups[{std::size_t{trial.series}, int{trial.group}}].push_back(&trial);
  for (auto& [key, members] : groups) {
    const std::size_t n = members.size();
    // Counted before the size test below, so that cells too small for an SD still show up in the
    // report as out of reach.
    CountReach(key.second == kDifferentObjectGroup ? counts.different_cells : counts.same_cells, n, counts.sd_needs);
    if (n < kLeastForSd) continue;
    double sum = 0.0;
    for (const JudgedTrial* t : members) sum += t->rt_ms;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const JudgedTrial* t : members) squares += (t->rt_ms - mean) * (t->rt_ms - mean);
    const double sd = std::sqrt(squares / static_cast<double>(n - 1));
    for (JudgedTrial* t : members) {
      // Mean and SD were taken before any member was marked, so one removal does not move the
      // limits for the others. With K = 2, five times of 500 and one of 1100 give mean 600 and SD
      // 244.9; 1100 lies 2.04 SD away and is removed.
      if (std::abs(t->rt_ms - mean) > *rules.sd * sd) {
        t->removed = true;
        ++counts.beyond_sd;
      }
    }
  }
  return counts;
}

std::vector<std::string> DescribeExclusions(const ExclusionRules& rules, const ExclusionCounts& counts) {
  std::vector<std::string> lines;
  for (const std::string& name : rules.excluded_subjects) {
    // A name in the rules need not belong to a subject of the trials, so it is looked up among
    // those removed; when it is not there, the line says so in place of the figures.
    const auto found = std::ranges::find_if(counts.removed_subjects, [&name](const RemovedSubject& r) {
      return r.rule == SubjectRule::kNamed && r.subject == name;
    });
    lines.push_back("--exclude-subject " + name + ": removed by name: " +
                    (found != counts.removed_subjects.end() ? SubjectFigures(*found)
                                                            : "no measured answer of the subject was left"));
  }
  if (rules.min_accuracy)
    lines.push_back(
        "--min-accuracy " + Number(*rules.min_accuracy) + ": subjects with fewer than " + Number(*rules.min_accuracy) +
        " of their measured answers correct removed: " + SubjectsOf(counts, SubjectRule::kMinAccuracy, true));
  if (rules.above_chance)
    lines.push_back(
        "--above-chance: subjects whose accuracy is not above chance (one-sided binomial test against "
        "0.5, alpha 0.05) removed: " +
        SubjectsOf(counts, SubjectRule::kAboveChance, true));
  if (rules.AnySubjectRule())
    lines.push_back("the removed subjects' answers: " + Rows(counts.rows_of_removed_subjects));
  if (rules.min_rt_ms)
    lines.push_back("--min-rt " + Number(*rules.min_rt_ms) + ": answers faster than " + Number(*rules.min_rt_ms) +
                    " ms removed: " + Rows(counts.below_min));
  if (rules.max_rt_ms)
    lines.push_back("--max-rt " + Number(*rules.max_rt_ms) + ": answers slower than " + Number(*rules.max_rt_ms) +
                    " ms removed: " + Rows(counts.above_max));
  if (rules.sd) {
    lines.push_back(
        "--sd " + Number(*rules.sd) + ": correct answers beyond mean +/- " + Number(*rules.sd) +
        " SD of their subject and angle (3 or more answers), after the cut-offs, removed: " + Rows(counts.beyond_sd));
    lines.push_back("  it can remove an answer only from a cell of " + Count(counts.sd_needs) +
                    " or more correct answers (n answers are never more than (n - 1)/sqrt(n) SD from their mean):");
    lines.push_back(Reach(counts.same_cells, "same-object cells (subject and angle)", counts.sd_needs));
    lines.push_back(Reach(counts.different_cells, "different-object cells (subject)", counts.sd_needs));
  }
  if (lines.empty()) lines.emplace_back("none");
  return lines;
}

std::string ExclusionField(const ExclusionRules& rules, const ExclusionCounts& counts) {
  std::string field;
  // Parts are joined by semicolons because the subjects within a part are already separated by
  // commas.
  const auto add = [&field](const std::string& part) { field += (field.empty() ? "" : "; ") + part; };
  if (!rules.excluded_subjects.empty()) add("exclude-subject: " + SubjectsOf(counts, SubjectRule::kNamed, false));
  if (rules.min_accuracy)
    add("min-accuracy " + Number(*rules.min_accuracy) + ": " + SubjectsOf(counts, SubjectRule::kMinAccuracy, false));
  if (rules.above_chance) add("above-chance: " + SubjectsOf(counts, SubjectRule::kAboveChance, false));
  if (rules.min_rt_ms) add("min-rt " + Number(*rules.min_rt_ms) + " ms: " + Rows(counts.below_min));
  if (rules.max_rt_ms) add("max-rt " + Number(*rules.max_rt_ms) + " ms: " + Rows(counts.above_max));
  if (rules.sd) add("sd " + Number(*rules.sd) + ": " + Rows(counts.beyond_sd));
  return field.empty() ? std::string("none") : field;
}

}  // namespace kaze::labdata
