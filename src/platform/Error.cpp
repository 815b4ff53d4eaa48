#include "platform/Error.h"

#include <cerrno>
#include <cstdint>

#include "platform/NumberFormat.h"

namespace kaze {

std::string Error::Message() const {
  if (line == 0) return reason;
  const std::string where = "line " + FormatInteger(static_cast<std::int64_t>(line));
  return (file.empty() ? where : file + ", " + where) + ": " + reason;
}

bool Error::Missing() const { return line == 0 && code == ENOENT; }

}  // namespace kaze
