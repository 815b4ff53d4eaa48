// Image description files (.IDF): any bytes give description lines, each from
// a line beginning with a digit, with words of at most 5 characters, never a
// crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "slides/ImageDescriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t last_line = 0;
  for (const kaze::ImageDesc& desc : kaze::ParseImageDescriptions(text)) {
    if (desc.Line <= last_line || desc.Object.size() > 5 || desc.Object.str().find(' ') != std::string::npos) {
      std::abort();
    }
    last_line = desc.Line;
  }
  return 0;
}
