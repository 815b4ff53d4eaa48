// The exclusion rules and the figures a paper reports, on small logs worked
// out by hand, and against a reference computed here from the raw times
// without the analysis's own structures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/GroupFigures.h"
#include "labdata/LabDataCommand.h"
#include "labdata/RotationAnalysis.h"
#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

// One answer of a made-up log. The position in the list matters: it gives the trial number and the
// order in which answers fall into the odd and even halves.
struct Trial {
  const char* subject;
  int angle;  // -1: a different-object slide
  bool correct;
  int rt_ms;
};

// Writes the trials as the text of an answer log, so that the tests go through the real parser.
// The trial number runs on across subjects and does not restart: in kStudy, Q's first row is
// number 15.
std::string LogOf(const std::vector<Trial>& trials) {
  std::string text = AnswerLogHeader();
  int n = 0;
  for (const Trial& t : trials) {
    ++n;
    const bool same = t.angle >= 0;
    // The fields stand in the order of AnswerLogHeader's columns, so a change to the columns has
    // to be followed here. A different-object slide has an empty angle, not -1.
    text += CsvLine({"2024-05-01T10:00:00+02:00",
                     "rot",
                     t.subject,
                     std::to_string(n),
                     "1",
                     same ? "2" : "15",
                     same ? "true" : "false",
                     same ? std::to_string(t.angle) : "",
                     "y",
                     t.correct ? "y" : "n",
                     t.correct ? "true" : "false",
                     std::to_string(t.rt_ms) + ".000",
                     "1.00",
                     "1",
                     "2",
                     "measured",
                     std::to_string(n),
                     "",
                     "standard",
                     "false",
                     "",
                     "",
                     same ? "same" : "different",
                     ""});
  }
  return text;
}

// Parses and analyses the trials with the given rules; by default no row is excluded.
Analysis Analysed(const std::vector<Trial>& trials, const ExclusionRules& rules = {}) {
  const auto log = ParseAnswerLog(LogOf(trials));
  EXPECT_TRUE(log.has_value());
  AnalysisSettings settings;
  settings.rules = rules;
  auto analysis = Analyse(log->rows, settings);
  EXPECT_TRUE(analysis.has_value()) << analysis.error().Message();
  return *analysis;
}

// P: 0 deg 1000, 1100, 1200; 60 deg 1600, a wrong answer, 1900; 120 deg 2000,
// 2400, 2200, 2600; 180 deg only a wrong answer. Means 1100, 1750, 2300.
// Mirror slides 700, 800 correct, one wrong.
// Q: 0 deg 800; 40 deg 900, 1000; 180 deg 1700, a wrong answer, 1500.
const std::vector<Trial> kStudy = {
    {"P", 0, true, 1000},   {"P", 60, true, 1600},  {"P", 120, true, 2000},  {"P", 0, true, 1100},
    {"P", 60, false, 3000}, {"P", 120, true, 2400}, {"P", 180, false, 2500}, {"P", 0, true, 1200},
    {"P", 60, true, 1900},  {"P", 120, true, 2200}, {"P", 120, true, 2600},  {"P", -1, true, 700},
    {"P", -1, false, 900},  {"P", -1, true, 800},   {"Q", 0, true, 800},     {"Q", 40, true, 900},
    {"Q", 180, true, 1700}, {"Q", 40, true, 1000},  {"Q", 180, false, 400},  {"Q", 180, true, 1500},
};

