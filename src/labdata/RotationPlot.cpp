#include "labdata/RotationPlot.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "labdata/GroupFigures.h"
#include "platform/AtomicWrite.h"
#include "platform/NumberFormat.h"
#include "platform/PrivateDirectory.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

namespace {

// Colour map 0 entries: 0 the background, 1 the axes and the text, then one per series.
constexpr int kSeriesColours[][3] = {{31, 119, 180}, {214, 39, 40},   {44, 160, 44},   {148, 103, 189}, {255, 127, 14},
                                     {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34},  {23, 190, 207}};
constexpr int kColourCount = static_cast<int>(std::size(kSeriesColours));
constexpr int kFirstSeriesColour = 2;
// Marks and line styles beside the colours, so that 30 subjects or more are
// told apart in print: series i has colour i mod 10, mark i mod 7 and line
// style 1 + (i div 10) mod 8 (a combination no other of the first 70 has).
constexpr const char* kMarkers[] = {"#[0x25cf]", "#[0x25a0]", "#[0x25b2]", "#[0x25c6]",
                                    "#[0x25bc]", "#[0x25cb]", "#[0x25a1]"};
constexpr int kLineStyles = 8;  // PLplot's pllsty 1 (solid) to 8

struct Look {
  int colour = 0;
  const char* marker = kMarkers[0];
  int line_style = 1;
};

Look LookOf(std::size_t i) {
  return {kFirstSeriesColour + static_cast<int>(i % kColourCount), kMarkers[i % std::size(kMarkers)],
          1 + static_cast<int>(i / kColourCount % kLineStyles)};
}

// The legend's rows per column outside the frame, right of it.
// Beyond kLegendRows entries the legend has two columns of names alone, its
// text smaller beyond twice that.
constexpr PLINT kLegendRows = 18;
constexpr PLFLT kLegendText = 0.75;
constexpr double kLegendFullRows = 14.0;  // of full-size text in the frame's height
PLINT LegendColumns(std::size_t entries) { return entries > static_cast<std::size_t>(kLegendRows) ? 2 : 1; }

std::string Name(const SeriesFigures& s) { return s.subject.empty() ? std::string("pooled") : s.subject; }

// The slope is appended only when the series has a fit; with fewer than two angles that have a
// mean, the legend shows the bare name.
std::string Label(const SeriesFigures& s) {
  std::string label = Name(s);
  if (const auto fit = s.Fit()) label += "  (" + FormatFixed(fit->slope_ms_per_deg, 0, 2) + " ms/deg)";
  return label;
}

struct Range {
  double low = 0.0, high = 0.0;
};

// From the lowest bar end to the highest, with a margin, starting at 0 when that is near.
Range TimeRange(const std::vector<const SeriesFigures*>& series) {
  // The infinities give way to the first mean found, so at least one series must have a mean;
  // PlotRotation filters for that before it calls.
  double low = INFINITY, high = -INFINITY;
  for (const SeriesFigures* s : series) {
    for (const AngleFigures& a : s->angles) {
      const auto mean = a.MeanMs();
      if (!mean) continue;
      // A single correct answer has no standard error, so its bar shrinks to the mean itself.
      const double se = a.StandardErrorMs().value_or(0.0);
      low = std::min(low, *mean - se);
      high = std::max(high, *mean + se);
    }
    // The fitted line is drawn over the full angle range and can leave the span of the bars, so
    // both its ends widen the range too.
    if (const auto fit = s->Fit()) {
      for (const double x : {0.0, double{kLargestAngle}}) {
        low = std::min(low, fit->intercept_ms + fit->slope_ms_per_deg * x);
        high = std::max(high, fit->intercept_ms + fit->slope_ms_per_deg * x);
      }
    }
  }
  // Ends of 900 and 1500 give a margin of 60 and a range of 840 to 1560; ends of 30 and 400 give
  // the minimum of 50 and a range of 0 to 450. The minimum also keeps the range from collapsing
  // when there is one mean without a bar.
  const double margin = std::max(50.0, 0.1 * (high - low));
  low = std::max(0.0, low - margin);
  return {low, high + margin};
}

void DrawSeries(const SeriesFigures& s, const Look& look) {
  plcol0(look.colour);
  pllsty(1);
  std::vector<double> x, y, low, high;
  for (const AngleFigures& a : s.angles) {
    const auto mean = a.MeanMs();
    if (!mean) continue;
    const double se = a.StandardErrorMs().value_or(0.0);
    x.push_back(a.angle_deg);
    y.push_back(*mean);
    low.push_back(*mean - se);
    high.push_back(*mean + se);
  }
  plwidth(1.5);
  plerry(static_cast<PLINT>(x.size()), x.data(), low.data(), high.data());
  plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), look.marker);
  if (const auto fit = s.Fit()) {
    const double fx[] = {0.0, double{kLargestAngle}};
    const double fy[] = {fit->intercept_ms, fit->intercept_ms + fit->slope_ms_per_deg * kLargestAngle};
    plwidth(2.0);
    pllsty(look.line_style);
    plline(2, fx, fy);
    pllsty(1);
  }
}

