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
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace kaze::labdata {

namespace {

constexpr std::uint8_t kBackground = 0;

bool Lit(std::uint8_t index) { return index != kBackground; }

std::string_view KindName(PairKind kind) { return kind == PairKind::kSameObject ? "same" : "mirror"; }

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

std::string Optional(const std::optional<double>& value, int decimals) {
  return value ? FormatFixed(*value, 0, decimals) : std::string();
}

}  // namespace

std::vector<bool> Silhouette(const IndexedPicture& picture) {
  const int w = picture.width, h = picture.height;
  const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
  // Background reachable from the border; what it never reaches is the silhouette.
  std::vector<bool> outside(static_cast<std::size_t>(w) * h, false);
  std::vector<std::pair<int, int>> pending;
  const auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i = at(x, y);
    if (outside[i] || Lit(picture.indices[i])) return;
    outside[i] = true;
    pending.emplace_back(x, y);
  };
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
  outside.flip();
  return outside;
}

PictureMeasures MeasurePicture(const IndexedPicture& picture) {
  PictureMeasures measures;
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
    measures.centre_x = (left + right) / 2.0;
    measures.centre_y = (top + bottom) / 2.0;
  }
  return measures;
}

PairMeasures MeasurePair(const IndexedPicture& first, const IndexedPicture& second) {
  PairMeasures pair;
  pair.first = MeasurePicture(first);
  pair.second = MeasurePicture(second);
  const long smaller = std::min(pair.first.lit_area, pair.second.lit_area);
  const long larger = std::max(pair.first.lit_area, pair.second.lit_area);
  if (larger > 0) pair.area_ratio = static_cast<double>(smaller) / static_cast<double>(larger);

  const std::vector<bool> a = Silhouette(first), b = Silhouette(second);
  long both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  if (either > 0) pair.overlap = static_cast<double>(both) / static_cast<double>(either);

  // Pearson over 0/1 values: (n*s_ab - s_a*s_b) / sqrt((n*s_a - s_a^2)(n*s_b - s_b^2)).
  double n = 0, lit_both = 0;
  for (std::size_t i = 0; i < first.indices.size(); ++i) {
    n += 1;
    lit_both += Lit(first.indices[i]) && Lit(second.indices[i]);
  }
  const double sa = static_cast<double>(pair.first.lit_area), sb = static_cast<double>(pair.second.lit_area);
  const double variance = (n * sa - sa * sa) * (n * sb - sb * sb);
  if (variance > 0) pair.correlation = (n * lit_both - sa * sb) / std::sqrt(variance);

  if (pair.first.centre_x && pair.second.centre_x) {
    pair.centre_shift = std::hypot(*pair.first.centre_x - *pair.second.centre_x,
                                   *pair.first.centre_y - *pair.second.centre_y);
  }
  return pair;
}

std::optional<SlideClass> ClassifySlide(int image1, int image2) {
  if (image1 < 1 || image2 < 1) return std::nullopt;
  const int angle_class = AngleClass(image1, image2);
  if (angle_class >= kAngleClasses) return std::nullopt;
  return SlideClass{IsSameObjectPair(image1, image2) ? PairKind::kSameObject : PairKind::kMirror, angle_class};
}

std::vector<GroupFigures> GroupSlides(const std::vector<SlideMeasures>& slides) {
  struct Values {
    std::size_t slides = 0;
    std::vector<double> lit_area, area_ratio, overlap, correlation, centre_shift;
  };
  std::map<std::pair<int, PairKind>, Values> groups;
  for (const SlideMeasures& s : slides) {
    Values& v = groups[{s.angle_class, s.kind}];
    ++v.slides;
    v.lit_area.push_back(static_cast<double>(s.pair.first.lit_area));
    v.lit_area.push_back(static_cast<double>(s.pair.second.lit_area));
    v.area_ratio.push_back(s.pair.area_ratio);
    v.overlap.push_back(s.pair.overlap);
    if (s.pair.correlation) v.correlation.push_back(*s.pair.correlation);
    if (s.pair.centre_shift) v.centre_shift.push_back(*s.pair.centre_shift);
  }
  std::vector<GroupFigures> figures;
  for (const auto& [key, v] : groups) {
    figures.push_back(GroupFigures{key.first, key.second, v.slides, SpreadOf(v.lit_area), SpreadOf(v.area_ratio),
                                   SpreadOf(v.overlap), SpreadOf(v.correlation), SpreadOf(v.centre_shift)});
  }
  return figures;
}

