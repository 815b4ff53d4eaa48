// The subject rules, the SD rule's reach, the group by angle and the methods
// paragraph, on a simulated study (SimulatedStudy.h) and on a small table
// worked out by hand; every figure against a computation of the test's own
// from the trials, not from the analysis's structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "labdata/GroupFigures.h"
#include "labdata/LabDataRun.h"
#include "labdata/RotationAnalysis.h"
#include "labdata/SimulatedStudy.h"
#include "platform/Csv.h"
#include "platform/NumberFormat.h"
#include "protocol/AnswerLog.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

using testing::KazeData;
using testing::SimulatedStudy;
using testing::SimulatedTrial;

// Student's t quantile t(0.975, 10), from a printed table.
constexpr double kT975With10 = 2.228138852;

// Takes a log through the parser and the analysis in-process, without the command line, so the
// tests compare numbers and not printed text. Apart from the given rules, the settings keep their
// defaults. gtest evaluates what is streamed after an expectation only when it fails, so error()
// is not read from a good result.
Analysis Analysed(const std::string& log, const ExclusionRules& rules) {
  const auto rows = ParseAnswerLog(log);
  EXPECT_TRUE(rows.has_value()) << rows.error().Message();
  AnalysisSettings settings;
  settings.rules = rules;
  auto analysis = Analyse(rows->rows, settings);
  EXPECT_TRUE(analysis.has_value()) << analysis.error().Message();
  return *analysis;
}

// The rules behind the command line's --above-chance, for tests that call the analysis directly.
// The other rules keep their defaults.
ExclusionRules AboveChance() {
  ExclusionRules rules;
  rules.above_chance = true;
  return rules;
}

// P(X >= k) for X ~ Binomial(n, 1/2), summed term by term.
double BinomialTail(int k, int n) {
  // Each term is C(n, i) / 2^n, computed through logarithms because the factorials would overflow
  // a double for a large n; lgamma(x + 1) is ln x!. For k = 1 and n = 2 the terms are 0.5 and
  // 0.25, so the tail is 0.75. With k above n the loop does not run and the tail is 0.
  double sum = 0;
  for (int i = k; i <= n; ++i)
    sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) - n * std::log(2.0));
  return sum;
}

// Counts for one subject. The correct answers are among the judged ones, so correct is at most
// judged.
struct Tally {
  int correct = 0, judged = 0;
};

// Measured y/n answers per subject, of sessions that did not end with q.
std::map<std::string, Tally> Tallies(const SimulatedStudy& study) {
  // A first pass collects the names, because a q can come after answers the second pass would
  // already have counted. The whole subject is dropped by name, and a q given during practice
  // counts too.
  std::set<std::string> withdrawn;
  for (const SimulatedTrial& t : study.trials)
    if (t.answer == 'q') withdrawn.insert(t.subject);
  std::map<std::string, Tally> tallies;
  for (const SimulatedTrial& t : study.trials) {
    // Practice is skipped before the map is touched, so a subject without measured answers gets no
    // entry at all, not an entry of 0 of 0. Callers have to allow for the missing name.
    if (t.practice || t.answer == 'q' || withdrawn.contains(t.subject)) continue;
    ++tallies[t.subject].judged;
    tallies[t.subject].correct += t.correct ? 1 : 0;
  }
  return tallies;
}

// The subjects left by a one-sided binomial test at 0.05, in study order.
std::vector<std::string> AboveChanceSubjects(const SimulatedStudy& study) {
  const auto tallies = Tallies(study);
  std::vector<std::string> kept;
  for (const auto& who : study.subjects) {
    // Looked up with find because a withdrawn subject has no tally. Going through the study's list
    // and not the map keeps the study's order, where the map would give the names alphabetically.
    const auto found = tallies.find(who.name);
    // The test is strict and one-sided. With 5 answers, 5 correct give 1/32 = 0.03125 and the
    // subject stays; 4 correct give 6/32 = 0.1875 and the subject goes.
    if (found != tallies.end() && BinomialTail(found->second.correct, found->second.judged) < 0.05)
      kept.push_back(who.name);
  }
  return kept;
}

