/*
 * Words an error for the user and recognises a missing file.
 */
#include "platform/Error.h"

#include <cerrno>
#include <cstdint>

#include "platform/NumberFormat.h"

namespace kaze {

std::string Error::Message() const {
  if (line == 0) return reason;
  std::string where = "line " + FormatInteger(static_cast<std::int64_t>(line));
  if (column > 0) where += ", column " + FormatInteger(static_cast<std::int64_t>(column));
  return (file.empty() ? where : file + ", " + where) + ": " + reason;
}

// code can also hold a run-time error number, so an error with a line never counts.
bool Error::Missing() const { return line == 0 && code == ENOENT; }

}  // namespace kaze
