// Answer logs (answers.csv) as read back for checking: any bytes either parse
// into records or fail with a message, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Csv.h"
#include "protocol/AnswerLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kaze::ParseCsv(text);
  (void)kaze::ParseAnswerLog(text);
  return 0;
}