// Each subject's least-squares slope through its mean correct times per angle.
double ReferenceSlope(const SimulatedStudy& study, const std::string& subject, bool without_zero = false) {
  // For each angle, the sum of the times and their number. Averaging within an angle first gives
  // each angle the same weight in the fit, however many correct answers it has.
  std::map<int, std::pair<double, int>> cells;
  for (const SimulatedTrial& t : study.trials) {
    // Only measured, correct answers to same-object slides enter the line; mirror slides and
    // errors would change the means per angle.
    if (t.subject != subject || t.practice || t.mirror || !t.correct || t.answer == 'q') continue;
    // Leaves out the 0 degree cell altogether, so the line is fitted through the remaining angles
    // and not merely weighted differently.
    if (without_zero && t.angle == 0) continue;
    cells[t.angle].first += t.rt_ms;
    ++cells[t.angle].second;
  }
  // Means over the cells, not over the trials: the divisor is the number of angles that have a
  // correct answer.
  double mx = 0, my = 0;
  for (const auto& [angle, cell] : cells) mx += angle, my += cell.first / cell.second;
  mx /= cells.size(), my /= cells.size();
  // The slope is the sum of cross products over the sum of squared angle deviations. Cells of 500,
  // 600 and 700 ms at 0, 20 and 40 degrees have means 20 and 600, so 4000 / 800 = 5 ms per degree.
  // At least two different angles are needed, or the divisor is 0.
  double sxy = 0, sxx = 0;
  for (const auto& [angle, cell] : cells)
    sxy += (angle - mx) * (cell.first / cell.second - my), sxx += (angle - mx) * (angle - mx);
  return sxy / sxx;
}

// Mean, sample SD and the two ends of the confidence interval, all in the unit of the values
// given.
struct Reference {
  double mean, sd, low, high;
};
// The caller supplies t, which must be the quantile for one degree of freedom fewer than there are
// values; nothing here checks that. At least two values are needed for the division by n - 1. For
// 1, 2 and 3 the squares sum to 2, the SD is 1 and the half-width is t / sqrt(3).
Reference MeanWithInterval(const std::vector<double>& v, double t) {
  double mean = 0, squares = 0;
  for (const double x : v) mean += x / v.size();
  for (const double x : v) squares += (x - mean) * (x - mean);
  const double sd = std::sqrt(squares / (v.size() - 1));
  const double half = t * sd / std::sqrt(static_cast<double>(v.size()));
  return {mean, sd, mean - half, mean + half};
}