void DrawAccuracySeries(const SeriesFigures& s, const Look& look) {
  plcol0(look.colour);
  std::vector<double> x, y;
  for (const AngleFigures& a : s.angles) {
    if (const auto accuracy = a.Accuracy()) {
      x.push_back(a.angle_deg);
      y.push_back(*accuracy);
    }
  }
  plwidth(2.0);
  pllsty(look.line_style);
  plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  pllsty(1);
  plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), look.marker);
}

// One legend entry: a line of a style with a mark, in a colour.
struct LegendEntry {
  std::string text;
  Look look;
  bool mark = true;
  double line_width = 2.0;
};

// Outside the frame, right of it, in columns of kLegendRows.
void DrawLegend(const std::vector<LegendEntry>& entries) {
  const auto n = static_cast<PLINT>(entries.size());
  std::vector<const char*> texts, symbols;
  std::vector<PLINT> options, colours, styles, numbers(entries.size(), 1), zero(entries.size(), 0);
  std::vector<PLFLT> widths, scales(entries.size(), 1.0), zero_f(entries.size(), 0.0);
  for (const LegendEntry& e : entries) {
    texts.push_back(e.text.c_str());
    symbols.push_back(e.look.marker);
    options.push_back(PL_LEGEND_LINE | (e.mark ? PL_LEGEND_SYMBOL : 0));
    colours.push_back(e.look.colour);
    styles.push_back(e.look.line_style);
    widths.push_back(e.line_width);
  }
  const PLINT columns = LegendColumns(entries.size());
  const PLINT rows = (n + columns - 1) / columns;
  const PLFLT text = kLegendText * std::min(1.0, kLegendFullRows / rows);
  PLFLT width = 0.0, height = 0.0;
  plcol0(1);
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX | (columns > 1 ? PL_LEGEND_ROW_MAJOR : 0),
           PL_POSITION_RIGHT | PL_POSITION_OUTSIDE, 0.02, 0.0, 0.06, 0, 1, 1, rows, columns, n, options.data(), 0.8,
           text, 2.0, 0.0, colours.data(), texts.data(), zero.data(), zero.data(), zero_f.data(), zero_f.data(),
           colours.data(), styles.data(), widths.data(), colours.data(), scales.data(), numbers.data(), symbols.data());
}

std::vector<LegendEntry> SeriesLegend(const std::vector<const SeriesFigures*>& series,
                                      const std::function<std::string(const SeriesFigures&)>& label) {
  std::vector<LegendEntry> entries;
  const bool names_only = LegendColumns(series.size()) > 1;
  for (std::size_t i = 0; i < series.size(); ++i)
    entries.push_back({names_only ? Name(*series[i]) : label(*series[i]), LookOf(i)});
  return entries;
}

// PLplot ends the process on a fatal error unless told otherwise; our data are
// checked before plotting, so this only turns such an end into a message.
int OnPlplotExit(const char* message) {
  (void)message;
  return 1;
}

// Draws one figure with `draw` (between plinit and plend) and writes it as
// the PNG. The plotting library writes only to a named file: one in a
// directory of our own, where nobody else can have put a link to follow.
Expected<void, Error> Render(const std::filesystem::path& png, const std::function<void()>& draw) {
  const auto scratch_directory = files::PrivateDirectory::Make("kaze-data-plot-");
  if (!scratch_directory) return Unexpected(scratch_directory.error());
  const std::filesystem::path scratch = scratch_directory->Path() / "plot.png";

  plsexit(OnPlplotExit);
  plsdev("pngcairo");
  plsfnam(scratch.c_str());
  plspage(0.0, 0.0, 1200, 700, 0, 0);
  plscolbg(255, 255, 255);
  plscol0(1, 0, 0, 0);
  for (int i = 0; i < kColourCount; ++i)
    plscol0(kFirstSeriesColour + i, kSeriesColours[i][0], kSeriesColours[i][1], kSeriesColours[i][2]);
  plinit();
  plcol0(1);
  pladv(0);
  plvpor(0.09, 0.64, 0.11, 0.92);  // the legend goes right of the frame
  draw();
  plend();

  const auto bytes = files::ReadWhole(scratch.string());
  if (!bytes || bytes->empty())
    return Unexpected(Error{png.string(), 0, png.string() + ": the plotting library wrote no picture"});
  if (auto written = files::WriteAtomically(png.string(), bytes->data(), bytes->size()); !written)
    return Unexpected(written.error());
  return {};
}

