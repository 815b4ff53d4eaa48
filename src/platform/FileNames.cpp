#include "platform/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/FileDescriptor.h"
#include "platform/NameLookup.h"

namespace kaze::files {

namespace fs = std::filesystem;

std::optional<fs::path> FindIgnoringCase(std::string_view name) { return Resolve(name, Kind::kFile); }

bool SameFile(std::string_view a, std::string_view b) {
  const auto first = FindIgnoringCase(a), second = FindIgnoringCase(b);
  std::error_code error;
  return first && second && fs::equivalent(*first, *second, error);
}

bool Remove(std::string_view name) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  return path && ::unlink(path->c_str()) == 0;
}

Expected<void, Error> MakeDirectory(std::string_view name) {
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  if (name.empty()) return Unexpected(OsError(ENOENT, "Cannot make directory", name));
  const SplitName split = SplitDirectory(name);
  if (split.file.empty()) return {};  // the root
  const std::optional<fs::path> parent = ResolveDirectory(split.directory);
  if (!parent) return Unexpected(OsError(ENOENT, "Cannot make directory", name));
  if (FindEntry(*parent, split.file, Kind::kDirectory)) return {};

  const fs::path path = *parent / std::string(split.file);
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  if (error == EEXIST && IsKind(path, Kind::kDirectory)) return {};  // made meanwhile
  return Unexpected(OsError(error, "Cannot make directory", name));
}

}  // namespace kaze::files
