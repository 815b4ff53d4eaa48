/*
 * Measures how the two pictures of a slide differ in drawn area, filled outline and position, and
 * judges per angle whether same-object and mirror slides differ in these figures. RunSlideStats
 * drives it: it takes the pairs from a slide base or from the manifest's images, keeps measured
 * pictures in a map and combines two of them per pair. The resulting list of SlideMeasures feeds
 * GroupSlides for the table, CompareKinds for the verdicts and FormatSlideStatsCsv for the
 * optional file. The verdicts must exist before the run ends, because a flagged angle decides the
 * exit status.
 */
#include "labdata/SlideStats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "labdata/CommandNames.h"
#include "labdata/ImageExport.h"
#include "labdata/OutputRule.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/Csv.h"
#include "platform/DirectoryListing.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "protocol/ExperimentImages.h"
#include "protocol/ImageManifest.h"
#include "protocol/TrialKinds.h"
#include "slides/ExperimentOptions.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace kaze::labdata {

namespace {

constexpr std::uint8_t kBackground = 0;

bool Lit(std::uint8_t index) { return index != kBackground; }

std::string_view KindName(PairKind kind) { return kind == PairKind::kSameObject ? "same" : "mirror"; }

// An empty list returns early with count 0, which FormatSlideStatsTable prints as "-". The early
// return also keeps the end iterators that minmax_element gives for an empty range from being
// dereferenced.
Spread SpreadOf(const std::vector<double>& values) {
  Spread spread;
  if (values.empty()) return spread;
  spread.count = values.size();
  double sum = 0;
  for (const double v : values) sum += v;
  spread.mean = sum / static_cast<double>(values.size());
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  spread.low = *low;
  spread.high = *high;
  return spread;
}

// An undefined value becomes an empty CSV field; a 0 there would read as a measured figure.
std::string Optional(const std::optional<double>& value, int decimals) {
  return value ? FormatFixed(*value, 0, decimals) : std::string();
}

}  // namespace

// A flood fill with its own stack instead of recursion, so a large picture cannot exhaust the call
// stack. Example: in a 5 by 5 picture with a ring of 8 lit pixels around the centre, the fill
// reaches the 16 border pixels and stops at the ring; the flip leaves 9 pixels, the ring and its
// hole.
std::vector<bool> Silhouette(const IndexedPicture& picture) {
  const int w = picture.width, h = picture.height;
  const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
  // Background reachable from the border; what it never reaches is the silhouette.
  std::vector<bool> outside(static_cast<std::size_t>(w) * h, false);
  std::vector<std::pair<int, int>> pending;
  // The bounds test must come first, since neighbours of border pixels lie outside the array. A
  // pixel is flagged before it is stacked, so it is stacked at most once and the loop below ends.
  const auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i = at(x, y);
    if (outside[i] || Lit(picture.indices[i])) return;
    outside[i] = true;
    pending.emplace_back(x, y);
  };
  // The border loops name the corners twice, and in a picture one pixel high or wide other pixels
  // too; the second call finds the flag set and returns.
  for (int x = 0; x < w; ++x) {
    reach(x, 0);
    reach(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    reach(0, y);
    reach(w - 1, y);
  }
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    reach(x + 1, y);
    reach(x - 1, y);
    reach(x, y + 1);
    reach(x, y - 1);
  }
  // Until here a set flag means reached from the border; flipped, it means lit or enclosed.
  outside.flip();
  return outside;
}

PictureMeasures MeasurePicture(const IndexedPicture& picture) {
  PictureMeasures measures;
  // The box starts inside out, so the first lit pixel sets all four sides. If nothing is lit,
  // right stays -1, which the test below uses to leave the centre undefined.
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!Lit(picture.indices[static_cast<std::size_t>(y) * picture.width + x])) continue;
      ++measures.lit_area;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const std::vector<bool> silhouette = Silhouette(picture);
  measures.silhouette_area = static_cast<long>(std::count(silhouette.begin(), silhouette.end(), true));
  if (right >= 0) {
    // Dividing by 2.0 keeps the half pixel: columns 2 to 5 have their centre at 3.5.
    measures.centre_x = (left + right) / 2.0;
    measures.centre_y = (top + bottom) / 2.0;
  }
  return measures;
}