// The series that have something to draw at some angle.
template <class HasPoint>
std::vector<const SeriesFigures*> SeriesWith(const std::vector<const SeriesFigures*>& all_series, HasPoint has_point) {
  // Input order is kept, and colours follow the position in this filtered list. A subject with
  // answers but no correct one is dropped from the time figure only, so the subjects after it can
  // have different colours in the two figures.
  std::vector<const SeriesFigures*> series;
  for (const SeriesFigures* s : all_series) {
    if (std::any_of(s->angles.begin(), s->angles.end(), has_point)) series.push_back(s);
  }
  return series;
}

}  // namespace

Expected<void, Error> PlotRotation(const std::vector<const SeriesFigures*>& all_series,
                                   const std::filesystem::path& png) {
  const auto series = SeriesWith(all_series, [](const AngleFigures& a) { return a.MeanMs().has_value(); });
  if (series.empty()) return Unexpected(Error{{}, 0, "nothing to plot: no correct answer on a same-object slide"});
  return Render(png, [&series] {
    const Range range = TimeRange(series);
    plwind(-10.0, 190.0, range.low, range.high);
    plbox("bcnst", 20.0, 2, "bcnstv", 0.0, 0);  // a tick at every view step
    pllab("Angle between the two views (degrees)", "Mean answer time of correct answers (ms)",
          "Answer time by angle (same-object slides, mean +/- SE)");
    for (std::size_t i = 0; i < series.size(); ++i) DrawSeries(*series[i], LookOf(i));
    DrawLegend(SeriesLegend(series, Label));
  });
}

Expected<void, Error> PlotAccuracy(const std::vector<const SeriesFigures*>& all_series,
                                   const std::filesystem::path& png) {
  const auto series = SeriesWith(all_series, [](const AngleFigures& a) { return a.Accuracy().has_value(); });
  if (series.empty()) return Unexpected(Error{{}, 0, "nothing to plot: no answer on a same-object slide"});
  return Render(png, [&series] {
    plwind(-10.0, 190.0, -0.05, 1.05);  // a margin below 0 so a mark at 0 is whole
    plbox("bcnst", 20.0, 2, "bcnstv", 0.1, 0);
    pllab("Angle between the two views (degrees)", "Proportion correct", "Accuracy by angle (same-object slides)");
    for (std::size_t i = 0; i < series.size(); ++i) DrawAccuracySeries(*series[i], LookOf(i));
    DrawLegend(SeriesLegend(series, Name));
  });
}

namespace {

// The colours of the group figure's two kinds of slides.
constexpr int kSameColour = kFirstSeriesColour;        // blue
constexpr int kMirrorColour = kFirstSeriesColour + 1;  // red
constexpr double kMirrorShift = 5.0;                   // degrees right, so that the bars of the two kinds stand apart
constexpr double kBetweenShift = -2.0;  // the thin between-subject bar left of the thick within-subject one

bool Drawable(const AngleTable& table) { return table.intervals.has_value(); }

// The means with their two intervals, `shift` degrees right of the angles.
void DrawTable(const AngleTable& table, const Look& look, double shift) {
  const ConditionIntervals& i = *table.intervals;
  std::vector<double> x, between_x;
  for (const int angle : table.angles) {
    x.push_back(angle + shift);
    between_x.push_back(angle + shift + kBetweenShift);
  }
  const auto n = static_cast<PLINT>(x.size());
  plcol0(look.colour);
  pllsty(1);
  plwidth(1.0);
  plerry(n, between_x.data(), i.between_low.data(), i.between_high.data());
  plwidth(3.0);
  plerry(n, x.data(), i.within_low.data(), i.within_high.data());
  plwidth(1.5);
  pllsty(look.line_style);
  plline(n, x.data(), i.mean.data());
  pllsty(1);
  plstring(n, x.data(), i.mean.data(), look.marker);
}

Range TableRange(const std::vector<const AngleTable*>& tables, double floor_margin) {
  double low = INFINITY, high = -INFINITY;
  for (const AngleTable* t : tables) {
    for (const double v : t->intervals->within_low) low = std::min(low, v);
    for (const double v : t->intervals->between_low) low = std::min(low, v);
    for (const double v : t->intervals->within_high) high = std::max(high, v);
    for (const double v : t->intervals->between_high) high = std::max(high, v);
  }
  const double margin = std::max(floor_margin, 0.05 * (high - low));
  return {low - margin, high + margin};
}

std::vector<LegendEntry> GroupLegend(const AngleTable& same, const AngleTable* mirror) {
  const Look same_look{kSameColour, kMarkers[0], 1};
  const Look mirror_look{kMirrorColour, kMarkers[1], 2};
  std::vector<LegendEntry> entries{
      {"same-object slides (" + FormatInteger(static_cast<std::int64_t>(same.subjects.size())) + " subjects)",
       same_look}};
  if (mirror)
    entries.push_back(
        {"mirror slides (" + FormatInteger(static_cast<std::int64_t>(mirror->subjects.size())) + " subjects)",
         mirror_look});
  entries.push_back({"thick bar: within-subject 95 % CI", {1, kMarkers[0], 1}, false, 3.0});
  entries.push_back({"thin bar: between-subject 95 % CI", {1, kMarkers[0], 1}, false, 1.0});
  return entries;
}

struct GroupTables {
  AngleTable same, mirror;
};

GroupTables TablesOf(const Analysis& analysis, AngleMeasure measure) {
  return {AngleTableOf(analysis.subjects, measure, AngleSlides::kSameObject),
          AngleTableOf(analysis.subjects, measure, AngleSlides::kMirror)};
}

}  // namespace

