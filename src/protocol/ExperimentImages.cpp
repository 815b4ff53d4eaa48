/*
 * Plain integer arithmetic on image numbers: an image's group and its view in that group tell
 * same-object pairs from mirror pairs and give the difference between two views.
 */
#include "protocol/ExperimentImages.h"

#include <cstdlib>

namespace kaze {

int ImageGroup(int image) { return (image - 1) / 10; }

int ViewStep(int image) { return image - 10 * ImageGroup(image); }

// Division truncates towards zero, so images 0 to -8 would share group 0 with images 1 to 10.
bool IsSameObjectPair(int image1, int image2) {
  return image1 >= 1 && image2 >= 1 && ImageGroup(image1) == ImageGroup(image2);
}

int MirrorGroup(int group) {
  if (group < 0 || group >= kExperimentObjects) return -1;
  return group < kMirrorGroupDistance ? group + kMirrorGroupDistance : group - kMirrorGroupDistance;
}

bool IsMirrorImagePair(int image1, int image2) {
  return image1 >= 1 && image2 >= 1 && MirrorGroup(ImageGroup(image1)) == ImageGroup(image2) &&
         MirrorGroup(ImageGroup(image1)) >= 0;
}

int AngleClass(int image1, int image2) { return std::abs(ViewStep(image1) - ViewStep(image2)); }

bool IsCorrect(const Slide& slide, const SubjectAnswer& answer) { return answer.Answer == slide.Correct; }

}  // namespace kaze
