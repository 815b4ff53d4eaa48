/*
 * Composes slides of two lines each: a heading with the number, objects and angles, then a record
 * with two image numbers and the answer. The main loop picks class and kind, the helpers draw
 * object and angles and format the lines. All chance comes from one RandomSource, so adding,
 * dropping or reordering a draw changes everything after it.
 */
#include "protocol/RandomSlideBaseText.h"

#include <array>
#include <string_view>

#include "platform/NumberFormat.h"
#include "protocol/ExperimentImages.h"

namespace kaze {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kFirstObject = 101;
constexpr int kSlidesPerClass = 3;

struct SlideAngles {
  int first = 0;   // F, the first picture's angle
  int second = 0;  // S
};

// The two angles of class d, 20 * d apart, the larger first or second with equal chance.
SlideAngles DrawAngles(RandomSource& random, int d) {
  const int span = kAngleClasses - 1 - d;  // the lower angle's choices: 0 to 160 - 20 d
  if (random.Random(100) < 50) {
    // For d = 3 a draw of 2 gives 40 and 100 degrees; the other branch turns the same draw into
    // 100 and 40.
    const int first = kDegreesPerClass * random.Random(span);
    return {first, first + kDegreesPerClass * d};
  }
  // Adding d before scaling keeps the second angle from falling below 0.
  const int first = kDegreesPerClass * (random.Random(span) + d);
  return {first, first - kDegreesPerClass * d};
}

int DrawObject(RandomSource& random) { return kFirstObject + random.Random(kExperimentObjects); }

// MirrorGroup works on numbers from 0, so the base is taken off and put back.
int PartnerOf(int object) { return kFirstObject + MirrorGroup(object - kFirstObject); }

// The image of object o in the view at `angle` degrees.
int ImageOf(int object, int angle) { return (object - kFirstObject) * 10 + 1 + angle / kDegreesPerClass; }

std::string Number(int value) { return FormatInteger(value); }

std::string RecordLine(int image1, int image2, char correct) {
  return std::string(" \" ") + Number(image1) + " " + Number(image2) + " " + correct + std::string(kLineEnd);
}

// Dif keeps its sign. Object 102 at 40 and 100 degrees gives Dif:-60 and images 13 and 16.
std::string SameObjectSlide(std::uint8_t number, int object, SlideAngles angles) {
  return Number(number) + " SAME Obj.No:" + Number(object) + " F:" + Number(angles.first) +
         " S:" + Number(angles.second) + " Dif:" + Number(angles.first - angles.second) + std::string(kLineEnd) +
         RecordLine(ImageOf(object, angles.first), ImageOf(object, angles.second), 'y');
}

std::string DifferentObjectSlide(std::uint8_t number, int object1, int object2, SlideAngles angles) {
  return Number(number) + " diff Ob1:" + Number(object1) + " " + Number(angles.first) + " Ob2:" + Number(object2) +
         " " + Number(angles.second) + " Dif:" + Number(angles.first - angles.second) + std::string(kLineEnd) +
         RecordLine(ImageOf(object1, angles.first), ImageOf(object2, angles.second), 'n');
}

}  // namespace

std::string RandomSlideBaseText(RandomSource& random, std::uint8_t first_number) {
  std::array<int, kAngleClasses> same_slides{};
  int full_classes = 0;
  std::uint8_t number = first_number;
  std::string text;
  while (full_classes < kAngleClasses) {
    const int d = random.Random(kAngleClasses);
    int& written = same_slides[static_cast<std::size_t>(d)];
    // Applies to both kinds, so a full class gets no more different-object slides either.
    if (written >= kSlidesPerClass) continue;  // a full class: nothing written, no number used
    if (random.Random(100) < 50) {
      // Only same-object slides count, and a class is counted full once, since the check above
      // then skips it.
      if (++written == kSlidesPerClass) ++full_classes;
      // Drawn in its own statement: C++ leaves the order of a call's arguments open, and the
      // object must come before the angles.
      const int object = DrawObject(random);
      text += SameObjectSlide(number, object, DrawAngles(random, d));
    } else {
      const int object1 = DrawObject(random);
      text += DifferentObjectSlide(number, object1, PartnerOf(object1), DrawAngles(random, d));
    }
    ++number;  // wraps after 255, as the 8-bit counter does
  }
  return text;
}

}  // namespace kaze
