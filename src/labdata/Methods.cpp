/*
 * Writes an analysis up as one paragraph of prose for a methods section. FormatMethods calls one
 * helper for each group of sentences and joins the parts that are not empty. Counts and exclusions
 * come from the Analysis, while the display and slide order come from the session log's start
 * rows, which StartRows picks out of the PoolReport. The helpers only read their arguments and
 * share no state, but their order matters to the reader: the trial counts refer to "the exclusions
 * below". What was not measured or not recorded is left out or said to be unknown.
 */
#include "labdata/Methods.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "labdata/GroupFigures.h"
#include "platform/ListedText.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/PictureBlock.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace {

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

// Only exactly 1 takes the singular, so zero reads "0 sessions".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return Count(n) + " " + std::string(n == 1 ? one : many);
}

// "3" or "2 to 4".
std::string Span(std::size_t low, std::size_t high) {
  return low == high ? Count(low) : Count(low) + " to " + Count(high);
}

// The distinct values of a column over rows, in order of their text.
std::vector<std::string> Distinct(const std::vector<const PooledSession*>& rows, std::size_t column) {
  // The set sorts as text, not by value: "10" comes before "2".
  std::set<std::string> values;
  for (const PooledSession* row : rows) values.insert(row->Field(column));
  return {values.begin(), values.end()};
}

// Counts cells and keeps the smallest and largest number of trials among them. Without any cell
// all three stay 0, so callers test cells before they print the span.
struct CellSpan {
  std::size_t cells = 0, fewest = 0, most = 0;
  void Add(std::size_t trials) {
    // The first cell sets fewest outright, since the initial 0 would otherwise win every min.
    // Adding 4 and then 2 gives cells 2, fewest 2, most 4.
    fewest = cells == 0 ? trials : std::min(fewest, trials);
    most = std::max(most, trials);
    ++cells;
  }
};

// Trials per subject and angle over the cells with a trial.
CellSpan CellsOf(const Analysis& analysis, AngleSlides slides) {
  CellSpan span;
  for (const SeriesFigures& s : analysis.subjects)
    for (const AngleFigures& a : CellsOf(s, slides))
      if (a.trials > 0) span.Add(static_cast<std::size_t>(a.trials));
  return span;
}

// Taken from the pooled figures, so an angle is listed once however many subjects saw it, and only
// if it has a trial left.
std::vector<std::string> AnglesOf(const Analysis& analysis, AngleSlides slides) {
  std::vector<std::string> angles;
  for (const AngleFigures& a : CellsOf(analysis.pooled, slides))
    if (a.trials > 0) angles.push_back(FormatInteger(a.angle_deg));
  return angles;
}

// Counts the sessions analysed apart from those that ended in withdrawal. The flags left_out and
// withdrawn are tested independently, so one session can count in both sentences.
std::string Participants(const Analysis& analysis) {
  std::size_t sessions = 0, withdrawn = 0;
  // A set, so that a subject who withdrew twice counts once: three such sessions can read "3
  // sessions of 2 subjects".
  std::set<std::string> withdrawn_subjects;
  for (const Analysis::Session& s : analysis.sessions) {
    if (!s.left_out) ++sessions;
    if (s.withdrawn) {
      ++withdrawn;
      withdrawn_subjects.insert(s.subject);
    }
  }
  std::string text = Plural(analysis.subjects.size(), "subject", "subjects") + " contributed " +
                     Plural(sessions, "session", "sessions") + " to the analysis.";
  if (withdrawn > 0)
    text += " " + Plural(withdrawn, "session", "sessions") + " of " +
            Plural(withdrawn_subjects.size(), "subject", "subjects") +
            " ended with the subject's withdrawal (q); as the program discards such answers, its " +
            Count(analysis.withdrawn_rows_left_out) + " rows were left out.";
  return text;
}