Outline OutlineOf(const IndexedPicture& picture) {
  Outline outline;
  outline.lit_area = static_cast<long>(std::count_if(picture.indices.begin(), picture.indices.end(), Lit));
  outline.silhouette = Silhouette(picture);
  return outline;
}

// Areas 80 and 100 give 0.8 in either order, and one empty picture gives 0. Testing the larger
// area avoids 0/0 when both are empty.
double AreaRatio(long lit_area1, long lit_area2) {
  const long smaller = std::min(lit_area1, lit_area2), larger = std::max(lit_area1, lit_area2);
  return larger > 0 ? static_cast<double>(smaller) / static_cast<double>(larger) : 1.0;
}

// Indexes the second silhouette by the length of the first, so both must come from pictures of the
// same size. Example: silhouettes of 6 and 5 pixels that share 3 have a union of 8, giving 3/8 =
// 0.375.
double Overlap(const Outline& first, const Outline& second) {
  const std::vector<bool>& a = first.silhouette;
  const std::vector<bool>& b = second.silhouette;
  long both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either > 0 ? static_cast<double>(both) / static_cast<double>(either) : 1.0;
}

// Example: first {1, 3} against second {2, 3}. Sorted, the ranks are 1, 2, 3.5 and 3.5, so the
// first group's sum is 4.5. Less 2*3/2 = 3 that is 1.5, over 2*2 pairs 0.375, folded to 0.625.
std::optional<double> Separation(const std::vector<double>& first, const std::vector<double>& second) {
  if (first.empty() || second.empty()) return std::nullopt;
  // Mann-Whitney: the first group's rank sum among all values, ties at their mean rank.
  std::vector<std::pair<double, bool>> all;
  all.reserve(first.size() + second.size());
  for (const double v : first) all.emplace_back(v, true);
  for (const double v : second) all.emplace_back(v, false);
  // Sorting by value alone is enough: the order inside a run of equal values does not matter,
  // because the whole run gets one rank.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  double first_ranks = 0;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].first == all[i].first) ++j;
    // Positions i to j-1 hold the ranks i+1 to j, and their mean is half the sum of the two ends:
    // i = 2 and j = 4 give (3 + 4) / 2 = 3.5.
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
    for (std::size_t k = i; k < j; ++k)
      if (all[k].second) first_ranks += rank;
    i = j;
  }
  const double n1 = static_cast<double>(first.size()), n2 = static_cast<double>(second.size());
  // n1(n1+1)/2 is the smallest rank sum the first group can have. What is left above it counts the
  // pairs in which the first group's value is higher, ties as a half, out of n1*n2 pairs.
  const double auc = (first_ranks - n1 * (n1 + 1) / 2.0) / (n1 * n2);
  return std::max(auc, 1.0 - auc);
}

MeasuredPicture MeasureOnce(IndexedPicture picture) {
  MeasuredPicture measured;
  measured.measures = MeasurePicture(picture);
  measured.outline = OutlineOf(picture);
  // Moved last, because both measurements above still read the picture.
  measured.picture = std::move(picture);
  return measured;
}

// Copies and measures both pictures on each call. Where pictures recur in many pairs, use the
// overload for MeasuredPicture, as RunSlideStats does.
PairMeasures MeasurePair(const IndexedPicture& first, const IndexedPicture& second) {
  return MeasurePair(MeasureOnce(first), MeasureOnce(second));
}

