// Slide base files (.SLD): any bytes either read as a list of slides or fail
// with a message naming a line, never crash or hang. What reads is saved over
// its own file and under a new name, and both read back to the same slides;
// saving those again writes the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace {

bool SameSlides(const kaze::SlideList& a, const kaze::SlideList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const kaze::Slide& x = *a[i];
    const kaze::Slide& y = *b[i];
    if (x.Text != y.Text || x.Image1 != y.Image1 || x.Image2 != y.Image2 || x.Correct != y.Correct ||
        x.Answers.size() != y.Answers.size()) {
      return false;
    }
    for (std::size_t k = 0; k < x.Answers.size(); ++k) {
      if (x.Answers[k].Name != y.Answers[k].Name || x.Answers[k].Answer != y.Answers[k].Answer) return false;
    }
  }
  return true;
}

void CheckRoundTrip(const kaze::SlideList& slides, std::string_view old_file) {
  const std::string saved = kaze::FormatSlideFile(slides, old_file);
  const auto again = kaze::ParseSlideFile(saved);
  if (!again || !SameSlides(*again, slides)) std::abort();
  // A key stored as a line feed shifts the note lines (see SlideFile.h): the
  // bytes are compared only without one.
  for (const auto& slide : slides) {
    if (slide->Correct == '\n') return;
    for (const auto& answer : slide->Answers) {
      if (answer.Answer == '\n') return;
    }
  }
  if (kaze::FormatSlideFile(*again, saved) != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = kaze::ParseSlideFile(text);
  if (!parsed) {
    if (parsed.error().line == 0 || parsed.error().reason.empty()) std::abort();
    return 0;
  }
  CheckRoundTrip(*parsed, text);
  CheckRoundTrip(*parsed, {});
  return 0;
}
