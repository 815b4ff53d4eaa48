#pragma once
// What a slide's two images show, from their manifest rows (ImageManifest.h)
// and the declared mirror pairs (MirrorPairs.h): the two objects, the kind of
// trial and the angle between the two views.
//
// The kind: "same" when both images show the object of one name, "mirror"
// when the two objects are a declared mirror pair, "different" for anything
// else (two objects not declared mirrors, an image of no object). The angle,
// for same and mirror trials, is the angle of the turn that takes the first
// view to the second: each view is the turn the renderer makes (about X, then
// Y, then Z), and the angle is that of R1^-1 * R2, 0 to 180 degrees, rounded
// to whole degrees. For turns about one axis it is the difference of the
// angles folded into 0 to 180 (350 and 10 degrees are 20 apart).
//
// An image without a manifest row (made by an older version, copied in) is
// described by the image-number rule of the experiment set
// (ExperimentImages.h) instead, and so is every slide it is in; whoever
// describes slides that way says how many images it took so.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "objects/ObjectModel.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "protocol/ImageManifest.h"
#include "protocol/MirrorPairs.h"

namespace kaze {

enum class TrialKind { kSame, kMirror, kDifferent };

// "same", "mirror", "different": the kind column's words.
std::string_view TrialKindName(TrialKind kind);
// The kind a word names; none for any other text.
std::optional<TrialKind> TrialKindNamed(std::string_view word);

struct TrialDescription {
  std::string object1, object2;  // the objects' names; empty where the image-number rule described the slide
  TrialKind kind = TrialKind::kDifferent;
  std::optional<int> angle_deg;   // for same and mirror trials
  bool by_image_numbers = false;  // described by the image-number rule

  friend bool operator==(const TrialDescription&, const TrialDescription&) = default;
};

// The angle of the turn between two views, whole degrees 0 to 180.
int ViewAngleBetween(const Angles& first, const Angles& second);

// The slide of the two images by their manifest rows.
TrialDescription DescribeTrial(const ImageManifestRow& first, const ImageManifestRow& second,
                               const MirrorPairs& mirrors);
// The slide of the two image numbers by the image-number rule: the same group
// of ten is the same object, the groups g and g + 4 of the eight objects are
// mirror partners, any other two are different; the angle is 20 degrees per
// view step (AngleClass).
TrialDescription DescribeTrialByImageNumbers(int image1, int image2);

// Describes the slides of a session or a base by one manifest and one set of
// pairs, keeping the images it found no row for.
class TrialDescriber {
 public:
  TrialDescriber() = default;  // no manifest, no pairs: every slide by the image-number rule
  TrialDescriber(ImageManifest manifest, MirrorPairs mirrors)
      : manifest_(std::move(manifest)), mirrors_(std::move(mirrors)) {}

  // By the manifest when both images have a row, else by the image numbers.
  TrialDescription Describe(int image1, int image2);

  // The images described by the image-number rule so far, for want of a row.
  const std::set<int>& ImagesWithoutRow() const { return without_row_; }
  // "3 images have no row in images/images.csv (made by an older version or
  // copied in): their slides are described by the image-number rule"; none
  // when every image had a row.
  std::optional<std::string> FallbackNote() const;

  const ImageManifest& Manifest() const { return manifest_; }
  const MirrorPairs& Mirrors() const { return mirrors_; }

 private:
  ImageManifest manifest_;
  MirrorPairs mirrors_;
  std::set<int> without_row_;
};

// The describer of the working directory: images/images.csv and the pairs of
// every .MIR file. An unreadable manifest or .MIR file is the error.
Expected<TrialDescriber, Error> LoadTrialDescriber();

// The note for `count` images without a manifest row; none for 0.
std::optional<std::string> ImagesWithoutRowNote(std::size_t count);

}  // namespace kaze