PairMeasures MeasurePair(const MeasuredPicture& first, const MeasuredPicture& second) {
  PairMeasures pair;
  pair.first = first.measures;
  pair.second = second.measures;
  pair.area_ratio = AreaRatio(pair.first.lit_area, pair.second.lit_area);
  pair.overlap = Overlap(first.outline, second.outline);

  // Pearson over 0/1 values: (n*s_ab - s_a*s_b) / sqrt((n*s_a - s_a^2)(n*s_b - s_b^2)).
  const std::vector<std::uint8_t>& a = first.picture.indices;
  const std::vector<std::uint8_t>& b = second.picture.indices;
  // For 0/1 values the sum of squares equals the sum, so three counts are enough. With 100 pixels,
  // 20 lit in each picture and 15 lit in both, r is (1500 - 400) / 1600 = 0.6875. The counts are
  // doubles because their products can outgrow a 32-bit long.
  const double n = static_cast<double>(a.size());
  double lit_both = 0;
  for (std::size_t i = 0; i < a.size(); ++i) lit_both += Lit(a[i]) && Lit(b[i]);
  const double sa = static_cast<double>(pair.first.lit_area), sb = static_cast<double>(pair.second.lit_area);
  const double variance = (n * sa - sa * sa) * (n * sb - sb * sb);
  if (variance > 0) pair.correlation = (n * lit_both - sa * sb) / std::sqrt(variance);

  // MeasurePicture sets centre_x and centre_y together, so testing x covers y as well.
  if (pair.first.centre_x && pair.second.centre_x) {
    pair.centre_shift =
        std::hypot(*pair.first.centre_x - *pair.second.centre_x, *pair.first.centre_y - *pair.second.centre_y);
  }
  return pair;
}

std::vector<GroupFigures> GroupSlides(const std::vector<SlideMeasures>& slides) {
  struct Values {
    std::size_t slides = 0;
    std::vector<double> lit_area, area_ratio, overlap, correlation, centre_shift;
  };
  // The key order of the map becomes the order of the rows: by angle, then by kind in the order
  // PairKind declares them.
  std::map<std::pair<int, PairKind>, Values> groups;
  for (const SlideMeasures& s : slides) {
    Values& v = groups[{s.angle_deg, s.kind}];
    ++v.slides;
    // Both pictures go into one list, so three slides give six lit areas but three area ratios.
    v.lit_area.push_back(static_cast<double>(s.pair.first.lit_area));
    v.lit_area.push_back(static_cast<double>(s.pair.second.lit_area));
    v.area_ratio.push_back(s.pair.area_ratio);
    v.overlap.push_back(s.pair.overlap);
    // A missing value is skipped, because counting it as 0 would pull the mean down. These two
    // lists can therefore be shorter than the number of slides.
    if (s.pair.correlation) v.correlation.push_back(*s.pair.correlation);
    if (s.pair.centre_shift) v.centre_shift.push_back(*s.pair.centre_shift);
  }
  std::vector<GroupFigures> figures;
  figures.reserve(groups.size());
  for (const auto& [key, v] : groups) {
    figures.push_back(GroupFigures{key.first, key.second, v.slides, SpreadOf(v.lit_area), SpreadOf(v.area_ratio),
                                   SpreadOf(v.overlap), SpreadOf(v.correlation), SpreadOf(v.centre_shift)});
  }
  return figures;
}

namespace {

// A slide's value of one of kComparedMeasures, where it is defined.
std::optional<double> ComparedValue(const PairMeasures& pair, std::size_t measure) {
  // The case numbers follow the order of kComparedMeasures. CompareKinds also uses 0 for the area
  // ratio and 1 for the overlap, so a new order has to be carried through in both places.
  switch (measure) {
    case 0: return pair.area_ratio;
    case 1: return pair.overlap;
    case 2: return pair.correlation;
    default: return pair.centre_shift;
  }
}

// An empty list gives 0, so at an angle with one kind of slide the difference is just the other
// kind's mean; FormatComparisons prints "-" there instead.
double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

std::string MeanFlag(int angle, const char* measure, double same, double mirror, double limit) {
  return "FLAG angle " + FormatInteger(angle) + ": mean " + measure + " same " + FormatFixed(same, 0, 3) + ", mirror " +
         FormatFixed(mirror, 0, 3) + ", differ by " + FormatFixed(std::abs(same - mirror), 0, 3) + " (more than " +
         FormatFixed(limit, 0, 3) + ")";
}

}  // namespace