// Gives the trials per subject and angle as spans, such as "4 to 6" when subjects differ, then the
// rows dropped before the exclusion rules. That last sentence is always written, even when its
// counts are 0.
std::string Trials(const Analysis& analysis) {
  std::string text;
  const CellSpan same = CellsOf(analysis, AngleSlides::kSameObject);
  const std::vector<std::string> angles = AnglesOf(analysis, AngleSlides::kSameObject);
  if (same.cells > 0)
    text += "Each subject judged " + Span(same.fewest, same.most) + " same-object trials at each of " +
            Plural(angles.size(), "angle", "angles") + " (" + ListedText(angles) + " degrees)";
  const CellSpan mirror = CellsOf(analysis, AngleSlides::kMirror);
  if (mirror.cells > 0)
    text += " and " + Span(mirror.fewest, mirror.most) + " mirror trials at each of " +
            Plural(AnglesOf(analysis, AngleSlides::kMirror).size(), "angle", "angles");
  // The different-object slides other than the mirror slides counted by angle.
  CellSpan different;
  for (const SeriesFigures& s : analysis.subjects) {
    // Mirror slides are among the different-object trials, so they are subtracted angle by angle:
    // 20 trials with 6 and 6 at two mirror angles leave 8 others. A subject with none left adds no
    // cell, which keeps a 0 out of the span.
    int others = s.different_object.trials;
    for (const AngleFigures& a : s.mirror_angles) others -= a.trials;
    if (others > 0) different.Add(static_cast<std::size_t>(others));
  }
  if (different.cells > 0)
    text += std::string(text.empty() ? "Each subject judged " : ", and ") + Span(different.fewest, different.most) +
            (mirror.cells > 0 ? " other different-object trials" : " different-object trials");
  if (!text.empty()) text += ", counted after the exclusions below.";
  text += " Left out before the rules: " + Plural(analysis.practice_rows_left_out, "practice row", "practice rows") +
          ", " + Plural(analysis.help_rows_left_out, "row", "rows") + " during which the help was shown and " +
          Plural(analysis.non_answers_left_out, "same-object slide", "same-object slides") + " left with ESC.";
  return text;
}

// Collects one clause for each rule that is set and joins them with semicolons. The clauses stand
// in the order the sentence claims the rules were applied, so a change to that order in the
// analysis must be made here too.
std::string Rules(const Analysis& analysis) {
  const ExclusionRules& rules = analysis.rules;
  const ExclusionCounts& counts = analysis.excluded;
  if (!rules.Any()) return "No exclusion rule was applied.";
  std::vector<std::string> parts;
  // Lists the subjects that one rule removed, with their score, for instance "1 subject, S (12 of
  // 20 correct)". The p value is added only for the chance rule, whose test it belongs to.
  const auto subjects = [&counts](SubjectRule rule) {
    std::vector<std::string> names;
    // Removed gives indices into removed_subjects, not the subjects themselves.
    for (const std::size_t i : counts.Removed(rule)) {
      const RemovedSubject& r = counts.removed_subjects[i];
      std::string name = r.subject + " (" + FormatInteger(r.correct) + " of " + FormatInteger(r.judged) + " correct";
      if (rule == SubjectRule::kAboveChance) name += ", p = " + FormatFixed(r.p_above_chance, 0, 3);
      names.push_back(name + ")");
    }
    return names.empty() ? std::string("no subject")
                         : Plural(names.size(), "subject", "subjects") + ", " + ListedText(names);
  };
  if (!rules.excluded_subjects.empty()) parts.push_back("excluding by name " + subjects(SubjectRule::kNamed));
  if (rules.min_accuracy)
    parts.push_back("excluding subjects with less than " + FormatFixed(*rules.min_accuracy, 0, 3) +
                    " of their measured answers correct removed " + subjects(SubjectRule::kMinAccuracy));
  if (rules.above_chance)
    parts.push_back(
        "excluding subjects whose accuracy was not above chance (one-sided binomial test against 0.5, "
        "alpha = 0.05) removed " +
        subjects(SubjectRule::kAboveChance));
  if (rules.min_rt_ms)
    parts.push_back("answers faster than " + FormatFixed(*rules.min_rt_ms, 0, 0) + " ms were removed (" +
                    Plural(counts.below_min, "answer", "answers") + ")");
  if (rules.max_rt_ms)
    parts.push_back("answers slower than " + FormatFixed(*rules.max_rt_ms, 0, 0) + " ms were removed (" +
                    Plural(counts.above_max, "answer", "answers") + ")");
  // In a small cell no answer can lie far from the mean in SD units: with the sample SD the limit
  // is (n - 1) / sqrt(n), which is 1.5 for 4 answers. The clause therefore also tells how many
  // cells the rule could touch at all; 12 cells with 3 out of reach read "9 of 12".
  if (rules.sd) {
    std::string sd = "correct answers more than " + FormatFixed(*rules.sd, 0, 2) +
                     " SD from the mean of their subject and angle were removed (" +
                     Plural(counts.beyond_sd, "answer", "answers") + "; with cells of " +
                     Span(counts.same_cells.fewest, counts.same_cells.most) +
                     " correct same-object answers, the rule could reach " +
                     Count(counts.same_cells.cells - counts.same_cells.out_of_reach) + " of " +
                     Count(counts.same_cells.cells) + " such cells)";
    parts.push_back(sd);
  }
  std::string text = "Exclusions, fixed in advance and applied in this order: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "; ") + parts[i];
  return text + ".";
}

