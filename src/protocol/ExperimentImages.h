#pragma once
// Experiment image numbering: the images 1 to 80 of an experiment set are
// eight objects of ten views each, the views 20 degrees apart. Image n belongs
// to group (n - 1) div 10 (the object) and is view n - 10 * group (1 to 10).
// A slide whose two images share a group shows one object twice; the
// difference of the two views is its angle class, 0 to 9 for 0 to 180 degrees.
// The objects of groups 4 to 7 are the mirror images of those of groups 0 to
// 3, in order. This is the rule for images the manifest does not describe
// (TrialKinds.h), and the one the three reports keep to.
#include "slides/SlideBase.h"

namespace kaze {

int ImageGroup(int image);  // (image - 1) / 10, truncated towards zero
int ViewStep(int image);    // image - 10 * ImageGroup(image)

// Both images share a group. Image numbers below 1 (possible only in a
// hand-written slide base) name no view of any object, so such a slide never
// counts: its class would fall outside 0 to 9.
bool IsSameObjectPair(int image1, int image2);
inline bool IsSameObjectSlide(const Slide& slide) { return IsSameObjectPair(slide.Image1, slide.Image2); }

constexpr int kExperimentObjects = 8;
constexpr int kMirrorGroupDistance = 4;  // group g + 4 mirrors group g

// The mirror partner of an object group of the set; -1 for a group outside it.
int MirrorGroup(int group);
// Image numbers of a group and its mirror partner, both of the set.
bool IsMirrorImagePair(int image1, int image2);

// |ViewStep(image1) - ViewStep(image2)|; meaningful for a same-object pair.
int AngleClass(int image1, int image2);
inline int AngleClass(const Slide& slide) { return AngleClass(slide.Image1, slide.Image2); }

constexpr int kAngleClasses = 10;
constexpr int kDegreesPerClass = 20;
constexpr int kLargestAngle = kDegreesPerClass * (kAngleClasses - 1);  // 180 degrees

// The answer equals the slide's correct key.
bool IsCorrect(const Slide& slide, const SubjectAnswer& answer);

}  // namespace kaze