// The first pass sorts the slides' values by angle, kind and measure; the second compares the two
// kinds at each angle. Differences and separations are filled in even where the angle is not
// judged, so the table can show them; the verdict decides only whether the limits are applied.
std::vector<AngleComparison> CompareKinds(const std::vector<SlideMeasures>& slides, const BalanceLimits& limits) {
  struct Values {
    // The first index is the kind, 0 for same-object and 1 for mirror, in both arrays; the second
    // index of measure is the place in kComparedMeasures.
    std::size_t slides[2] = {0, 0};
    std::vector<double> measure[2][kComparedMeasureCount];
  };
  std::map<int, Values> angles;
  for (const SlideMeasures& s : slides) {
    Values& v = angles[s.angle_deg];
    const int kind = s.kind == PairKind::kSameObject ? 0 : 1;
    ++v.slides[kind];
    for (std::size_t m = 0; m < kComparedMeasureCount; ++m)
      if (const auto value = ComparedValue(s.pair, m)) v.measure[kind][m].push_back(*value);
  }
  std::vector<AngleComparison> comparisons;
  for (const auto& [angle, v] : angles) {
    AngleComparison c;
    c.angle_deg = angle;
    c.same = v.slides[0];
    c.mirror = v.slides[1];
    for (std::size_t m = 0; m < kComparedMeasureCount; ++m)
      c.separation[m] = Separation(v.measure[0][m], v.measure[1][m]);
    const double same_ratio = Mean(v.measure[0][0]), mirror_ratio = Mean(v.measure[1][0]);
    const double same_overlap = Mean(v.measure[0][1]), mirror_overlap = Mean(v.measure[1][1]);
    c.area_ratio_difference = same_ratio - mirror_ratio;
    c.overlap_difference = same_overlap - mirror_overlap;
    // The order of these tests matters. A missing kind comes first, since nothing can be compared.
    // Zero degrees comes before the slide count, so 3 same and 2 mirror slides at 0 degrees are
    // reported as inherent, and as too few only when judge_zero is set.
    if (c.same == 0 || c.mirror == 0) {
      c.verdict = AngleVerdict::kOneKind;
    } else if (angle == 0 && !limits.judge_zero) {
      c.verdict = AngleVerdict::kInherent;
    } else if (c.same < kFewestSlidesToJudge || c.mirror < kFewestSlidesToJudge) {
      c.verdict = AngleVerdict::kTooSmall;
    } else {
      // The limits are strict, so a difference equal to the limit passes. Means of 0.90 and 0.82
      // differ by 0.08 and are flagged at the default 0.05, whichever kind is higher. One angle
      // can collect several flags.
      if (std::abs(c.area_ratio_difference) > limits.max_diff)
        c.flags.push_back(MeanFlag(angle, "area ratio", same_ratio, mirror_ratio, limits.max_diff));
      if (std::abs(c.overlap_difference) > limits.max_diff)
        c.flags.push_back(MeanFlag(angle, "overlap", same_overlap, mirror_overlap, limits.max_diff));
      // Index 1 is the overlap, the one measure whose separation is judged; the other three are
      // shown for information. The optional is tested before it is read.
      if (c.separation[1] && *c.separation[1] > limits.max_separation)
        c.flags.push_back("FLAG angle " + FormatInteger(angle) + ": the overlap tells same from mirror with AUC " +
                          FormatFixed(*c.separation[1], 0, 3) + " (more than " +
                          FormatFixed(limits.max_separation, 0, 3) + ")");
      c.verdict = c.flags.empty() ? AngleVerdict::kBalanced : AngleVerdict::kFlagged;
    }
    comparisons.push_back(std::move(c));
  }
  return comparisons;
}