// The sessions.csv start rows of the sessions analysed.
std::vector<const PooledSession*> StartRows(const Analysis& analysis, const PoolReport& report) {
  // Start time, subject and slide base together identify a session, so two sessions that began at
  // the same moment stay apart.
  std::set<std::tuple<std::string, std::string, std::string>> kept;
  for (const Analysis::Session& s : analysis.sessions)
    if (!s.left_out) kept.emplace(s.session_started, s.subject, s.slide_base);
  std::vector<const PooledSession*> rows;
  // The result points into report.sessions, so the report must outlive the rows and stay unchanged
  // while they are used.
  for (const PooledSession& row : report.sessions) {
    if (row.Field(SessionLogColumn("event")) != kSessionStartEvent) continue;
    if (kept.contains({row.Field(SessionLogColumn("session_started")), row.Field(SessionLogColumn("subject")),
                       row.Field(SessionLogColumn("slide_base"))}))
      rows.push_back(&row);
  }
  return rows;
}

// The picture size holds for any run and is always stated; the rest needs start rows. With none,
// the sentence ends by naming what is not known.
std::string Presentation(const std::vector<const PooledSession*>& rows, std::size_t sessions) {
  const std::string side = Count(static_cast<std::size_t>(kPictureSide));
  std::string text = "The two pictures of a slide were " + side + " x " + side + " pixels each of the 640 x 480 screen";
  if (rows.empty())
    return text +
           "; no session record (sessions.csv) was read, so the scale, the presentation, the refresh rate, the "
           "program's version and the orders are not known.";
  // Says how far the records reach when they do not match the sessions analysed one for one, as in
  // "session records of 3 of the 5 sessions".
  std::string known = rows.size() == sessions
                          ? std::string()
                          : " (session records of " + Count(rows.size()) + " of the " + Count(sessions) + " sessions)";
  std::vector<std::string> scales;
  for (const std::string& scale : Distinct(rows, SessionLogColumn("scale"))) {
    const auto n = ParseInteger(scale);
    // Three cases: text that is no integer is quoted as logged, 0 means the scale was chosen
    // automatically, and any other number is multiplied by the picture side, so scale 2 gives
    // twice kPictureSide each way.
    scales.push_back(!n        ? "\"" + scale + "\""
                     : *n == 0 ? std::string("automatic (the scale in use was not logged)")
                               : scale + " (" + Count(static_cast<std::size_t>(*n * kPictureSide)) + " x " +
                                     Count(static_cast<std::size_t>(*n * kPictureSide)) + " display pixels)");
  }
  text += known + ", the window's scale " + ListedText(scales) + ".";
  std::vector<double> refresh;
  for (const PooledSession* row : rows)
    if (const auto hz = ParseReal(row->Field(SessionLogColumn("refresh_hz"))); hz && *hz > 0) refresh.push_back(*hz);
  text += " They were presented by the " + ListedText(Distinct(rows, SessionLogColumn("presentation"))) + " path";
  if (!refresh.empty()) {
    // Equal extremes print as one number, without "to". minmax needs at least one value, which the
    // test above ensures.
    const auto [low, high] = std::ranges::minmax(refresh);
    text += " at a measured refresh rate of " + FormatFixed(low, 0, 2) +
            (high > low ? " to " + FormatFixed(high, 0, 2) : std::string()) + " Hz";
  }
  if (refresh.size() < rows.size())
    text += " (" + Plural(rows.size() - refresh.size(), "session", "sessions") + " without a measured rate)";
  text += ", by the program's version " + ListedText(Distinct(rows, SessionLogColumn("program_version"))) + ".";
  return text;
}

