#include "labdata/RotationPlot.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/AtomicWrite.h"
#include "platform/NumberFormat.h"
#include "platform/PrivateDirectory.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

namespace {

// Colour map 0 entries: 0 the background, 1 the axes and the text, then one per series.
constexpr int kSeriesColours[][3] = {{31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {148, 103, 189},
                                     {255, 127, 14}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                     {188, 189, 34}, {23, 190, 207}};
constexpr int kColourCount = static_cast<int>(std::size(kSeriesColours));
constexpr int kFirstSeriesColour = 2;
constexpr const char* kMarker = "#(728)";  // the same mark in the figure and in its legend

std::string Name(const SeriesFigures& s) { return s.subject.empty() ? std::string("pooled") : s.subject; }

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
  double low = INFINITY, high = -INFINITY;
  for (const SeriesFigures* s : series) {
    for (const AngleFigures& a : s->angles) {
      const auto mean = a.MeanMs();
      if (!mean) continue;
      const double se = a.StandardErrorMs().value_or(0.0);
      low = std::min(low, *mean - se);
      high = std::max(high, *mean + se);
    }
    if (const auto fit = s->Fit()) {
      for (const double x : {0.0, double{kLargestAngle}}) {
        low = std::min(low, fit->intercept_ms + fit->slope_ms_per_deg * x);
        high = std::max(high, fit->intercept_ms + fit->slope_ms_per_deg * x);
      }
    }
  }
  const double margin = std::max(50.0, 0.1 * (high - low));
  low = std::max(0.0, low - margin);
  return {low, high + margin};
}

void DrawSeries(const SeriesFigures& s, int colour) {
  plcol0(colour);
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
  plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), kMarker);
  if (const auto fit = s.Fit()) {
    const double fx[] = {0.0, double{kLargestAngle}};
    const double fy[] = {fit->intercept_ms, fit->intercept_ms + fit->slope_ms_per_deg * kLargestAngle};
    plwidth(2.0);
    plline(2, fx, fy);
  }
}

void DrawAccuracySeries(const SeriesFigures& s, int colour) {
  plcol0(colour);
  std::vector<double> x, y;
  for (const AngleFigures& a : s.angles) {
    if (const auto accuracy = a.Accuracy()) {
      x.push_back(a.angle_deg);
      y.push_back(*accuracy);
    }
  }
  plwidth(2.0);
  plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), kMarker);
}

void DrawLegend(const std::vector<const SeriesFigures*>& series,
                const std::function<std::string(const SeriesFigures&)>& label, PLINT position) {
  const auto n = static_cast<PLINT>(series.size());
  std::vector<std::string> labels;
  labels.reserve(series.size());
  for (const SeriesFigures* s : series) labels.push_back(label(*s));
  std::vector<const char*> texts, symbols(series.size(), kMarker);
  std::vector<PLINT> options(series.size(), PL_LEGEND_LINE | PL_LEGEND_SYMBOL), colours, styles(series.size(), 1),
      numbers(series.size(), 1), zero(series.size(), 0);
  std::vector<PLFLT> widths(series.size(), 2.0), scales(series.size(), 1.0), zero_f(series.size(), 0.0);
  for (std::size_t i = 0; i < series.size(); ++i) {
    texts.push_back(labels[i].c_str());
    colours.push_back(kFirstSeriesColour + static_cast<PLINT>(i % kColourCount));
  }
  PLFLT width = 0.0, height = 0.0;
  plcol0(1);
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, position | PL_POSITION_LEFT | PL_POSITION_INSIDE,
           0.02, 0.02, 0.08, 0, 1, 1, 0, 0, n, options.data(), 1.0, 0.9, 2.0, 0.0, colours.data(), texts.data(),
           zero.data(), zero.data(), zero_f.data(), zero_f.data(), colours.data(), styles.data(), widths.data(),
           colours.data(), scales.data(), numbers.data(), symbols.data());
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
  plspage(0.0, 0.0, 1000, 700, 0, 0);
  plscolbg(255, 255, 255);
  plscol0(1, 0, 0, 0);
  for (int i = 0; i < kColourCount; ++i)
    plscol0(kFirstSeriesColour + i, kSeriesColours[i][0], kSeriesColours[i][1], kSeriesColours[i][2]);
  plinit();
  plcol0(1);
  pladv(0);
  plvsta();
  draw();
  plend();

  const auto bytes = files::ReadWhole(scratch.string());
  if (!bytes || bytes->empty())
    return Unexpected(Error{png.string(), 0, png.string() + ": the plotting library wrote no picture"});
  if (auto written = files::WriteAtomically(png.string(), bytes->data(), bytes->size()); !written)
    return Unexpected(written.error());
  return {};
}

int ColourOf(std::size_t i) { return kFirstSeriesColour + static_cast<int>(i % kColourCount); }

// The series that have something to draw at some angle.
template <class HasPoint>
std::vector<const SeriesFigures*> SeriesWith(const std::vector<const SeriesFigures*>& all_series, HasPoint has_point) {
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
    for (std::size_t i = 0; i < series.size(); ++i) DrawSeries(*series[i], ColourOf(i));
    DrawLegend(series, Label, PL_POSITION_TOP);
  });
}

Expected<void, Error> PlotAccuracy(const std::vector<const SeriesFigures*>& all_series,
                                         const std::filesystem::path& png) {
  const auto series = SeriesWith(all_series, [](const AngleFigures& a) { return a.Accuracy().has_value(); });
  if (series.empty()) return Unexpected(Error{{}, 0, "nothing to plot: no answer on a same-object slide"});
  return Render(png, [&series] {
    plwind(-10.0, 190.0, -0.05, 1.05);  // a margin below 0 so a mark at 0 is whole
    plbox("bcnst", 20.0, 2, "bcnstv", 0.1, 0);
    pllab("Angle between the two views (degrees)", "Proportion correct",
          "Accuracy by angle (same-object slides)");
    for (std::size_t i = 0; i < series.size(); ++i) DrawAccuracySeries(*series[i], ColourOf(i));
    DrawLegend(series, Name, PL_POSITION_BOTTOM);  // accuracy is high at small angles: the lower corner is free
  });
}

}  // namespace kaze::labdata
