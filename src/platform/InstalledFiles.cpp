/*
 * Finds the folder of shipped files from the place of the running executable, and copies a folder
 * tree to a new place. SharedFilesDirectory builds on ExecutableDirectory and tests two candidate
 * folders. CopyTreeIntoNewFiles checks the target, scans the whole source for name clashes and
 * only then writes, so a clash leaves the target as it was.
 */
#include "platform/InstalledFiles.h"

#include <cerrno>
#include <system_error>

#include "platform/WriteProbe.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

// Must stay relative: joining an absolute path with / would replace the executable's folder.
constexpr std::string_view kShared = "share/kaze";

Error FolderError(const fs::path& path, std::string reason, int code) {
  return Error{.file = path.string(), .reason = path.string() + ": " + std::move(reason), .code = code};
}

// The first parent of `path` that exists (the path itself when it does).
fs::path ExistingAncestor(fs::path path) {
  std::error_code error;
  while (!path.empty() && !fs::exists(path, error)) {
    const fs::path parent = path.parent_path();
    if (parent == path) break;
    path = parent;
  }
  // A relative path can run out of parents: with neither part present, "new/sub" becomes "new",
  // then empty, and gives ".".
  return path.empty() ? fs::path(".") : path;
}

}  // namespace

Expected<fs::path, Error> ExecutableDirectory() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return Unexpected(Error{.file = "/proc/self/exe",
                            .reason = "cannot tell where the program is: " + error.message(),
                            .code = error.value()});
  }
  return self.parent_path();
}

Expected<fs::path, Error> SharedFilesDirectory() {
  const auto bin = ExecutableDirectory();
  if (!bin) return Unexpected(bin.error());
  // With the program in /usr/bin the first candidate is /usr/share/kaze, the second
  // /usr/bin/share/kaze.
  const fs::path candidates[] = {(*bin / ".." / kShared).lexically_normal(), *bin / kShared};
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_directory(candidate / "workspace", error)) return candidate;
  }
  return Unexpected(Error{.file = {},
                          .reason = "the shipped files are missing: neither " + candidates[0].string() + " nor " +
                                    candidates[1].string() + " holds workspace/ (reinstall the package)",
                          .code = ENOENT,
                          .column = 0});
}

Expected<std::vector<fs::path>, Error> CopyTreeIntoNewFiles(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const auto status = fs::symlink_status(to, error);
  // symlink_status does not follow links, so a link at `to` is refused even when it leads to a
  // folder.
  if (fs::exists(status) && !fs::is_directory(status))
    return Unexpected(FolderError(to, "is there and is no folder", ENOTDIR));
  const fs::path anchor = ExistingAncestor(to);
  if (!fs::is_directory(anchor, error)) return Unexpected(FolderError(anchor, "is no folder", ENOTDIR));
  if (auto writable = CheckCreatableIn(anchor.string()); !writable) {
    if (anchor == to) return Unexpected(FolderError(to, "cannot be written", writable.error().code));
    return Unexpected(FolderError(to, "cannot be made: " + writable.error().reason, writable.error().code));
  }

  std::vector<fs::path> names;
  for (auto entry = fs::recursive_directory_iterator(from, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const fs::path name = fs::relative(entry->path(), from);
    if (fs::exists(fs::symlink_status(to / name, error))) {
      // A folder present on both sides is no clash; the scan goes on to the names inside it.
      if (entry->is_directory() && fs::is_directory(to / name)) continue;
      return Unexpected(FolderError(to / name, "exists already; nothing was copied", EEXIST));
    }
    if (!entry->is_directory()) names.push_back(name);
  }
  // A failed step of the iterator ends the loop, so a tree read only in part is reported before
  // any copying.
  if (error) return Unexpected(FolderError(from, "cannot be read: " + error.message(), error.value()));

  for (const fs::path& name : names) {
    fs::create_directories((to / name).parent_path(), error);
    // With copy_options::none a file that appeared since the scan is an error and is not
    // overwritten.
    if (!error) fs::copy_file(from / name, to / name, fs::copy_options::none, error);
    if (error) return Unexpected(FolderError(to / name, "cannot be written: " + error.message(), error.value()));
  }
  return names;
}

}  // namespace kaze::files