TEST(GroupFigures, PerSubjectFiguresAsWorkedOutByHand) {
  const Analysis a = Analysed(kStudy);
  ASSERT_EQ(a.subjects.size(), 2u);
  // P appears first in the log and also sorts first by name.
  const SeriesFigures& p = a.subjects[0];
  // Through (0, 1100), (60, 1750), (120, 2300): sxx 7200, sxy 72000.
  EXPECT_NEAR(p.Fit()->slope_ms_per_deg, 10.0, 1e-12);
  // The mean of the three points is (60, 1716.67), so the intercept is 1716.67 - 10 x 60.
  EXPECT_NEAR(p.Fit()->intercept_ms, 1116.6666667, 1e-6);
  // The index is the angle divided by 20: 3 is 60 degrees, 9 is 180 degrees.
  EXPECT_NEAR(*p.angles[3].Accuracy(), 2.0 / 3.0, 1e-12);
  // The wrong answer counts as a trial but gives no time. The angle thus has no mean and adds no
  // point to the line above.
  EXPECT_EQ(p.angles[9].trials, 1);
  EXPECT_FALSE(p.angles[9].MeanMs());
  // Mirror slides apart: 2 of 3 correct, 750 ms.
  EXPECT_EQ(p.different_object.trials, 3);
  EXPECT_NEAR(*p.different_object.Accuracy(), 2.0 / 3.0, 1e-12);
  // (700 + 800) / 2; the wrong answer's 900 ms stays out.
  EXPECT_DOUBLE_EQ(*p.different_object.MeanMs(), 750.0);
  EXPECT_EQ(a.pooled.different_object.trials, 3);

  // Odd trials: 0 deg 1000, 1200 -> 1100; 60 deg 1600; 120 deg 2000, 2200 -> 2100.
  // Even: 1100; 1900; 2400, 2600 -> 2500. Slopes 1000/120 and 1400/120;
  // r of (1100, 1600, 2100) with (1100, 1900, 2500) = 700000 / sqrt(500000 x 986666.67).
  const SplitHalf half = SplitHalfOf(p);
  // The halves alternate over the correct answers of each angle, not over trial numbers. At 60
  // degrees 1900 is the third answer but the second correct one, so it is even. 180 degrees has no
  // correct answer, which leaves three angles.
  EXPECT_EQ(half.angles, 3);
  EXPECT_NEAR(half.odd->slope_ms_per_deg, 1000.0 / 120.0, 1e-9);
  EXPECT_NEAR(half.even->slope_ms_per_deg, 1400.0 / 120.0, 1e-9);
  EXPECT_NEAR(*half.r, 0.9966167, 1e-6);
  EXPECT_NEAR(*half.spearman_brown, 0.9983055, 1e-6);
  // Q: two angles with two correct answers: the halves' lines, but no r.
  const SplitHalf q = SplitHalfOf(a.subjects[1]);
  // Q's single answer at 0 degrees fills only the odd half, so 40 and 180 degrees remain. Odd is
  // 900 and 1700, even is 1000 and 1500, each over 140 degrees.
  EXPECT_EQ(q.angles, 2);
  EXPECT_NEAR(q.odd->slope_ms_per_deg, 800.0 / 140.0, 1e-9);
  EXPECT_NEAR(q.even->slope_ms_per_deg, 500.0 / 140.0, 1e-9);
  EXPECT_FALSE(q.r);
}

// The reference: means and lines from the raw times, the t quantile in closed
// form (one degree of freedom: tan(pi (p - 1/2)); two: (2p - 1) / sqrt(2p(1 - p))).
struct Line {
  // ReferenceLine returns these by position, so their order must stay intercept, then slope.
  double intercept, slope;
};
// Least squares through the mean correct time of each angle. Each angle weighs the same, however
// many answers it has. The subject needs correct answers at two or more angles, or sxx is zero.
Line ReferenceLine(const std::vector<Trial>& trials, const std::string& subject) {
  std::vector<double> x, y;
  // Only multiples of 20 are looked at; a trial at another angle would be left out silently.
  for (int angle = 0; angle <= 180; angle += 20) {
    double sum = 0;
    int n = 0;
    for (const Trial& t : trials)
      if (t.subject == subject && t.angle == angle && t.correct) sum += t.rt_ms, ++n;
    if (n > 0) x.push_back(angle), y.push_back(sum / n);
  }
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / x.size(), my += y[i] / y.size();
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return {my - sxy / sxx * mx, sxy / sxx};
}

