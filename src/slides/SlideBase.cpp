#include "slides/SlideBase.h"

#include <algorithm>
#include <utility>

#include "platform/Files.h"

namespace kaze {

void SlideBase::Load(std::string_view name) {
  if (name.empty()) {
    // The start-up base: nothing in memory, and images made now are numbered from 1.
    Slides.clear();
    ImageCount = 0;
    Name = "none";
    return;
  }
  Clear();
  Name = name;
  // Images are shared by every slide base of the directory, so their count comes
  // from the directory, not from the file. The slides themselves are read by the
  // slide base file format; until then a named base holds none.
  ImageCount = CountImageFiles();
}

void SlideBase::Clear() {
  ImageCount = 0;
  Slides.clear();
  files::Remove("none.ima");
}

void SlideBase::AddSlide(std::unique_ptr<Slide> slide) {
  if (slide) Slides.push_back(std::move(slide));
}

void SlideBase::DeleteSlide(const Slide* slide) {
  std::erase_if(Slides, [slide](const std::unique_ptr<Slide>& held) { return held.get() == slide; });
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

std::size_t SlideBase::TestedSubjects() const { return Slides.empty() ? 0 : Slides.front()->Answers.size(); }

}  // namespace kaze
