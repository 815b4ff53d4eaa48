#pragma once
// Which workstations run in the working folder: each running program keeps a
// small hidden file there that names its host and process, so that one
// starting beside it can tell the examiner before two sessions share the
// folder's logs and slide bases.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// A workstation as its presence file tells it.
struct StationPresence {
  std::string host;
  std::int64_t pid = 0;
  std::string since;  // when it started, as it wrote it
};

// This program's presence file in the working folder, removed when the value
// goes (a killed program leaves it; see OtherStations).
class PresenceFile {
 public:
  // Writes ".kaze-station.<host>.<pid>": four lines, the host, the process
  // number, the process's start as the system counts it (to tell a reused
  // process number; may be empty) and `since`.
  static Expected<PresenceFile, Error> Announce(std::string_view since);

  PresenceFile(PresenceFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PresenceFile& operator=(PresenceFile&&) = delete;
  PresenceFile(const PresenceFile&) = delete;
  PresenceFile& operator=(const PresenceFile&) = delete;
  ~PresenceFile();

 private:
  explicit PresenceFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// The other workstations that have a presence file in the working folder,
// in the order of their file names. A file of this host whose process no
// longer runs (or whose number another process has taken since) is the
// leftover of a killed program: it is removed, and not counted. A file of
// another host cannot be checked and counts as running. This process's own
// file is left out.
std::vector<StationPresence> OtherStations();

}  // namespace kaze