std::vector<Imbalance> FindImbalances(const std::vector<GroupFigures>& groups, double max_diff) {
  std::vector<Imbalance> found;
  for (const GroupFigures& same : groups) {
    if (same.kind != PairKind::kSameObject) continue;
    const auto mirror = std::find_if(groups.begin(), groups.end(), [&](const GroupFigures& g) {
      return g.kind == PairKind::kMirror && g.angle_class == same.angle_class;
    });
    if (mirror == groups.end()) continue;
    const std::pair<const char*, Spread GroupFigures::*> measures[] = {{"area ratio", &GroupFigures::area_ratio},
                                                                       {"overlap", &GroupFigures::overlap}};
    for (const auto& [name, member] : measures) {
      const double a = (same.*member).mean, b = ((*mirror).*member).mean;
      if (std::abs(a - b) > max_diff) found.push_back(Imbalance{same.angle_class, name, a, b});
    }
  }
  return found;
}

std::string FormatSlideStatsTable(const std::vector<GroupFigures>& groups) {
  // "mean (low-high)", padded to the column's width; "-" when nothing was defined.
  const auto cell = [](const Spread& s, int decimals, std::size_t width) {
    std::string text = s.count == 0 ? std::string("-")
                                    : FormatFixed(s.mean, 0, decimals) + " (" + FormatFixed(s.low, 0, decimals) + "-" +
                                          FormatFixed(s.high, 0, decimals) + ")";
    if (text.size() < width) text.resize(width, ' ');
    return text;
  };
  std::string text = "angle  kind    slides  lit area (range)     area ratio           overlap              "
                     "correlation          centre shift px\n";
  for (const GroupFigures& g : groups) {
    std::string line = FormatInteger(g.angle_class * kDegreesPerClass, 5) + "  " + std::string(KindName(g.kind));
    line.resize(14, ' ');
    line += FormatInteger(static_cast<std::int64_t>(g.slides), 6) + "  " + cell(g.lit_area, 0, 21) +
            cell(g.area_ratio, 3, 21) + cell(g.overlap, 3, 21) + cell(g.correlation, 3, 21) +
            cell(g.centre_shift, 1, 0);
    text += line + "\n";
  }
  return text;
}

std::string FormatSlideStatsCsv(const std::vector<SlideMeasures>& slides) {
  std::string csv = CsvLine({"slide", "image1", "image2", "kind", "angle_deg", "lit_area1", "lit_area2", "area_ratio",
                             "silhouette_area1", "silhouette_area2", "overlap", "correlation", "centre1_x",
                             "centre1_y", "centre2_x", "centre2_y"});
  for (const SlideMeasures& s : slides) {
    const PairMeasures& p = s.pair;
    csv += CsvLine({FormatInteger(s.slide), FormatInteger(s.image1), FormatInteger(s.image2),
                    std::string(KindName(s.kind)), FormatInteger(s.angle_class * kDegreesPerClass),
                    FormatInteger(p.first.lit_area), FormatInteger(p.second.lit_area), FormatFixed(p.area_ratio, 0, 4),
                    FormatInteger(p.first.silhouette_area), FormatInteger(p.second.silhouette_area),
                    FormatFixed(p.overlap, 0, 4), Optional(p.correlation, 4), Optional(p.first.centre_x, 1),
                    Optional(p.first.centre_y, 1), Optional(p.second.centre_x, 1), Optional(p.second.centre_y, 1)});
  }
  return csv;
}

std::string FormatImbalances(const std::vector<Imbalance>& found, double max_diff) {
  const std::string limit = FormatFixed(max_diff, 0, 3);
  if (found.empty()) {
    return "Check: in no angle class do same-object and mirror slides differ by more than " + limit +
           " in mean area ratio or mean overlap.\n";
  }
  std::string text;
  for (const Imbalance& i : found) {
    text += "FLAG angle " + FormatInteger(i.angle_class * kDegreesPerClass) + ": mean " + i.measure + " same " +
            FormatFixed(i.same, 0, 3) + ", mirror " + FormatFixed(i.mirror, 0, 3) + ", differ by " +
            FormatFixed(std::abs(i.same - i.mirror), 0, 3) + " (more than " + limit + ")\n";
  }
  return text;
}

