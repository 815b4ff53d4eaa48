#pragma once
// The one image-and-slide base: slides (a question, two image numbers, the
// correct answer) with every subject's answers, and the numbered image files
// images/IMA.<n> shared by every slide base of the directory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BoundedString.h"
#include "platform/Expected.h"
#include "platform/PictureBlock.h"

namespace kaze {

struct SubjectAnswer {
  ShortName Name;     // padded with blanks to 5 characters by the slide show
  double Time = 0.0;  // seconds, in steps of 1/100
  char Answer = 0;    // 'y', 'n', or Esc when the subject ended the test
};

struct Slide {
  std::int16_t Image1 = 0;
  std::int16_t Image2 = 0;
  LongText Text;  // the question; a CR is a line break
  std::vector<SubjectAnswer> Answers;  // subjects in the order they first answered
  char Correct = 'y';
};

class SlideBase {
 public:
  SlideBase() = default;
  SlideBase(const SlideBase&) = delete;
  SlideBase& operator=(const SlideBase&) = delete;

  ShortName Name{"none"};
  std::int16_t ImageCount = 0;
  std::vector<std::unique_ptr<Slide>> Slides;  // in show order

  // Empty name: the base becomes empty, named "none", ImageCount 0.
  // (Reading a ".SLD" file comes with the slide base file format.)
  void Load(std::string_view name);
  // Frees every slide and answer, ImageCount 0, deletes "none.ima"; keeps Name.
  void Clear();
  void AddSlide(std::unique_ptr<Slide> slide);
  void DeleteSlide(const Slide* slide);
  // The slide at the 1-based position (clamped), writing back the position used;
  // nullptr and position 0 when there are no slides.
  Slide* SlideAt(std::int16_t& position);

  // Subjects who answered: the size of the first slide's answer list (0 with no slide).
  std::size_t TestedSubjects() const;

  // Numbers the image ImageCount + 1 and writes images/IMA.<n>. On failure the
  // count is not advanced and the message says why.
  Expected<std::int16_t, std::string> SaveImage(const PictureBlock& block);
  // The block stored in images/IMA.<number>, or a message when the number is
  // outside 1..999 or the file is missing, short or unreadable.
  Expected<PictureBlock, std::string> LoadImage(std::int16_t number) const;
};

// Counts the files images/IMA.* (any extension, case ignored), creating the
// directory images when it is missing.
std::int16_t CountImageFiles();

// Image numbers have at most three digits in their file names.
constexpr std::int16_t kMaxImageNumber = 999;

// "images/IMA.<number>", the spelling the program writes (reading ignores case).
std::string ImageFileName(std::int16_t number);

}  // namespace kaze
