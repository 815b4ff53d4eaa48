#include "slides/SlideBase.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/Error.h"
#include "platform/FileFingerprint.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"
#include "platform/Sha256.h"

namespace kaze {

namespace {

// The file as it is on disk (EXP1.SLD, not "exp1.SLD"), for messages.
std::string SpelledOnDisk(const std::string& file_name) {
  const auto found = files::FindIgnoringCase(file_name);
  return found ? found->filename().string() : file_name;
}

}  // namespace

Expected<SlideBaseLoaded, SlideFileError> SlideBase::Load(std::string_view name) {
  if (name.empty()) {
    Options = ExperimentOptions{};
    Slides.clear();
    Name = "none";
    ImageCount = CountImageFiles();
    File.reset();
    Modified = false;
    return SlideBaseLoaded{};
  }
  const std::string file_name = SlideFileName(name);
  std::optional<files::FileFingerprint> fingerprint = files::FingerprintOf(file_name);
  const auto bytes = files::ReadWhole(file_name);
  if (!bytes) return Unexpected(SlideFileError{file_name, 0, bytes.error().Message(), bytes.error().code});
  auto parsed = ParseSlideFile(AsText(*bytes), SpelledOnDisk(file_name));
  if (!parsed) return Unexpected(parsed.error());
  Clear();
  // Images are shared by every slide base of the directory, so their count
  // comes from the directory, not from the file; an empty file is no
  // exception, or the next image would take the number of an existing one.
  ImageCount = CountImageFiles();
  Options = ExperimentOptions{};
  File = std::move(fingerprint);
  Modified = false;
  if (bytes->empty()) return SlideBaseLoaded{};
  Name = name;
  Slides = std::move(*parsed);
  std::string correct_keys;  // what the options are checked against
  for (const auto& slide : Slides) correct_keys += slide->Correct;
  auto options = ReadExperimentOptions(name, correct_keys);
  if (!options) return SlideBaseLoaded{options.error()};
  Options = *options;
  return SlideBaseLoaded{};
}

namespace {

// The file's text for the slides, with the note lines of the file it replaces.
Expected<std::string, Error> SlideFileText(const SlideList& slides, const std::string& file_name) {
  std::vector<std::uint8_t> old;
  if (auto read = files::ReadWhole(file_name)) {
    old = std::move(*read);
  } else if (read.error().code != ENOENT) {
    return Unexpected(read.error());  // its note lines would be lost
  }
  return FormatSlideFile(slides, AsText(old));
}

}  // namespace

Expected<void, Error> SlideBase::Save(std::string_view name) {
  const std::string file_name = SlideFileName(name);
  const auto text = SlideFileText(Slides, file_name);
  if (!text) return Unexpected(text.error());
  return Saved(name, files::WriteAtomicallyFingerprinted(file_name, *text));
}

Expected<void, Error> SlideBase::SaveIfUnchanged(std::string_view name, const files::FileState& expected) {
  const std::string file_name = SlideFileName(name);
  auto written = files::SaveIfUnchanged(
      file_name, expected, [&]() -> Expected<std::string, Error> { return SlideFileText(Slides, file_name); });
  return Saved(name, std::move(written));
}

Expected<void, Error> SlideBase::Saved(std::string_view name, Expected<files::FileFingerprint, Error> written) {
  if (!written) return Unexpected(written.error());
  Name = name;
  File = std::move(*written);
  Modified = false;
  return {};
}

std::string SlidesSha256(const SlideList& slides) {
  SlideList asked;
  asked.reserve(slides.size());
  for (const auto& slide : slides) {
    auto definition = std::make_unique<Slide>();
    definition->Image1 = slide->Image1;
    definition->Image2 = slide->Image2;
    definition->Text = slide->Text;
    definition->Correct = slide->Correct;
    asked.push_back(std::move(definition));
  }
  return Sha256Hex(FormatSlideFile(asked, ""));
}

void SlideBase::Clear() {
  ImageCount = 0;
  Slides.clear();
  files::Remove("none.ima");
}

void SlideBase::AddSlide(std::unique_ptr<Slide> slide) {
  if (!slide) return;
  Slides.push_back(std::move(slide));
  Modified = true;
}

void SlideBase::DeleteSlide(const Slide* slide) {
  if (std::erase_if(Slides, [slide](const std::unique_ptr<Slide>& held) { return held.get() == slide; }) > 0) {
    Modified = true;
  }
}

// Walking from the first slide while the position is above 1 amounts to
// clamping the position into 1..number of slides.
Slide* SlideBase::SlideAt(std::int16_t& position) {
  if (Slides.empty()) {
    position = 0;
    return nullptr;
  }
  const std::size_t wanted = position < 1 ? 1 : static_cast<std::size_t>(position);
  const std::size_t used = std::min(wanted, Slides.size());
  position = static_cast<std::int16_t>(used);  // used <= wanted, which came from an int16_t
  return Slides[used - 1].get();
}

std::size_t SlideBase::PracticeCount() const { return PracticeSlides(Options, Slides.size()); }

bool SlideBase::IsPracticeSlide(std::size_t position) const { return position < PracticeCount(); }

const Slide* SlideBase::FirstMeasuredSlide() const {
  if (Slides.empty()) return nullptr;
  std::size_t position = 0;
  while (IsPracticeSlide(position)) ++position;
  return Slides[position].get();
}

std::size_t SlideBase::TestedSubjects() const {
  const Slide* first = FirstMeasuredSlide();
  return first == nullptr ? 0 : first->Answers.size();
}

}  // namespace kaze