TEST(GroupFigures, GroupMeanAndConfidenceIntervalAgainstAReference) {
  // 0.975 is the upper end of a two-sided 95% interval, which leaves 2.5% on each side.
  const double t1 = std::tan(std::numbers::pi * (0.975 - 0.5));
  EXPECT_NEAR(t1, 12.7062047, 1e-6);
  EXPECT_NEAR(StudentT(0.975, 1), t1, 1e-9);
  const double t2 = (2 * 0.975 - 1) / std::sqrt(2 * 0.975 * 0.025);
  EXPECT_NEAR(StudentT(0.975, 2), t2, 1e-9);

  const Line p = ReferenceLine(kStudy, "P"), q = ReferenceLine(kStudy, "Q");
  const GroupFigures g = GroupFiguresOf(Analysed(kStudy));
  ASSERT_TRUE(g.slope_ms_per_deg);
  EXPECT_EQ(g.slope_ms_per_deg->subjects, 2);
  // For two values the standard error is half their distance: the SD is |d| / sqrt(2), divided by
  // sqrt(2) again for two subjects.
  const double mean = (p.slope + q.slope) / 2, half_width = t1 * std::abs(p.slope - q.slope) / 2;
  EXPECT_NEAR(g.slope_ms_per_deg->mean, mean, 1e-9);
  EXPECT_NEAR(*g.slope_ms_per_deg->ci_low, mean - half_width, 1e-9);
  EXPECT_NEAR(*g.slope_ms_per_deg->ci_high, mean + half_width, 1e-9);
  const double intercept = (p.intercept + q.intercept) / 2;
  EXPECT_NEAR(g.intercept_ms->mean, intercept, 1e-9);
  EXPECT_NEAR(*g.intercept_ms->ci_high - intercept, t1 * std::abs(p.intercept - q.intercept) / 2, 1e-9);
  EXPECT_FALSE(g.slope_r) << "two subjects give no correlation";

  // A third subject: two degrees of freedom, and the slope reliability across three subjects.
  std::vector<Trial> three = kStudy;
  // Two correct answers at each angle give R both halves: odd 600 and 900, slope 3; even 700 and
  // 1100, slope 4.
  for (const Trial t :
       {Trial{"R", 0, true, 600}, Trial{"R", 0, true, 700}, Trial{"R", 100, true, 900}, Trial{"R", 100, true, 1100}})
    three.push_back(t);
  const Line r = ReferenceLine(three, "R");
  const GroupFigures g3 = GroupFiguresOf(Analysed(three));
  const std::vector<double> slopes{p.slope, q.slope, r.slope};
  const double m3 = (slopes[0] + slopes[1] + slopes[2]) / 3;
  double squares = 0;
  for (const double s : slopes) squares += (s - m3) * (s - m3);
  // The sample SD divides by n - 1 = 2, and the standard error then by sqrt(3).
  EXPECT_NEAR(*g3.slope_ms_per_deg->ci_high, m3 + t2 * std::sqrt(squares / 2) / std::sqrt(3.0), 1e-9);
  // Q counts here although it has no r of its own: only the slopes of its two halves are needed.
  EXPECT_EQ(g3.reliability_subjects, 3);
  // Odd-half slopes 1000/120, 800/140, 300/100; even 1400/120, 500/140, 400/100.
  const std::vector<double> odd{1000.0 / 120, 800.0 / 140, 3.0}, even{1400.0 / 120, 500.0 / 140, 4.0};
  // Correlates the odd-half slopes with the even-half slopes across subjects. Correlation itself
  // is held against known values in the next test.
  EXPECT_NEAR(*g3.slope_r, *Correlation(odd, even), 1e-12);
  EXPECT_NEAR(*g3.slope_spearman_brown, 2 * *g3.slope_r / (1 + *g3.slope_r), 1e-12);
}

TEST(GroupFigures, CorrelationAndSpearmanBrownEdges) {
  EXPECT_NEAR(*Correlation({1, 2, 3}, {2, 4, 6}), 1.0, 1e-12);
  EXPECT_NEAR(*Correlation({1, 2, 3}, {3, 2, 1}), -1.0, 1e-12);
  EXPECT_FALSE(Correlation({1, 2}, {1, 2}));        // fewer than three pairs
  EXPECT_FALSE(Correlation({1, 1, 1}, {1, 2, 3}));  // no spread
  // The formula 2r / (1 + r) would divide by zero at -1.
  EXPECT_FALSE(SpearmanBrown(-1.0));
  EXPECT_NEAR(*SpearmanBrown(0.5), 2.0 / 3.0, 1e-12);
  EXPECT_FALSE(EstimateOf({}));
  // With one subject there are zero degrees of freedom, so no spread can be estimated.
  EXPECT_FALSE(EstimateOf({5.0})->ci_low) << "one subject: a mean, no interval";
}

// A: 0 deg 100 (below the floor), 500, 520, 540, 2000 correct and 6000 wrong
// (above the ceiling); after the cut-offs 500, 520, 540, 2000: mean 890, SD
// 740.18, and 2000 is 1110 from the mean, beyond 1.4 SD (1036.3). 20 deg:
// only two answers, which the SD rule leaves. Mirror slides 400, 410, 420,
// 3000: mean 1057.5, SD 1295.0; 3000 is beyond 1.4 SD (1813.0).
const std::vector<Trial> kExclusions = {
    {"A", 0, true, 100},  {"A", 0, true, 500},   {"A", 0, true, 520},  {"A", 0, true, 540},
    {"A", 0, true, 2000}, {"A", 0, false, 6000}, {"A", 20, true, 600}, {"A", 20, true, 1650},
    {"A", -1, true, 400}, {"A", -1, true, 410},  {"A", -1, true, 420}, {"A", -1, true, 3000},
};

// An empty optional leaves its rule switched off.
ExclusionRules TrialRules(std::optional<double> min_rt, std::optional<double> max_rt, std::optional<double> sd) {
  ExclusionRules rules;
  rules.min_rt_ms = min_rt;
  rules.max_rt_ms = max_rt;
  rules.sd = sd;
  return rules;
}