Expected<void, Error> PlotGroupRotation(const Analysis& analysis, const std::filesystem::path& png) {
  const GroupTables t = TablesOf(analysis, AngleMeasure::kMeanTime);
  if (!Drawable(t.same))
    return Unexpected(Error{{}, 0, "nothing to plot: no two subjects with a mean time at two angles or more"});
  const AngleTable* mirror = Drawable(t.mirror) ? &t.mirror : nullptr;
  const GroupFigures group = GroupFiguresOf(analysis);
  return Render(png, [&] {
    std::vector<const AngleTable*> tables{&t.same};
    if (mirror) tables.push_back(mirror);
    Range range = TableRange(tables, 50.0);
    range.low = std::max(0.0, range.low);
    plwind(-10.0, 190.0, range.low, range.high);
    plbox("bcnst", 20.0, 2, "bcnstv", 0.0, 0);
    pllab("Angle between the two views (degrees)", "Mean answer time of correct answers (ms)",
          "Answer time by angle: the mean of the subjects' means");
    DrawTable(t.same, {kSameColour, kMarkers[0], 1}, 0.0);
    if (mirror) DrawTable(*mirror, {kMirrorColour, kMarkers[1], 2}, kMirrorShift);
    std::vector<LegendEntry> legend = GroupLegend(t.same, mirror);
    if (group.slope_ms_per_deg) {
      const double fx[] = {0.0, double{kLargestAngle}};
      const double a = group.intercept_ms->mean, b = group.slope_ms_per_deg->mean;
      const double fy[] = {a, a + b * kLargestAngle};
      plcol0(1);
      plwidth(1.0);
      pllsty(3);
      plline(2, fx, fy);
      pllsty(1);
      legend.push_back({"mean line: " + FormatFixed(a, 0, 0) + " ms + " + FormatFixed(b, 0, 2) + " ms/deg",
                        {1, kMarkers[0], 3},
                        false,
                        1.0});
    }
    DrawLegend(legend);
  });
}

Expected<void, Error> PlotGroupAccuracy(const Analysis& analysis, const std::filesystem::path& png) {
  const GroupTables t = TablesOf(analysis, AngleMeasure::kAccuracy);
  if (!Drawable(t.same))
    return Unexpected(Error{{}, 0, "nothing to plot: no two subjects with answers at two angles or more"});
  const AngleTable* mirror = Drawable(t.mirror) ? &t.mirror : nullptr;
  return Render(png, [&] {
    std::vector<const AngleTable*> tables{&t.same};
    if (mirror) tables.push_back(mirror);
    const Range range = TableRange(tables, 0.02);
    plwind(-10.0, 190.0, std::max(-0.05, range.low), std::min(1.1, std::max(1.02, range.high)));
    plbox("bcnst", 20.0, 2, "bcnstv", 0.0, 0);
    pllab("Angle between the two views (degrees)", "Proportion correct",
          "Accuracy by angle: the mean of the subjects' proportions");
    DrawTable(t.same, {kSameColour, kMarkers[0], 1}, 0.0);
    if (mirror) DrawTable(*mirror, {kMirrorColour, kMarkers[1], 2}, kMirrorShift);
    DrawLegend(GroupLegend(t.same, mirror));
  });
}

}  // namespace kaze::labdata