Expected<std::string, Error> ChooseBase(const std::optional<std::string>& named) {
  if (named) return SlideFileName(*named);
  const auto found = files::ListMatching("*.SLD");
  if (!found || found->empty()) return Unexpected(Error{{}, 0, "no slide base (.SLD) here; name one with --base NAME"});
  if (found->size() > 1) {
    std::string names;
    for (const std::string& name : *found) names += " " + name;
    return Unexpected(Error{{}, 0, "several slide bases here (" + names.substr(1) + "); name one with --base NAME"});
  }
  return found->front();
}

namespace {

Expected<IndexedPicture, Error> LoadPicture(int number) {
  const std::string name = ImageFileName(static_cast<std::int16_t>(number));
  if (number < 1 || number > kMaxImageNumber) return Unexpected(Error{name, 0, name + ": no image number"});
  const auto bytes = files::ReadWhole(name);
  if (!bytes) return Unexpected(bytes.error());
  auto picture = DecodePictureBlock(*bytes);
  if (!picture) return Unexpected(Error{name, 0, name + ": " + picture.error().Message()});
  return picture;
}

}  // namespace

int RunSlideStats(const SlideStatsOptions& options, std::ostream& out, std::ostream& err) {
  const std::string says = MessageStart(command::kSlideStats);
  const auto base_file = ChooseBase(options.base);
  if (!base_file) {
    err << says << base_file.error().Message() << "\n";
    return exit_code::kUsage;
  }
  if (options.out) {
    std::vector<GuardedLog> kept = LogsOfFolder(".");
    kept.push_back({*base_file, "the slide base itself"});
    if (const auto refused = RefuseOutputFile(*options.out, kept, options.force)) {
      err << says << refused->reason << "\n";
      return refused->status;
    }
  }
  const auto bytes = files::ReadWhole(*base_file);
  if (!bytes) {
    err << says << bytes.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  const auto slides = ParseSlideFile(AsText(*bytes));
  if (!slides) {
    Error fault = slides.error();
    fault.file = *base_file;
    err << says << fault.Message() << "\n";
    return exit_code::kDataProblem;
  }

  bool problems = false;
  std::map<int, IndexedPicture> pictures;  // each image decoded once
  const auto picture = [&](int number) -> const IndexedPicture* {
    if (const auto it = pictures.find(number); it != pictures.end()) return &it->second;
    auto loaded = LoadPicture(number);
    if (!loaded) {
      err << says << loaded.error().Message() << "\n";
      problems = true;
      return nullptr;
    }
    return &pictures.emplace(number, std::move(*loaded)).first->second;
  };
  std::vector<SlideMeasures> measured;
  for (std::size_t i = 0; i < slides->size(); ++i) {
    const Slide& slide = *(*slides)[i];
    const int position = static_cast<int>(i + 1);
    const auto kind = ClassifySlide(slide.Image1, slide.Image2);
    if (!kind) {
      err << says << "slide " << FormatInteger(position) << " (images " << FormatInteger(slide.Image1) << " and "
          << FormatInteger(slide.Image2) << ") is no pair of experiment views; left out\n";
      continue;
    }
    const IndexedPicture* first = picture(slide.Image1);
    const IndexedPicture* second = picture(slide.Image2);
    if (!first || !second) continue;
    measured.push_back(SlideMeasures{position, slide.Image1, slide.Image2, kind->kind, kind->angle_class,
                                     MeasurePair(*first, *second)});
  }
  if (measured.empty()) {
    err << says << *base_file << ": no slide could be measured\n";
    return exit_code::kDataProblem;
  }

  const auto groups = GroupSlides(measured);
  const auto imbalances = FindImbalances(groups, options.max_diff);
  out << *base_file << ": " << FormatInteger(static_cast<std::int64_t>(measured.size()))
      << " slides; lit = not colour 0; overlap = intersection over union of the filled outlines; "
         "correlation = Pearson's r over lit/unlit pixels\n"
      << FormatSlideStatsTable(groups) << FormatImbalances(imbalances, options.max_diff);
  if (options.out) {
    if (auto written = files::WriteAtomically(*options.out, FormatSlideStatsCsv(measured)); !written) {
      err << says << written.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Per slide written to " << *options.out << "\n";
  }
  return problems || !imbalances.empty() ? exit_code::kDataProblem : exit_code::kDone;
}

}  // namespace kaze::labdata