bool AnyFlagged(const std::vector<AngleComparison>& comparisons) {
  return std::any_of(comparisons.begin(), comparisons.end(),
                     [](const AngleComparison& c) { return c.verdict == AngleVerdict::kFlagged; });
}

// Builds the table first and then goes over the comparisons again for the flags, so the sentences
// follow the table instead of breaking it up. The explaining notes come after them, once each,
// however many angles they apply to.
std::string FormatComparisons(const std::vector<AngleComparison>& comparisons, const BalanceLimits& limits) {
  // Pads on the left, to align figures on the right. A text longer than its column is kept whole
  // and pushes the rest of the row along.
  const auto pad = [](std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
  };
  const auto signed_figure = [](double value) { return (value >= 0 ? "+" : "") + FormatFixed(value, 0, 3); };
  std::string text =
      "angle  same  mirror  d area ratio  d overlap  AUC area ratio  AUC overlap  AUC correlation  "
      "AUC centre shift  verdict\n";
  for (const AngleComparison& c : comparisons) {
    // The widths here and below are those of the headings with the two blanks before them: "
    // same" is 6 and "  d area ratio" is 14. Changing a heading means changing its width too.
    std::string line = pad(FormatInteger(c.angle_deg), 5) + pad(FormatInteger(static_cast<std::int64_t>(c.same)), 6) +
                       pad(FormatInteger(static_cast<std::int64_t>(c.mirror)), 8);
    const bool both = c.same > 0 && c.mirror > 0;
    line += pad(both ? signed_figure(c.area_ratio_difference) : "-", 14) +
            pad(both ? signed_figure(c.overlap_difference) : "-", 11);
    // One width per compared measure, in the order of kComparedMeasures; a measure added there
    // needs a width here and a heading above.
    const std::size_t widths[] = {16, 13, 17, 18};
    for (std::size_t m = 0; m < kComparedMeasureCount; ++m)
      line += pad(c.separation[m] ? FormatFixed(*c.separation[m], 0, 3) : "-", widths[m]);
    switch (c.verdict) {
      case AngleVerdict::kBalanced: line += "  ok"; break;
      case AngleVerdict::kFlagged: line += "  FLAG"; break;
      case AngleVerdict::kTooSmall: line += "  too few slides to judge"; break;
      case AngleVerdict::kInherent: line += "  identity, inherent"; break;
      case AngleVerdict::kOneKind: line += "  one kind only"; break;
    }
    text += line + "\n";
  }
  bool flagged = false, small = false, inherent = false;
  for (const AngleComparison& c : comparisons) {
    for (const std::string& flag : c.flags) text += flag + "\n";
    flagged = flagged || c.verdict == AngleVerdict::kFlagged;
    small = small || c.verdict == AngleVerdict::kTooSmall;
    inherent = inherent || c.verdict == AngleVerdict::kInherent;
  }
  if (inherent)
    text +=
        "At 0 degrees a same-object slide shows one view twice: the difference from its mirror slides is "
        "inherent and not judged (--judge-zero judges it).\n";
  if (small)
    text += "An angle with fewer than " + FormatInteger(static_cast<std::int64_t>(kFewestSlidesToJudge)) +
            " slides of a kind is too small to judge, and is not judged.\n";
  // Also printed when no angle could be judged; the wording "at no angle judged" still holds then.
  if (!flagged)
    text += "Check: at no angle judged do same-object and mirror slides differ by more than " +
            FormatFixed(limits.max_diff, 0, 3) +
            " in mean area ratio or mean overlap, nor does the overlap tell "
            "them apart with an AUC above " +
            FormatFixed(limits.max_separation, 0, 3) + ".\n";
  return text;
}

