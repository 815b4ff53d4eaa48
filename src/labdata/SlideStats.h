#pragma once
// Low-level measures of a slide's two pictures, so that a lab can see whether
// the same-object and the mirror slides differ in anything but the answer:
// how much is drawn, how alike the outlines are, where the pictures sit.
//
// A pixel is lit when its colour index is not the background's, 0 (the
// colour a window is cleared to). A picture's silhouette is its lit pixels
// with every hole filled: everything that the background cannot reach from
// the square's border, moving up, down, left or right (a one-pixel line drawn
// diagonally still closes an outline). The two squares are laid one on the
// other, pixel (x, y) on pixel (x, y).
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/Png.h"

namespace kaze::labdata {

struct PictureMeasures {
  long lit_area = 0;         // lit pixels
  long silhouette_area = 0;  // pixels of the filled outline
  // The centre of the lit pixels' bounding box; none for an empty picture.
  std::optional<double> centre_x, centre_y;
};

struct PairMeasures {
  PictureMeasures first, second;
  double area_ratio = 1.0;  // the smaller lit area over the larger; 1 when both are empty
  double overlap = 1.0;     // silhouettes' intersection over union; 1 when both are empty
  // Pearson's r over lit (1) and unlit (0) pixels: colour indices are names,
  // not amounts. None when a picture is all one (its variance is 0).
  std::optional<double> correlation;
  // The distance between the two bounding boxes' centres, in pixels.
  std::optional<double> centre_shift;
};

// The picture's silhouette as one flag per pixel (row by row).
std::vector<bool> Silhouette(const IndexedPicture& picture);

// What the pair measures take of one picture, so that a picture compared with
// many others is looked at once.
struct Outline {
  long lit_area = 0;
  std::vector<bool> silhouette;
};
Outline OutlineOf(const IndexedPicture& picture);
// The smaller lit area over the larger; 1 when both are empty.
double AreaRatio(long lit_area1, long lit_area2);
// The silhouettes' intersection over their union; 1 when both are empty.
double Overlap(const Outline& first, const Outline& second);

// How well one measure tells two groups of slides apart, whichever group is
// higher: the area under the ROC curve folded so that 0.5 is no better than
// chance and 1 is a perfect split (the chance that a value of one group is
// above one of the other, ties counting half, or that chance's complement,
// whichever is larger). None when a group is empty.
std::optional<double> Separation(const std::vector<double>& first, const std::vector<double>& second);

// The limits a balanced base keeps at every angle above 0 degrees, and the
// fewest slides of a kind that an angle needs to be judged at all.
constexpr double kMaxMeanDifference = 0.05;
constexpr double kMaxSeparation = 0.65;
constexpr std::size_t kFewestSlidesToJudge = 5;

PictureMeasures MeasurePicture(const IndexedPicture& picture);
// Both pictures have the same size.
PairMeasures MeasurePair(const IndexedPicture& first, const IndexedPicture& second);

// A picture with what its pairs need of it, taken once however many pairs it is in.
struct MeasuredPicture {
  IndexedPicture picture;
  PictureMeasures measures;
  Outline outline;
};
MeasuredPicture MeasureOnce(IndexedPicture picture);
PairMeasures MeasurePair(const MeasuredPicture& first, const MeasuredPicture& second);

enum class PairKind { kSameObject, kMirror };

struct SlideMeasures {
  int slide = 0;  // position in the base, from 1 (0 for a pair that is no slide)
  int image1 = 0, image2 = 0;
  PairKind kind = PairKind::kSameObject;
  int angle_deg = 0;  // the turn between the two views, 0 to 180
  PairMeasures pair;
};

// Mean and range of one measure over a group of slides (undefined values left out).
struct Spread {
  std::size_t count = 0;
  double mean = 0, low = 0, high = 0;
};

struct GroupFigures {
  int angle_deg = 0;
  PairKind kind = PairKind::kSameObject;
  std::size_t slides = 0;
  Spread lit_area;  // over both pictures of every slide
  Spread area_ratio, overlap, correlation, centre_shift;
};

// One group per angle and kind that has slides, by angle, same first.
std::vector<GroupFigures> GroupSlides(const std::vector<SlideMeasures>& slides);

// What a balanced base keeps at each angle.
struct BalanceLimits {
  double max_diff = kMaxMeanDifference;    // same/mirror difference of the mean area ratio and the mean overlap
  double max_separation = kMaxSeparation;  // the overlap's separation of the kinds (AUC)
  bool judge_zero = false;                 // 0 degrees too: there a same-object slide shows one view twice
};

// How an angle's same-object and mirror slides compare.
enum class AngleVerdict {
  kBalanced,
  kFlagged,
  kTooSmall,  // fewer than kFewestSlidesToJudge slides of a kind
  kInherent,  // 0 degrees, not judged unless asked
  kOneKind,   // slides of one kind only: nothing to compare
};

// The measures compared, in the order the table shows them.
inline constexpr const char* kComparedMeasures[] = {"area ratio", "overlap", "correlation", "centre shift"};
inline constexpr std::size_t kComparedMeasureCount = std::size(kComparedMeasures);

struct AngleComparison {
  int angle_deg = 0;
  std::size_t same = 0, mirror = 0;                          // slides of each kind
  double area_ratio_difference = 0, overlap_difference = 0;  // same minus mirror, of the means
  std::optional<double> separation[kComparedMeasureCount];   // AUC per measure (Separation)
  AngleVerdict verdict = AngleVerdict::kOneKind;
  std::vector<std::string> flags;  // the figures over their limits, one sentence each
};

// One comparison per angle that has slides, by angle.
std::vector<AngleComparison> CompareKinds(const std::vector<SlideMeasures>& slides, const BalanceLimits& limits);
bool AnyFlagged(const std::vector<AngleComparison>& comparisons);

std::string FormatSlideStatsTable(const std::vector<GroupFigures>& groups);
std::string FormatSlideStatsCsv(const std::vector<SlideMeasures>& slides);
// Per angle the differences, the AUCs and the verdict; then every flag, and
// the check's conclusion.
std::string FormatComparisons(const std::vector<AngleComparison>& comparisons, const BalanceLimits& limits);

struct SlideStatsOptions {
  std::optional<std::string> base;  // the slide base's name, without ".SLD"
  std::optional<std::string> out;   // the per-slide CSV
  BalanceLimits limits;
  bool all_pairs = false;  // every pair of the images with a manifest row, instead of the base's slides
  bool force = false;      // --out may replace an existing file
};

// The file of the base named (NAME.SLD), or of the one ".SLD" file of the
// working directory; the message for none or several.
Expected<std::string, Error> ChooseBase(const std::optional<std::string>& named);

// The whole subcommand in the working directory: kDone when balanced,
// kDataProblem for an imbalance or data that cannot be read, kUsage when the
// base cannot be chosen (platform/ExitCodes.h).
int RunSlideStats(const SlideStatsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
