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

PictureMeasures MeasurePicture(const IndexedPicture& picture);
// Both pictures have the same size.
PairMeasures MeasurePair(const IndexedPicture& first, const IndexedPicture& second);

enum class PairKind { kSameObject, kMirror };

struct SlideMeasures {
  int slide = 0;  // position in the base, from 1
  int image1 = 0, image2 = 0;
  PairKind kind = PairKind::kSameObject;
  int angle_class = 0;  // 0 to 9 for 0 to 180 degrees
  PairMeasures pair;
};

// The slide's kind and angle class from its image numbers; none for a slide
// whose images are no views of the experiment's numbering (outside 1 to 80
// classes are meaningless).
struct SlideClass {
  PairKind kind;
  int angle_class;
};
std::optional<SlideClass> ClassifySlide(int image1, int image2);

// Mean and range of one measure over a group of slides (undefined values left out).
struct Spread {
  std::size_t count = 0;
  double mean = 0, low = 0, high = 0;
};

struct GroupFigures {
  int angle_class = 0;
  PairKind kind = PairKind::kSameObject;
  std::size_t slides = 0;
  Spread lit_area;  // over both pictures of every slide
  Spread area_ratio, overlap, correlation, centre_shift;
};

// One group per angle class and kind that has slides, by class, same first.
std::vector<GroupFigures> GroupSlides(const std::vector<SlideMeasures>& slides);

// A same/mirror difference of an angle class larger than the limit.
struct Imbalance {
  int angle_class = 0;
  std::string measure;  // "area ratio" or "overlap"
  double same = 0, mirror = 0;
};
std::vector<Imbalance> FindImbalances(const std::vector<GroupFigures>& groups, double max_diff);

std::string FormatSlideStatsTable(const std::vector<GroupFigures>& groups);
std::string FormatSlideStatsCsv(const std::vector<SlideMeasures>& slides);
std::string FormatImbalances(const std::vector<Imbalance>& found, double max_diff);

struct SlideStatsOptions {
  std::optional<std::string> base;  // the slide base's name, without ".SLD"
  std::optional<std::string> out;   // the per-slide CSV
  double max_diff = 0.05;
  bool force = false;               // --out may replace an existing file
};

// The file of the base named (NAME.SLD), or of the one ".SLD" file of the
// working directory; the message for none or several.
Expected<std::string, Error> ChooseBase(const std::optional<std::string>& named);

// The whole subcommand in the working directory: kDone when balanced,
// kDataProblem for an imbalance or data that cannot be read, kUsage when the
// base cannot be chosen (platform/ExitCodes.h).
int RunSlideStats(const SlideStatsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
