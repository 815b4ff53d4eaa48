#include "platform/PrivateDirectory.h"

#include <cerrno>
#include <cstdlib>  // mkdtemp
#include <string>
#include <system_error>

#include "platform/FileDescriptor.h"

namespace kaze::files {

namespace fs = std::filesystem;

Expected<PrivateDirectory, Error> PrivateDirectory::Make(std::string_view prefix,
                                                          const std::optional<fs::path>& parent) {
  std::error_code ec;
  const fs::path base = parent ? *parent : fs::temp_directory_path(ec);
  std::string pattern = ((ec ? fs::path("/tmp") : base) / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return Unexpected(OsError(errno, "Cannot make directory", pattern));
  return PrivateDirectory(fs::path(pattern));
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace kaze::files