std::string FormatSlideStatsTable(const std::vector<GroupFigures>& groups) {
  // "mean (low-high)", padded to the column's width; "-" when nothing was defined.
  const auto cell = [](const Spread& s, int decimals, std::size_t width) {
    std::string text = s.count == 0 ? std::string("-")
                                    : FormatFixed(s.mean, 0, decimals) + " (" + FormatFixed(s.low, 0, decimals) + "-" +
                                          FormatFixed(s.high, 0, decimals) + ")";
    // Pads on the right and leaves a longer text uncut, since resize would otherwise shorten it.
    if (text.size() < width) text.resize(width, ' ');
    return text;
  };
  std::string text =
      "angle  kind    slides  lit area (range)     area ratio           overlap              "
      "correlation          centre shift px\n";
  for (const GroupFigures& g : groups) {
    std::string line = FormatInteger(g.angle_deg, 5) + "  " + std::string(KindName(g.kind));
    line.resize(14, ' ');
    // The last cell has width 0, so the rows end without padding.
    line += FormatInteger(static_cast<std::int64_t>(g.slides), 6) + "  " + cell(g.lit_area, 0, 21) +
            cell(g.area_ratio, 3, 21) + cell(g.overlap, 3, 21) + cell(g.correlation, 3, 21) +
            cell(g.centre_shift, 1, 0);
    text += line + "\n";
  }
  return text;
}

// The values must stay in the order of the header's names. One decimal is exact for the centres,
// which fall on whole or half pixels. The centre shift has no column, but it follows from the four
// centre coordinates.
std::string FormatSlideStatsCsv(const std::vector<SlideMeasures>& slides) {
  std::string csv = CsvLine({"slide", "image1", "image2", "kind", "angle_deg", "lit_area1", "lit_area2", "area_ratio",
                             "silhouette_area1", "silhouette_area2", "overlap", "correlation", "centre1_x", "centre1_y",
                             "centre2_x", "centre2_y"});
  for (const SlideMeasures& s : slides) {
    const PairMeasures& p = s.pair;
    csv += CsvLine({FormatInteger(s.slide), FormatInteger(s.image1), FormatInteger(s.image2),
                    std::string(KindName(s.kind)), FormatInteger(s.angle_deg), FormatInteger(p.first.lit_area),
                    FormatInteger(p.second.lit_area), FormatFixed(p.area_ratio, 0, 4),
                    FormatInteger(p.first.silhouette_area), FormatInteger(p.second.silhouette_area),
                    FormatFixed(p.overlap, 0, 4), Optional(p.correlation, 4), Optional(p.first.centre_x, 1),
                    Optional(p.first.centre_y, 1), Optional(p.second.centre_x, 1), Optional(p.second.centre_y, 1)});
  }
  return csv;
}

Expected<std::string, Error> ChooseBase(const std::optional<std::string>& named) {
  if (named) return SlideFileName(*named);
  const auto found = files::ListMatching("*.SLD");
  // A directory that cannot be listed gets the same message as one without a slide base.
  if (!found || found->empty()) return Unexpected(Error{{}, 0, "no slide base (.SLD) here; name one with --base NAME"});
  if (found->size() > 1) {
    std::string names;
    for (const std::string& name : *found) names += " " + name;
    // Each name was added with a blank before it; substr(1) drops the first one. At least two
    // names are present here, so the string is not empty.
    return Unexpected(Error{{}, 0, "several slide bases here (" + names.substr(1) + "); name one with --base NAME"});
  }
  return found->front();
}

namespace {

Expected<IndexedPicture, Error> LoadPicture(int number) {
  const std::string name = ImageFileName(static_cast<std::int16_t>(number));
  // Tested before the read, so a number out of range opens no file. The name is built first
  // because this message needs it.
  if (number < 1 || number > kMaxImageNumber) return Unexpected(Error{name, 0, name + ": no image number"});
  const auto bytes = files::ReadWhole(name);
  if (!bytes) return Unexpected(bytes.error());
  auto picture = DecodePictureBlock(*bytes);
  // The decoder sees only the bytes, so its message gets the file name here.
  if (!picture) return Unexpected(Error{name, 0, name + ": " + picture.error().Message()});
  return picture;
}

}  // namespace