TEST(SubjectRules, AboveChanceRemovesTheGuesserAndSaysSo) {
  const SimulatedStudy study = testing::MakeSimulatedStudy();
  testing::TempWorkspace workspace;
  // Both logs have to be in the workspace before the command runs, since its arguments name no
  // input file.
  workspace.WriteFile("answers.csv", study.answers);
  workspace.WriteFile("sessions.csv", study.sessions);
  const auto run = KazeData({"analyse", "--above-chance", "--out", "fig.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The expected counts and p come from the simulated trials, so the wording is fixed here but the
  // figures follow the study. at() throws if the guesser has no measured answers.
  const Tally guess = Tallies(study).at("guess");
  const std::string p = FormatFixed(BinomialTail(guess.correct, guess.judged), 0, 3);
  const std::string removed =
      "guess (" + std::to_string(guess.correct) + " of " + std::to_string(guess.judged) + " correct, p = " + p + ")";
  // Matching from the first character also checks that the rules are reported ahead of the tables,
  // with no other text before them.
  EXPECT_TRUE(
      run.out.starts_with("Exclusion rules (in this order):\n  --above-chance: subjects whose accuracy is not "
                          "above chance (one-sided binomial test against 0.5, alpha 0.05) removed: 1 subject: " +
                          removed + "\n"))
      << run.out;
  EXPECT_EQ(run.out.find("Subject guess"), std::string::npos) << "a removed subject has no table";
  EXPECT_EQ(run.out.find("Subject gone"), std::string::npos) << "the withdrawn session is left out";
  EXPECT_NE(run.out.find("Subject fast"), std::string::npos) << "70 % correct is above chance";
  const auto records = ParseCsv(testing::FileText("fig.csv"));
  ASSERT_TRUE(records.has_value());
  for (const CsvRecord& r : *records) {
    if (r.line == 1) continue;
    EXPECT_EQ(r.fields.back(), "above-chance: 1 subject: guess") << r.line;
    EXPECT_NE(r.fields[1], "guess");
  }
  // The test's own binomial tail keeps exactly the subjects the analysis keeps.
  const Analysis a = Analysed(study.answers, AboveChance());
  // Comparing the vectors checks the order as well as the names: the analysis has to list its
  // subjects in study order, as AboveChanceSubjects does.
  std::vector<std::string> names;
  for (const SeriesFigures& s : a.subjects) names.push_back(s.subject);
  EXPECT_EQ(names, AboveChanceSubjects(study));
}

TEST(SubjectRules, TheGroupSlopeAndItsIntervalAgainstTheTrials) {
  const SimulatedStudy study = testing::MakeSimulatedStudy();
  const std::vector<std::string> kept = AboveChanceSubjects(study);
  // Stops the test if the study is changed so that another number of subjects stays, because the
  // constant quantile would then belong to the wrong degrees of freedom and the intervals below
  // would mean nothing.
  ASSERT_EQ(kept.size(), 11u);  // t(0.975, 10) applies
  std::vector<double> slopes, without_zero;
  for (const std::string& s : kept) {
    slopes.push_back(ReferenceSlope(study, s));
    without_zero.push_back(ReferenceSlope(study, s, true));
  }
  // The subjects are the units: one slope each, then mean and interval over the slopes. Pooling
  // the trials would give a different interval.
  const Reference expected = MeanWithInterval(slopes, kT975With10);
  const Reference expected_without = MeanWithInterval(without_zero, kT975With10);

  const GroupFigures group = GroupFiguresOf(Analysed(study.answers, AboveChance()));
  ASSERT_TRUE(group.slope_ms_per_deg);
  EXPECT_EQ(group.slope_ms_per_deg->subjects, 11);
  // The mean does not involve t and is held to 1e-9. The interval's ends are held to 1e-6, because
  // the quantile here is a printed value rounded to nine decimals.
  EXPECT_NEAR(group.slope_ms_per_deg->mean, expected.mean, 1e-9);
  EXPECT_NEAR(*group.slope_ms_per_deg->ci_low, expected.low, 1e-6);
  EXPECT_NEAR(*group.slope_ms_per_deg->ci_high, expected.high, 1e-6);
  // The effect size is the mean slope over the SD of the slopes. It needs no quantile, so the
  // tight tolerance applies again.
  EXPECT_NEAR(*group.slope_d_z, expected.mean / expected.sd, 1e-9);
  EXPECT_NEAR(group.slope_without_zero->mean, expected_without.mean, 1e-9);
  EXPECT_NEAR(*group.slope_without_zero->ci_high, expected_without.high, 1e-6);
  // Every subject's times lie on its line: no departure from it.
  EXPECT_NEAR(group.quadratic->mean, 0.0, 1e-9);

  // Without the rule the guesser's flat line pulls the mean down.
  const GroupFigures all = GroupFiguresOf(Analysed(study.answers, {}));
  // The eleven from before and the guesser. The withdrawn subject stays out even with no rule set.
  EXPECT_EQ(all.slope_ms_per_deg->subjects, 12);
  // A twelfth slope of 0 turns a mean of m into 11m / 12, a drop of m / 12, so a drop of more than
  // 1 ms per degree then needs m above 12.
  EXPECT_LT(all.slope_ms_per_deg->mean, expected.mean - 1.0);
}

// S1 400, 500, 600; S2 600, 800, 700; S3 500, 500, 800 ms at 0, 20 and 40 deg:
// subject means 500, 700, 600, grand mean 600. Normalised (less the subject's
// mean, plus 600): S1 500, 600, 700; S2 500, 700, 600; S3 500, 500, 800. Their
// SDs per angle 0, 100, 100; t(0.975, 2) = 0.95 / sqrt(0.04875) = 4.3026527;
// within half-widths t x SD / sqrt(3) x sqrt(3/2) = 0, 304.2435, 304.2435.
// Raw SDs 100, 173.2051, 100: between half-widths 248.4138, 430.2653, 248.4138.
TEST(SubjectRules, WithinSubjectIntervalsAsWorkedOutByHand) {
  // Indexed by subject, then by angle in steps of 20 degrees.
  const int times[3][3] = {{400, 500, 600}, {600, 800, 700}, {500, 500, 800}};
  // A log begun before the kind columns: its first twenty.
  std::string log =
      CsvLine(std::vector<std::string>(std::begin(kAnswerLogColumns), std::begin(kAnswerLogColumns) + 20));
  // Every row gives exactly twenty fields in the order of the header above, so a change to the
  // first twenty log columns has to be made here too. Each subject has one correct same-object
  // answer per angle, which makes that single time the cell's mean.
  for (int s = 0; s < 3; ++s)
    for (int j = 0; j < 3; ++j)
      log += CsvLine({"2024-05-01T10:00:00+02:00",
                      "rot",
                      "S" + std::to_string(s + 1),
                      "1",
                      "1",
                      "2",
                      "true",
                      std::to_string(20 * j),
                      "y",
                      "y",
                      "true",
                      std::to_string(times[s][j]) + ".000",
                      "1.00",
                      "1",
                      "2",
                      "measured",
                      std::to_string(j + 1),
                      "",
                      "standard",
                      "false"});
  const Analysis a = Analysed(log, {});
  const AngleTable table = AngleTableOf(a.subjects, AngleMeasure::kMeanTime, AngleSlides::kSameObject);
  ASSERT_EQ(table.angles, (std::vector<int>{0, 20, 40}));
  // The intervals are optional, so their presence is asserted before they are dereferenced.
  ASSERT_TRUE(table.intervals);
  const ConditionIntervals& i = *table.intervals;
  const double means[] = {500, 600, 700}, within[] = {0, 304.2435, 304.2435},
               between[] = {248.4138, 430.2653, 248.4138};
  for (int j = 0; j < 3; ++j) {
    // The means are exact whole numbers. The half-widths were worked out to four decimals, hence
    // the wider tolerance below. Both ends are compared, so an interval that is not centred on the
    // mean fails too.
    EXPECT_NEAR(i.mean[j], means[j], 1e-9) << j;
    EXPECT_NEAR(i.within_high[j] - means[j], within[j], 1e-3) << j;
    EXPECT_NEAR(means[j] - i.within_low[j], within[j], 1e-3) << j;
    EXPECT_NEAR(i.between_high[j] - means[j], between[j], 1e-3) << j;
    EXPECT_NEAR(means[j] - i.between_low[j], between[j], 1e-3) << j;
  }
  // The quadratic term of S3 through (0, 500), (20, 500), (40, 800): the second
  // difference 300 over 2 x 20^2.
  EXPECT_NEAR(*QuadraticTermOf(a.subjects[2]), 300.0 / 800.0, 1e-12);
  // The inverse efficiency is the mean time over the accuracy: all correct here.
  const AngleTable ie = AngleTableOf(a.subjects, AngleMeasure::kInverseEfficiency, AngleSlides::kSameObject);
  // Index 1 is 20 degrees: (500 + 800 + 500) / 3 = 600 ms, over an accuracy of 1.
  EXPECT_NEAR(ie.intervals->mean[1], 600.0, 1e-9);
}

TEST(SubjectRules, TheSdRuleSaysWhichCellsItCannotReach) {
  // The fewest values a cell needs so that one can be more than K SD from
  // the mean: the largest distance is (n - 1) / sqrt(n) SD.
  for (const double k : {1.0, 1.4, 2.0, 2.5, 3.0}) {
    // Counts up from three values until the reach exceeds k. For 2.5, eight values reach 7 /
    // sqrt(8) = 2.475, which is not enough, and nine reach 8 / 3 = 2.667, so the answer is 9.
    std::size_t n = 3;
    while ((n - 1) / std::sqrt(static_cast<double>(n)) <= k) ++n;
    EXPECT_EQ(SdRuleNeeds(k), n) << k;
    EXPECT_GT((n - 1) / std::sqrt(static_cast<double>(n)), k);
    // One value fewer must not reach k, which shows that n is the smallest. At n = 3 the search
    // has tried nothing smaller, so there is nothing to compare.
    if (n > 3) {
      EXPECT_LE((n - 2) / std::sqrt(n - 1.0), k);
    }
  }
  const SimulatedStudy study = testing::MakeSimulatedStudy();
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv", study.answers);
  const auto run = KazeData({"analyse", "--above-chance", "--sd", "2.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 11 subjects x 10 angles, each with 2 or 3 correct answers: none in reach of 2.5 SD (9 needed).
  EXPECT_NE(run.out.find("    same-object cells (subject and angle): 110 of 110 cells out of its reach (2 to 3 correct "
                         "answers a cell; it would need 9)\n"),
            std::string::npos)
      << run.out;
  // Different-object answers are pooled over the angles, one cell per subject. Even the smallest,
  // with 25 answers, is beyond the 9 needed, so the line ends without the remark on how many it
  // would need.
  EXPECT_NE(run.out.find("    different-object cells (subject): 0 of 11 cells out of its reach (25 to 30 correct "
                         "answers a cell)\n"),
            std::string::npos)
      << run.out;
}

TEST(SubjectRules, ContradictoryOrImpossibleRulesAreRefused) {
  const SimulatedStudy study = testing::MakeSimulatedStudy();
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv", study.answers);
  // Each message is the complete text after the command's prefix, because the error output is
  // compared as a whole.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--min-rt", "5000", "--max-rt", "100"},
       "--min-rt 5000 is not below --max-rt 100: every answer would be removed"},
      {{"--min-rt", "300", "--max-rt", "300"}, "--min-rt 300 is not below --max-rt 300: every answer would be removed"},
      {{"--min-accuracy", "1.5"}, "--min-accuracy 1.5 is not a proportion from 0 to 1"},
      {{"--min-accuracy", "-0.1"}, "--min-accuracy -0.1 is not a proportion from 0 to 1"},
      {{"--exclude-subject", "nobody"}, "--exclude-subject nobody: no row of the logs has that subject"},
      {{"--exclude-subject", "s10", "--exclude-subject", "s10"}, "--exclude-subject \"s10\" is given twice"},
      {{"--subject", "s10", "--exclude-subject", "s11"},
       "--exclude-subject with --subject: the analysis of one subject removes no other"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"analyse"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = KazeData(arguments);
    // A refused rule ends the command with status 2 and one line of error. Standard output must
    // stay empty, so no figures can appear under rules that were not accepted.
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "kaze-data analyse: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
  // Named twice over, by name and by accuracy: each subject by the first rule that applies.
  const auto run = KazeData({"analyse", "--exclude-subject", "s10", "--exclude-subject", "fast", "--min-accuracy",
                             "0.8", "--out", "fig.csv", "answers.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  --exclude-subject fast: removed by name: fast (50 of 60 correct)\n"), std::string::npos)
      << run.out;
  const auto records = ParseCsv(testing::FileText("fig.csv"));
  // Record 0 is the header, so record 1 is the first row of figures. Subjects removed by name
  // share one entry in the order given, and a semicolon separates it from the next rule.
  EXPECT_EQ((*records)[1].fields.back(), "exclude-subject: 2 subjects: s10, fast; min-accuracy 0.8: 1 subject: guess");
}

TEST(Methods, TheParagraphsNumbersAreTheLogs) {
  const SimulatedStudy study = testing::MakeSimulatedStudy();
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv", study.answers);
  workspace.WriteFile("sessions.csv", study.sessions);
  const auto run = KazeData({"analyse", "--above-chance", "--methods"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& text = run.out;

  const std::vector<std::string> kept = AboveChanceSubjects(study);
  // The counts cover different groups. Practice rows are counted for everyone who did not
  // withdraw, the guesser included, while the cells take only the subjects the rule keeps.
  std::size_t withdrawn_rows = 0, practice = 0;
  std::map<std::pair<std::string, int>, int> same_cells;
  for (const SimulatedTrial& t : study.trials) {
    const bool withdrawn = t.subject == "gone";
    if (withdrawn) ++withdrawn_rows;
    if (t.practice && !withdrawn) ++practice;
    // A cell counts the trials judged, right or wrong, because the paragraph states how many were
    // judged and not how many entered the means.
    if (!t.practice && !t.mirror && std::ranges::find(kept, t.subject) != kept.end())
      ++same_cells[{t.subject, t.angle}];
  }
  // The smallest and the largest cell decide the wording: one number if they agree, otherwise a
  // range. There must be at least one cell, since minmax of an empty range is undefined.
  const auto [fewest, most] = std::ranges::minmax(same_cells | std::views::values);
  std::set<int> angles;
  for (const auto& [cell, n] : same_cells) angles.insert(cell.second);
  // One seed per remaining subject, without removing duplicates. The expected text gives the size
  // of this list as the number of distinct seeds, so the simulated subjects must not share one.
  std::vector<int> seeds;
  for (const auto& who : study.subjects)
    if (std::ranges::find(kept, who.name) != kept.end()) seeds.push_back(who.seed);
  const Tally guess = Tallies(study).at("guess");

  // Fragments that are searched for separately, so the text between them may change without
  // breaking the test.
  const std::vector<std::string> expected = {
      std::to_string(kept.size()) + " subjects contributed " + std::to_string(kept.size()) + " sessions",
      "1 session of 1 subject ended with the subject's withdrawal (q); as the program discards such answers, its " +
          std::to_string(withdrawn_rows) + " rows were left out",
      "Each subject judged " +
          (fewest == most ? std::to_string(fewest) : std::to_string(fewest) + " to " + std::to_string(most)) +
          " same-object trials at each of " + std::to_string(angles.size()) + " angles (0, 20, 40",
      std::to_string(practice) + " practice rows",
      "removed 1 subject, guess (" + std::to_string(guess.correct) + " of " + std::to_string(guess.judged) +
          " correct, p = " + FormatFixed(BinomialTail(guess.correct, guess.judged), 0, 3) + ")",
      "the window's scale 2 (590 x 590 display pixels)",
      "presented by the gpu path at a measured refresh rate of 59.94 Hz, by the program's version " +
          std::string(ProgramVersion()),
      std::to_string(kept.size()) + " sessions showed them in a shuffled order drawn from a logged seed (" +
          std::to_string(seeds.size()) + " distinct seeds, " + std::to_string(*std::ranges::min_element(seeds)) +
          " to " + std::to_string(*std::ranges::max_element(seeds)) + "); the run limit",
      "was 3.",
      "The slides showed 2 objects (ob101 and ob105)",
  };
  for (const std::string& part : expected) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The capital S and the blank matter: they match the heading of a subject's table, while the
  // paragraph itself writes the word in lower case.
  EXPECT_EQ(text.find("Subject "), std::string::npos) << "the paragraph alone";
  // The slope the paragraph gives is the group's.
  std::vector<double> slopes;
  // The same per-subject slopes as in the group test, with the same quantile, so this too rests on
  // eleven subjects remaining. The paragraph rounds to two decimals and the comparison is made on
  // that text.
  for (const std::string& s : kept) slopes.push_back(ReferenceSlope(study, s));
  const Reference slope = MeanWithInterval(slopes, kT975With10);
  EXPECT_NE(text.find("was " + FormatFixed(slope.mean, 0, 2) + " ms/deg (95 % CI " + FormatFixed(slope.low, 0, 2) +
                      " to " + FormatFixed(slope.high, 0, 2) + ")"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kaze::labdata
