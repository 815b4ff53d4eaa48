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
// plant a link at.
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

}  // namespace kaze::files