namespace {

// The pair of a slide or of two images when the two show one object or a
// declared mirror pair, with the angle between the views.
std::optional<PairKind> PairOf(TrialDescriber& describer, int image1, int image2, int& angle_deg) {
  const TrialDescription d = describer.Describe(image1, image2);
  // On this return angle_deg is left untouched; it is written only when a kind is returned.
  if (d.kind == TrialKind::kDifferent || !d.angle_deg) return std::nullopt;
  angle_deg = *d.angle_deg;
  return d.kind == TrialKind::kSame ? PairKind::kSameObject : PairKind::kMirror;
}

// The images of the manifest whose files are there, in number order.
std::vector<int> ImagesWithRows(const TrialDescriber& describer) {
  std::vector<int> images;
  for (const auto& [number, row] : describer.Manifest().rows)
    if (files::FindIgnoringCase(ImageFileName(number))) images.push_back(number);
  return images;
}

}  // namespace

// Checks that can refuse the run come first, then the pairs are measured, then the report is
// printed. A picture that cannot be loaded does not stop the run: the other pairs are still
// reported, but the problems flag turns the final status into kDataProblem.
int RunSlideStats(const SlideStatsOptions& options, std::ostream& out, std::ostream& err) {
  const std::string says = MessageStart(command::kSlideStats);
  std::optional<std::string> base_file;
  // All pairs need no slide base, but one that is named is still resolved, so that --out is
  // checked against it too.
  if (!options.all_pairs || options.base) {
    auto chosen = ChooseBase(options.base);
    if (!chosen) {
      err << says << chosen.error().Message() << "\n";
      return exit_code::kUsage;
    }
    base_file = std::move(*chosen);
  }
  // Settled before any picture is read, so a refused output file does not cost a whole measuring
  // run.
  if (options.out) {
    std::vector<GuardedLog> kept = LogsOfFolder(".");
    if (base_file) kept.push_back({*base_file, "the slide base itself"});
    if (const auto refused = RefuseOutputFile(*options.out, kept, options.force)) {
      err << says << refused->reason << "\n";
      return refused->status;
    }
  }
  auto describer = LoadTrialDescriber();
  if (!describer) {
    err << says << describer.error().Message() << "\n";
    return exit_code::kDataProblem;
  }

  bool problems = false;
  std::map<int, MeasuredPicture> pictures;  // each image decoded and measured once
  const auto picture = [&](int number) -> const MeasuredPicture* {
    if (const auto it = pictures.find(number); it != pictures.end()) return &it->second;
    auto loaded = LoadPicture(number);
    if (!loaded) {
      err << says << loaded.error().Message() << "\n";
      problems = true;
      return nullptr;
    }
    return &pictures.emplace(number, MeasureOnce(std::move(*loaded))).first->second;
  };
  std::vector<SlideMeasures> measured;
  // Returns false only when the pair is neither one object twice nor a mirror pair. An unreadable
  // picture still returns true, because it has been reported already and the slide loop would
  // otherwise add a wrong reason.
  const auto measure = [&](int position, int image1, int image2) {
    int angle = 0;
    const auto kind = PairOf(*describer, image1, image2, angle);
    if (!kind) return false;
    // Both pictures are fetched before the test, so problems with either are reported. The first
    // pointer stays valid while the second picture is added, because a std::map does not move its
    // elements; a vector would not allow this.
    const MeasuredPicture* first = picture(image1);
    const MeasuredPicture* second = picture(image2);
    if (first && second)
      measured.push_back(SlideMeasures{position, image1, image2, *kind, angle, MeasurePair(*first, *second)});
    return true;
  };

  std::string what;
  if (options.all_pairs) {
    // Every pair once, an image with itself included: the 0-degree same-object pair.
    const std::vector<int> images = ImagesWithRows(*describer);
    for (std::size_t i = 0; i < images.size(); ++i)
      for (std::size_t j = i; j < images.size(); ++j) measure(0, images[i], images[j]);
    what = "every pair of the " + FormatInteger(static_cast<std::int64_t>(images.size())) + " images with a row in " +
           std::string(kImageManifestFile) + ": " + FormatInteger(static_cast<std::int64_t>(measured.size())) +
           " same-object or mirror pairs";
  } else {
    // base_file is set in this branch: without all_pairs, the choice above either filled it or
    // ended the run.
    const auto bytes = files::ReadWhole(*base_file);
    if (!bytes) {
      err << says << bytes.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    const auto slides = ParseSlideFile(AsText(*bytes), *base_file);
    if (!slides) {
      err << says << slides.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    // Practice slides are never measured: the options file beside the base says how many lead.
    std::string keys;
    for (const auto& slide : *slides) keys += slide->Correct;
    // Cuts the four characters of the extension, so "TEST.SLD" becomes "TEST".
    const std::string base_name = base_file->substr(0, base_file->size() - std::string_view(".SLD").size());
    // This name hides the function's parameter until the end of the branch; the limits and the
    // output file used further down are the parameter's again.
    const auto options = ReadExperimentOptions(base_name, keys);
    // Refused options give a message but leave the problems flag alone; practice is then 0 and
    // measuring starts at the first slide.
    if (!options) err << says << RefusedOptionsMessage(options.error()) << "\n";
    const std::size_t practice = options ? PracticeSlides(*options, slides->size()) : 0;
    if (practice > 0)
      out << "The first " << FormatInteger(static_cast<std::int64_t>(practice)) << " slides are practice slides ("
          << OptionsFileName(base_name) << "), left out\n";
    for (std::size_t i = practice; i < slides->size(); ++i) {
      const Slide& slide = *(*slides)[i];
      // Positions count from the start of the base, practice slides included: after 4 practice
      // slides the first one measured is number 5.
      const int position = static_cast<int>(i + 1);
      if (!measure(position, slide.Image1, slide.Image2)) {
        err << says << "slide " << FormatInteger(position) << " (images " << FormatInteger(slide.Image1) << " and "
            << FormatInteger(slide.Image2) << ") shows neither one object twice nor a mirror pair; left out\n";
      }
    }
    what = *base_file + ": " + FormatInteger(static_cast<std::int64_t>(measured.size())) + " slides";
  }
  // Ends here, because an empty list would give a table without rows and a check that finds
  // nothing to flag.
  if (measured.empty()) {
    err << says << (base_file ? *base_file + ": no slide could be measured" : std::string("no pair could be measured"))
        << "\n";
    return exit_code::kDataProblem;
  }

  const auto groups = GroupSlides(measured);
  const auto comparisons = CompareKinds(measured, options.limits);
  out << what
      << "; lit = not colour 0; overlap = intersection over union of the filled outlines; "
         "correlation = Pearson's r over lit/unlit pixels\n";
  if (const auto note = describer->FallbackNote()) out << "Note: " << *note << "\n";
  out << FormatSlideStatsTable(groups)
      << "\nSame against mirror per angle (d = same minus mirror; AUC: how well the measure tells the kinds apart, "
         "0.5 not at all, 1 perfectly)\n"
      << FormatComparisons(comparisons, options.limits);
  if (options.out) {
    // Written after the report, so the figures are already on out if the write fails.
    if (auto written = files::WriteAtomically(*options.out, FormatSlideStatsCsv(measured)); !written) {
      err << says << written.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Per slide written to " << *options.out << "\n";
  }
  // The || binds tighter than the ?:, so either a picture that failed to load or a flagged angle
  // gives kDataProblem.
  return problems || AnyFlagged(comparisons) ? exit_code::kDataProblem : exit_code::kDone;
}

}  // namespace kaze::labdata
