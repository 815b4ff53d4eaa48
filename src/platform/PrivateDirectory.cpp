/*
 * Makes temporary directories whose names carry the process number and host of their maker, and
 * clears out those whose maker has ended. Make writes the name and OwnerOnThisHost takes it apart,
 * so the two must agree on its shape: prefix, number, "@", host, "-", random characters. The
 * destructor handles the normal case; RemoveStalePrivateDirectories handles what a killed process
 * left behind.
 */
#include "platform/PrivateDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>  // mkdtemp
#include <string>
#include <system_error>

#include "platform/FileDescriptor.h"
#include "platform/Machine.h"
#include "platform/NumberFormat.h"

namespace kaze::files {

namespace fs = std::filesystem;

Expected<PrivateDirectory, Error> PrivateDirectory::Make(std::string_view prefix,
                                                         const std::optional<fs::path>& parent) {
  std::error_code ec;
  const fs::path base = parent ? *parent : fs::temp_directory_path(ec);
  // The host is cut to 64 characters here and again in OwnerOnThisHost; a different cut would stop
  // long host names from matching.
  const std::string owner = FormatInteger(::getpid()) + "@" + HostName().substr(0, 64) + "-";
  std::string pattern = ((ec ? fs::path("/tmp") : base) / (std::string(prefix) + owner + "XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so afterwards the pattern is the path of the new
  // directory.
  if (::mkdtemp(pattern.data()) == nullptr) return Unexpected(OsError(errno, "Cannot make directory", pattern));
  return PrivateDirectory(fs::path(pattern));
}

namespace {

// The process that made a directory of this name after `prefix`; none when
// the name is no such directory's, or names another host.
std::optional<long> OwnerOnThisHost(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t at = name.find('@');
  // The last dash is taken because the host may contain dashes: in "7@a-b-Xy12Zq" the host is
  // "a-b".
  const std::size_t random = name.rfind('-');
  if (at == std::string_view::npos || random == std::string_view::npos || random < at) return std::nullopt;
  if (name.substr(at + 1, random - at - 1) != HostName().substr(0, 64)) return std::nullopt;
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + at, pid);
  // The digits must run right up to the "@", so "12x@host-" has no owner.
  if (error != std::errc() || end != name.data() + at) return std::nullopt;
  return pid;
}

}  // namespace

int RemoveStalePrivateDirectories(const fs::path& parent, std::string_view prefix) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<long> owner = OwnerOnThisHost(it->path().filename().string(), prefix);
    // This process counts as running too, so its own directories are kept.
    if (!owner || ProcessRuns(*owner)) continue;
    std::error_code kind;
    if (!fs::is_directory(fs::symlink_status(it->path(), kind))) continue;  // never through a link
    std::error_code gone;
    if (fs::remove_all(it->path(), gone) > 0 && !gone) ++removed;
  }
  return removed;
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error code form does not throw on a failed removal, which must not escape a destructor.
  fs::remove_all(path_, ec);
}

}  // namespace kaze::files
