// Session logs (sessions.csv): any bytes either read as rows of every column
// or fail with a reason naming a line, never crash or hang; the sessions the
// rows make are never more than the rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/SessionLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rows = kaze::ParseSessionLog(text);
  if (!rows) {
    if (rows.error().line == 0 || rows.error().reason.empty()) std::abort();
    return 0;
  }
  for (const auto& row : rows->rows)
    if (row.fields.size() != kaze::kSessionLogColumnCount) std::abort();
  if (kaze::SummariseSessions(rows->rows).size() > rows->rows.size()) std::abort();
  return 0;
}