TEST(Exclusions, EachRuleRemovesTheRowsWorkedOutByHand) {
  const Analysis a = Analysed(kExclusions, TrialRules(150.0, 5000.0, 1.4));
  EXPECT_EQ(a.excluded.below_min, 1u);
  // The 6000 ms answer is wrong, so the cut-offs apply to wrong answers as well as correct ones.
  EXPECT_EQ(a.excluded.above_max, 1u);
  // The 2000 at 0 degrees and the 3000 of the mirror slides, which form a group of their own.
  EXPECT_EQ(a.excluded.beyond_sd, 2u);
  const SeriesFigures& s = a.subjects[0];
  EXPECT_EQ(s.angles[0].trials, 3);
  EXPECT_DOUBLE_EQ(*s.angles[0].MeanMs(), 520.0);
  EXPECT_DOUBLE_EQ(*s.angles[0].Accuracy(), 1.0) << "the wrong answer went with the ceiling";
  // 600 and 1650 lie far apart, but the SD rule needs three answers.
  EXPECT_EQ(s.angles[1].trials, 2);
  EXPECT_EQ(s.different_object.trials, 3);
  EXPECT_DOUBLE_EQ(*s.different_object.MeanMs(), 410.0);

  // Each rule alone, and a factor that keeps both outliers: four answers are
  // never further than 3 / sqrt(4) = 1.5 SD from their mean.
  EXPECT_EQ(Analysed(kExclusions, TrialRules(150.0, {}, {})).subjects[0].angles[0].trials, 5);
  EXPECT_EQ(Analysed(kExclusions, TrialRules({}, 5000.0, {})).subjects[0].angles[0].trials, 5);
  // 2000 lies 1110 / 740.18, just under 1.5 SD, from its mean: beyond a factor of 1.4, within 1.6.
  EXPECT_EQ(Analysed(kExclusions, TrialRules(150.0, 5000.0, 1.6)).excluded.beyond_sd, 0u);
  // Without the floor, 100 joins the group: mean 732, SD 761.9; 2000 is still beyond 1.4 SD (1066.7).
  const Analysis no_floor = Analysed(kExclusions, TrialRules({}, {}, 1.4));
  EXPECT_EQ(no_floor.excluded.beyond_sd, 2u);
  // Six answers less the 2000. The wrong 6000 stays, since the SD rule looks at correct answers
  // only.
  EXPECT_EQ(no_floor.subjects[0].angles[0].trials, 5);
  const Analysis none = Analysed(kExclusions);
  EXPECT_EQ(none.subjects[0].angles[0].trials, 6);
  EXPECT_EQ(DescribeExclusions(none.rules, none.excluded), std::vector<std::string>{"none"});
}

TEST(Exclusions, TheCommandPrintsTheRulesAndWritesThemIntoTheFigures) {
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv", LogOf(kExclusions));
  // No input is named, so analyse reads the answers.csv just written to the workspace.
  const char* argv[] = {"kaze-data", "analyse", "--min-rt", "150",     "--max-rt",        "5000",
                        "--sd",      "1.4",     "--out",    "fig.csv", "--plot-accuracy", "acc.png"};
  std::ostringstream out, err;
  ASSERT_EQ(RunLabData(static_cast<int>(std::size(argv)), argv, out, err), 0) << err.str();
  EXPECT_TRUE(out.str().starts_with(
      "Exclusion rules (in this order):\n"
      "  --min-rt 150: answers faster than 150 ms removed: 1 row\n"
      "  --max-rt 5000: answers slower than 5000 ms removed: 1 row\n"
      "  --sd 1.4: correct answers beyond mean +/- 1.4 SD of their subject and angle (3 or more answers), after the "
      "cut-offs, removed: 2 rows\n"))
      << out.str();
  EXPECT_NE(out.str().find("different-object slides: 3 trials, accuracy 1.000, mean time of correct answers 410.0 ms"),
            std::string::npos)
      << out.str();
  const std::string csv = testing::FileText("fig.csv");
  const auto records = ParseCsv(csv);
  ASSERT_TRUE(records.has_value());
  ASSERT_GT(records->size(), 1u);
  // The exclusions text separates its rules with semicolons. The header and each row must keep the
  // same number of fields.
  for (const CsvRecord& r : *records) EXPECT_EQ(r.fields.size(), 33u) << r.line;
  EXPECT_EQ(records->front().fields.back(), "exclusions");
  EXPECT_EQ((*records)[1].fields.back(), "min-rt 150 ms: 1 row; max-rt 5000 ms: 1 row; sd 1.4: 2 rows");
  // Only shows that a picture of some size was written; its contents are not compared.
  EXPECT_GT(testing::FileText("acc.png").size(), 1000u);

  std::ostringstream none_out, none_err;
  const char* plain[] = {"kaze-data", "analyse"};
  ASSERT_EQ(RunLabData(2, plain, none_out, none_err), 0);
  EXPECT_TRUE(none_out.str().starts_with("Exclusion rules: none\n")) << none_out.str();
  // A factor of zero is refused with status 2 rather than taken as no rule.
  const char* negative[] = {"kaze-data", "analyse", "--sd", "0"};
  EXPECT_EQ(RunLabData(4, negative, none_out, none_err), 2);
}

}  // namespace
}  // namespace kaze::labdata
