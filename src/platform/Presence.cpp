/*
 * Announces this process through a small file in the working folder and lists the others found
 * there. Announce writes the record, ReadPresence takes the same four lines back in the same
 * order, and StillRuns compares a record with the live process table. The paths are relative, so
 * the working folder must not change between Announce and the destructor, or the file is not found
 * for removal.
 */
#include "platform/Presence.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace kaze {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".kaze-station.";

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte of the zeroed buffer is never offered, so the name ends in a zero even if it was
  // cut.
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

// When the process started, in clock ticks since boot (field 22 of its
// /proc stat line); none where it cannot be read.
std::optional<std::string> StartOf(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The last parenthesis is sought because the name may contain one too: in "7 (a) b) S 1" the
  // fields resume at S.
  const std::size_t after_name = line.rfind(')');  // the command name may hold blanks
  if (after_name == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(after_name + 1));
  std::string field;
  // Counting starts at 3 because the number and the name, fields 1 and 2, were cut off above.
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) return field;
  }
  return std::nullopt;
}

struct PresenceRecord {
  StationPresence station;
  std::string start;  // StartOf the process when it wrote the file; may be empty
};

std::optional<PresenceRecord> ReadPresence(const fs::path& path) {
  std::ifstream in(path);
  PresenceRecord record;
  std::string pid;
  // An empty start line still reads successfully; a file with fewer than four lines is rejected.
  if (!std::getline(in, record.station.host) || !std::getline(in, pid) || !std::getline(in, record.start) ||
      !std::getline(in, record.station.since)) {
    return std::nullopt;
  }
  try {
    std::size_t used = 0;
    record.station.pid = std::stoll(pid, &used);
    // stoll stops at the first character that is no digit, so "12x" gives 12 with 2 of 3
    // characters used and is refused. Text without a number, or one too large, throws instead.
    if (used != pid.size() || record.station.pid <= 0) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return record;
}

// Whether the process of a record of this host still runs: it exists (or
// exists and is another user's) and, where both are known, started when the
// record says.
bool StillRuns(const PresenceRecord& record) {
  // A larger number would be changed by the cast to pid_t and could name some other process.
  if (record.station.pid > INT_MAX) return false;
  // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but may
  // not be signalled.
  if (::kill(static_cast<pid_t>(record.station.pid), 0) != 0 && errno != EPERM) return false;
  const std::optional<std::string> start = StartOf(record.station.pid);
  // A start unknown on either side cannot disprove the record, so the process counts as running
  // and its file is kept.
  return record.start.empty() || !start || *start == record.start;
}

}  // namespace

Expected<PresenceFile, Error> PresenceFile::Announce(std::string_view since) {
  const std::string host = HostName();
  const std::int64_t pid = ::getpid();
  const fs::path path = std::string(kPrefix) + host + "." + std::to_string(pid);
  const std::string text =
      host + "\n" + std::to_string(pid) + "\n" + StartOf(pid).value_or("") + "\n" + std::string(since) + "\n";
  // O_TRUNC lets a leftover with the same process number be overwritten, while O_NOFOLLOW makes
  // the open fail if the name is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  const auto failed = [&path](int code) {
    return Error{path.string(), 0, "Cannot write " + path.string() + ": " + std::generic_category().message(code),
                 code};
  };
  if (fd < 0) return Unexpected(failed(errno));
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved before close, which may change errno.
  const int code = errno;
  ::close(fd);
  if (!whole) {
    ::unlink(path.c_str());
    return Unexpected(failed(code == 0 ? EIO : code));
  }
  return PresenceFile(path);
}

PresenceFile::~PresenceFile() {
  // A moved-from value has an empty path, so only the final holder deletes the file.
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::vector<StationPresence> OtherStations() {
  const std::string host = HostName();
  const std::int64_t own = ::getpid();
  std::vector<std::pair<std::string, StationPresence>> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !entry.is_regular_file(ec)) continue;
    const std::optional<PresenceRecord> record = ReadPresence(entry.path());
    if (!record) continue;
    // A process number means something only on its own host, so the checks below are limited to
    // records of this one.
    if (record->station.host == host) {
      if (record->station.pid == own) continue;
      if (!StillRuns(*record)) {
        fs::remove(entry.path(), ec);
        continue;
      }
    }
    found.emplace_back(name, record->station);
  }
  // Directory order is unspecified. The names compare as text, so process 10 comes before process
  // 9 on the same host.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StationPresence> stations;
  stations.reserve(found.size());
  for (auto& [name, station] : found) stations.push_back(std::move(station));
  return stations;
}

}  // namespace kaze