// Splits the sessions into file order and shuffled order and describes each group that has a
// session. Any order other than "shuffled" is reported as file order.
std::string Orders(const std::vector<const PooledSession*>& rows) {
  if (rows.empty()) return {};
  std::size_t shuffled = 0;
  // Held as integers, so that the first and last elements are the numerically lowest and highest
  // seeds. A seed used in two sessions counts once, and one that cannot be parsed is not counted,
  // so the set can be empty although sessions were shuffled.
  std::set<std::int64_t> seeds;
  for (const PooledSession* row : rows) {
    if (row->Field(SessionLogColumn("order")) != "shuffled") continue;
    ++shuffled;
    if (const auto seed = ParseInteger(row->Field(SessionLogColumn("order_seed")))) seeds.insert(*seed);
  }
  std::string text;
  if (shuffled < rows.size())
    text += Plural(rows.size() - shuffled, "session", "sessions") + " showed the slides in file order. ";
  if (shuffled > 0) {
    text += Plural(shuffled, "session", "sessions") + " showed them in a shuffled order drawn from a logged seed (" +
            Plural(seeds.size(), "distinct seed", "distinct seeds");
    if (!seeds.empty()) text += ", " + FormatInteger(*seeds.begin()) + " to " + FormatInteger(*seeds.rbegin());
    text += ")";
    const std::vector<std::string> runs = Distinct(rows, SessionLogColumn("max_run"));
    std::vector<std::string> limits;
    limits.reserve(runs.size());
    // An empty max_run field is written as "none", since a blank entry would vanish in the list.
    for (const std::string& run : runs) limits.push_back(run.empty() ? std::string("none") : run);
    text += "; the run limit (the most slides in a row with one correct answer) was " + ListedText(limits) + ".";
  }
  return text;
}

// Names the objects shown and the mirror angles. Either half can be missing, and the second then
// starts the sentence with a capital; with neither, the result is empty.
std::string Design(const Analysis& analysis) {
  std::string text;
  if (!analysis.objects.empty())
    text += "The slides showed " + Plural(analysis.objects.size(), "object", "objects") + " (" +
            ListedText(analysis.objects) + ")";
  const std::vector<std::string> mirror = AnglesOf(analysis, AngleSlides::kMirror);
  if (!mirror.empty())
    text += std::string(text.empty() ? "Mirror slides" : "; mirror slides") + " were shown at " +
            Plural(mirror.size(), "angle", "angles") + " (" + ListedText(mirror) + " degrees)";
  return text.empty() ? text : text + ".";
}

// Reports the group's mean slope, and nothing at all when no slope could be estimated.
std::string Analysed(const Analysis& analysis) {
  const GroupFigures group = GroupFiguresOf(analysis);
  if (!group.slope_ms_per_deg) return {};
  const GroupEstimate& b = *group.slope_ms_per_deg;
  std::string text =
      "Per subject, a least-squares line was fitted through the mean times of the correct answers "
      "at each angle; the mean slope over " +
      Plural(static_cast<std::size_t>(b.subjects), "subject", "subjects") + " was " + FormatFixed(b.mean, 0, 2) +
      " ms/deg";
  // ci_high is read on the strength of ci_low alone, so the two limits must be set together.
  if (b.ci_low) text += " (95 % CI " + FormatFixed(*b.ci_low, 0, 2) + " to " + FormatFixed(*b.ci_high, 0, 2) + ")";
  if (group.slope_d_z) text += ", d_z = " + FormatFixed(*group.slope_d_z, 0, 2);
  return text + ".";
}

}  // namespace

std::string FormatMethods(const Analysis& analysis, const PoolReport& report) {
  std::size_t sessions = 0;
  // Counts by the same left_out test that StartRows uses, so Presentation can compare the number
  // of start rows with it.
  for (const Analysis::Session& s : analysis.sessions) sessions += s.left_out ? 0 : 1;
  const std::vector<const PooledSession*> rows = StartRows(analysis, report);
  std::string text;
  for (const std::string& part : {Participants(analysis), Trials(analysis), Rules(analysis),
                                  Presentation(rows, sessions), Orders(rows), Design(analysis), Analysed(analysis)}) {
    // Orders, Design and Analysed can return nothing; skipping an empty part avoids a double blank
    // between its neighbours.
    if (part.empty()) continue;
    text += (text.empty() ? "" : " ") + part;
  }
  return text + "\n";
}

}  // namespace kaze::labdata
