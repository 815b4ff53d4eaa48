// Options files (.EXP): any bytes either read as options within their ranges
// or fail with a reason naming a line, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "slides/ExperimentOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kSlides = 12;
  const auto parsed = kaze::ParseExperimentOptions(text, kSlides);
  if (!parsed) {
    if (parsed.error().line == 0 || parsed.error().reason.empty()) std::abort();
    return 0;
  }
  if (parsed->practice >= kSlides) std::abort();
  return 0;
}
