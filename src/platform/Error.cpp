/*
 * Builds the user's line for a failure, its prefix chosen by whether line, file and column are
 * known.
 */
#include "platform/Error.h"

#include <cerrno>
#include <cstdint>

#include "platform/NumberFormat.h"

namespace kaze {

std::string Error::Message() const {
  if (line == 0) return reason;
  const std::string at = FormatInteger(static_cast<std::int64_t>(line));
  const std::string column_at = FormatInteger(static_cast<std::int64_t>(column));
  if (file.empty()) return "line " + at + (column > 0 ? ", column " + column_at : "") + ": " + reason;
  return file + ":" + at + (column > 0 ? ":" + column_at : "") + ": " + reason;
}

// An ENOENT that carries a line number does not count.
bool Error::Missing() const { return line == 0 && code == ENOENT; }

}  // namespace kaze
