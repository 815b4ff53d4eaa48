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

#include "platform/AtomicWrite.h"
#include "platform/BoundedString.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/FileFingerprint.h"
#include "platform/PictureBlock.h"
#include "slides/ExperimentOptions.h"
#include "slides/SlideFile.h"

namespace kaze {

struct SubjectAnswer {
  ShortName Name;     // padded with blanks to 5 characters by the slide show
  double Time = 0.0;  // seconds, in steps of 1/100
  char Answer = 0;    // 'y', 'n', or Esc when the subject ended the test
};

struct Slide {
  std::int16_t Image1 = 0;
  std::int16_t Image2 = 0;
  LongText Text;                       // the question; a CR is a line break
  std::vector<SubjectAnswer> Answers;  // subjects in the order they first answered
  char Correct = 'y';
};

// What a load found beside the slides: the options file that was refused.
struct SlideBaseLoaded {
  std::optional<OptionsFileError> options_refused;
};

class SlideBase {
 public:
  SlideBase() = default;
  SlideBase(const SlideBase&) = delete;
  SlideBase& operator=(const SlideBase&) = delete;

  ShortName Name{"none"};
  std::int16_t ImageCount = 0;
  std::vector<std::unique_ptr<Slide>> Slides;  // in file order
  // The design of the slide show, from the options file beside the base file.
  ExperimentOptions Options;
  // The file the slides were loaded from or last saved to, as it was then
  // (taken before the load read it, so a change during the load counts as a
  // change); none for a base never loaded from or saved to a file.
  std::optional<files::FileFingerprint> File;
  // Slides made or deleted, or answers recorded, since the last load or save.
  bool Modified = false;

  // Empty name: the base becomes empty and named "none"; ImageCount is counted
  // from the image files all the same, so that new images never take the
  // numbers of images an earlier session left. Never fails.
  //
  // Otherwise reads the file name + ".SLD" (found ignoring case) whole before
  // anything changes: a file that cannot be read, ends inside a record or
  // holds a number that is no number is an error, and the base stays as it
  // was. A good file replaces the slides, Name becomes its first 5
  // characters and ImageCount the count of the image files. An empty file
  // gives an empty base that keeps its Name.
  //
  // Options are read from the options file of the loaded base (name + ".EXP");
  // without one, and for the empty name or an empty file, every option is at
  // its default. A bad options file applies none of its options and is handed
  // back in options_refused; the slides are loaded all the same.
  Expected<SlideBaseLoaded, SlideFileError> Load(std::string_view name);
  // Writes the slides to name + ".SLD", taking the note lines from the file it
  // replaces (none there yet: every note line empty). The new file is written
  // beside the old one under a temporary name, synced and renamed over it, and
  // the directory synced; a failure leaves the old file, and the base is not
  // changed. After a save, Name is the name saved under (its first 5
  // characters), File the new file and Modified false. (The temporary file is not the fixed "sld." of old but a hidden,
  // unique name in the same directory, so that a stale leftover or a second
  // program saving at the same time cannot spoil a save.)
  Expected<void, Error> Save(std::string_view name);
  // Save, as long as the file is still as `expected` (files::SaveIfUnchanged):
  // otherwise nothing is written and the error has code ESTALE.
  Expected<void, Error> SaveIfUnchanged(std::string_view name, const files::FileState& expected);
  // Frees every slide and answer, ImageCount 0, deletes "none.ima"; keeps Name.
  void Clear();
  void AddSlide(std::unique_ptr<Slide> slide);
  void DeleteSlide(const Slide* slide);
  // The slide at the 1-based position (clamped), writing back the position used;
  // nullptr and position 0 when there are no slides.
  Slide* SlideAt(std::int16_t& position);

  // The first slide whose answers are recorded: the first slide, or the first
  // after the practice slides of the options; nullptr with no slide.
  const Slide* FirstMeasuredSlide() const;
  // The practice slides a session of the base has: PracticeSlides of the
  // options and the slides as they are now.
  std::size_t PracticeCount() const;
  // Whether the slide at this 0-based position is a practice slide (never answered in the base).
  bool IsPracticeSlide(std::size_t position) const;
  // Subjects who answered: the size of the first measured slide's answer list (0 with no slide).
  std::size_t TestedSubjects() const;

  // Writes the block as the image ImageCount + 1, or the first number after it
  // whose file does not exist yet: an existing image file (a gap in the
  // numbers, a stray IMA.BAK raising the count) is never replaced. ImageCount
  // becomes the number used and is returned. On failure (no number left up to
  // 999, a file that cannot be written) the count is not advanced and the
  // message says why.
  // The image file and its name in images/ are synced before it returns.
  Expected<std::int16_t, Error> SaveImage(const PictureBlock& block);
  // The same as one of a run of saves into `images` (from ImageRun), which
  // lists the directory once for the whole run: each image file is synced
  // when it is saved, the directory's names once, when the run ends.
  Expected<std::int16_t, Error> SaveImage(const PictureBlock& block, files::Directory& images);
  // The block stored in images/IMA.<number>, or a message when the number is
  // outside 1..999 or the file is missing, short or unreadable.
  Expected<PictureBlock, Error> LoadImage(std::int16_t number) const;

 private:
  // After a write under `name`: the base's file, or the write's error.
  Expected<void, Error> Saved(std::string_view name, Expected<files::FileFingerprint, Error> written);
};

// The SHA-256 (hex) of what the slides ask: the ".SLD" file they make
// without any stored answer and with empty note lines, so texts, image
// numbers and correct answers count, and answers saved after a session do
// not. One study has one such hash wherever it runs; an empty list has the
// hash of the empty file.
std::string SlidesSha256(const SlideList& slides);

// Counts the files images/IMA.* (any extension, case ignored), creating the
// directory images when it is missing.
std::int16_t CountImageFiles();

// The directory images/ for a run of SaveImage calls; the run ends when it goes away.
files::Directory ImageRun();

// Image numbers have at most three digits in their file names.
constexpr std::int16_t kMaxImageNumber = 999;

// "images/IMA.<number>", the spelling the program writes (reading ignores case).
std::string ImageFileName(std::int16_t number);

}  // namespace kaze
