#pragma once
// Scratch directories that no other user can enter.
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// A new directory that only this user can enter (mkdtemp), removed with what
// is in it when the value goes: for scratch files that no other user can
// plant a link at. Its name, prefix + pid + "@" + host + "-" + six random
// characters, tells whose it is, so that one a killed process left behind can
// be told and removed (RemoveStalePrivateDirectories).
class PrivateDirectory {
 public:
  // In `parent`, or in the system's temporary directory when none is given.
  static Expected<PrivateDirectory, Error> Make(std::string_view prefix,
                                                const std::optional<std::filesystem::path>& parent = std::nullopt);
  PrivateDirectory(PrivateDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateDirectory& operator=(PrivateDirectory&&) = delete;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();
  const std::filesystem::path& Path() const { return path_; }

 private:
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Removes the directories of `prefix` in `parent` that PrivateDirectory::Make
// made for processes of this machine that no longer run, with what is in
// them. The number removed.
int RemoveStalePrivateDirectories(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace kaze::files
