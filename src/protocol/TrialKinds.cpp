/*
 * Describes the two images of a slide by trial kind and, for same and mirror trials, by the angle
 * between the views. TrialDescriber uses the manifest rows when both images have one and the image
 * numbers otherwise, and remembers which images lacked a row. That set grows with each Describe
 * call, so FallbackNote speaks only for the slides described up to then.
 */
#include "protocol/TrialKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "objects/Geometry.h"
#include "platform/NumberFormat.h"
#include "protocol/ExperimentImages.h"

namespace kaze {

namespace {

// In the order of the TrialKind enumerators: both conversions below use the enum value as the
// index.
constexpr std::string_view kKindNames[] = {"same", "mirror", "different"};

// The images of the unit vectors under the renderer's turn: the columns of its matrix.
std::array<Vertex, 3> TurnedAxes(const Angles& angles) {
  // SetRotation has to fill trig before TransformPoint uses it.
  RotationTrig trig;
  SetRotation(trig, angles);
  constexpr Vertex kAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::array<Vertex, 3> turned;
  for (std::size_t i = 0; i < 3; ++i) turned[i] = TransformPoint(kAxes[i], Vertex{}, angles, trig);
  return turned;
}

double Dot(const Vertex& a, const Vertex& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

}  // namespace

std::string_view TrialKindName(TrialKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<TrialKind> TrialKindNamed(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kKindNames[i] == word) return static_cast<TrialKind>(i);
  return std::nullopt;
}

int ViewAngleBetween(const Angles& first, const Angles& second) {
  // trace(R1^T R2) = 1 + 2 cos(angle), the sum over the axes of R1 e . R2 e.
  const auto a = TurnedAxes(first);
  const auto b = TurnedAxes(second);
  // Equal views give a trace of 3, so cosine 1 and 0 degrees; a quarter turn about one axis gives
  // 1, so cosine 0 and 90 degrees; a half turn gives -1, so 180.
  const double trace = Dot(a[0], b[0]) + Dot(a[1], b[1]) + Dot(a[2], b[2]);
  // Rounding can push the value slightly past 1 or -1, where std::acos returns NaN.
  const double cosine = std::clamp((trace - 1.0) / 2.0, -1.0, 1.0);
  return static_cast<int>(std::lround(std::acos(cosine) * 180.0 / std::numbers::pi));
}

TrialDescription DescribeTrial(const ImageManifestRow& first, const ImageManifestRow& second,
                               const MirrorPairs& mirrors) {
  TrialDescription trial{first.object, second.object, TrialKind::kDifferent, std::nullopt, false};
  // Two images of no object have equal, empty names; without the empty test they would count as
  // the same object.
  if (!first.object.empty() && first.object == second.object) {
    trial.kind = TrialKind::kSame;
  } else if (mirrors.AreMirrors(first.object, second.object)) {
    trial.kind = TrialKind::kMirror;
  }
  if (trial.kind != TrialKind::kDifferent) trial.angle_deg = ViewAngleBetween(first.angles, second.angles);
  return trial;
}

TrialDescription DescribeTrialByImageNumbers(int image1, int image2) {
  TrialDescription trial;
  trial.by_image_numbers = true;
  if (IsSameObjectPair(image1, image2)) {
    trial.kind = TrialKind::kSame;
  } else if (IsMirrorImagePair(image1, image2)) {
    trial.kind = TrialKind::kMirror;
  }
  // The angle is a whole number of view steps: an AngleClass of 3 at 20 degrees a step gives 60.
  if (trial.kind != TrialKind::kDifferent) trial.angle_deg = kDegreesPerClass * AngleClass(image1, image2);
  return trial;
}

TrialDescription TrialDescriber::Describe(int image1, int image2) {
  const ImageManifestRow* first = manifest_.Find(image1);
  const ImageManifestRow* second = manifest_.Find(image2);
  if (first && second) return DescribeTrial(*first, *second, mirrors_);
  // Both images are checked, so a slide lacking two rows records both. The set holds an image once
  // however many slides show it, and an image that has a row is not added even though its slide
  // falls back.
  if (!first) without_row_.insert(image1);
  if (!second) without_row_.insert(image2);
  return DescribeTrialByImageNumbers(image1, image2);
}

std::optional<std::string> TrialDescriber::FallbackNote() const { return ImagesWithoutRowNote(without_row_.size()); }

std::optional<std::string> ImagesWithoutRowNote(std::size_t count) {
  if (count == 0) return std::nullopt;
  return FormatInteger(static_cast<std::int64_t>(count)) + (count == 1 ? " image has" : " images have") +
         " no row in " + std::string(kImageManifestFile) +
         " (made by an older version or copied in): " + (count == 1 ? "its" : "their") +
         " slides are described by the image-number rule";
}

// The mirror pairs are read only after the manifest has read, so when both would fail the
// manifest's error is the one returned.
Expected<TrialDescriber, Error> LoadTrialDescriber() {
  auto manifest = ReadImageManifest();
  if (!manifest) return Unexpected(manifest.error());
  auto mirrors = ReadMirrorPairsOfFolder();
  if (!mirrors) return Unexpected(mirrors.error());
  return TrialDescriber(std::move(*manifest), std::move(*mirrors));
}

}  // namespace kaze
