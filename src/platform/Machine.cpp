/*
 * Answers questions about the machine through Linux and glibc calls, keeping no state between
 * them. RunName builds on HostName, and FreeMemoryBytes on MemAvailableKib. When the system call
 * fails, the host name comes back empty and the disk and memory figures as -1, so callers have to
 * test for these.
 */
#include "platform/Machine.h"

#include <malloc.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/ReadFile.h"

namespace kaze {

namespace {

std::optional<std::int64_t> MemAvailableKib(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  // The key counts only at the start of a line, so the search includes the line break before it.
  std::size_t at = meminfo.starts_with(kKey) ? 0 : meminfo.find(std::string("\n") + std::string(kKey));
  if (at == std::string_view::npos) return std::nullopt;
  at = meminfo.find_first_not_of(" \t", meminfo.find(':', at) + 1);
  if (at == std::string_view::npos) return std::nullopt;
  std::int64_t kib = 0;
  // Parsing stops at the first non-digit: "2048 kB" gives 2048, which FreeMemoryBytes turns into
  // 2097152 bytes.
  const auto [end, error] = std::from_chars(meminfo.data() + at, meminfo.data() + meminfo.size(), kib);
  if (error != std::errc()) return std::nullopt;
  return kib;
}

}  // namespace

bool ProcessRuns(long pid) {
  if (pid <= 0) return true;
  // Signal 0 delivers nothing and only checks the process; EPERM means it exists but may not be
  // signalled by us.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string HostName() {
  char host[256] = {};
  // The last byte stays zero, so the name is terminated even if it was cut short.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::string RunName(std::chrono::system_clock::time_point started) {
  std::string host = HostName();
  for (char& c : host) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!kept) c = '_';
  }
  if (host.empty()) host = "station";
  const std::time_t seconds = std::chrono::system_clock::to_time_t(started);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return host + "-" + std::string(stamp, length) + "-" + std::to_string(::getpid());
}

std::int64_t FreeDiskBytes() {
  struct statvfs disk {};
  if (::statvfs(".", &disk) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
  return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

std::int64_t FreeMemoryBytes() {
  // MemAvailable counts reclaimable caches too: what a new allocation can really get.
  if (const auto meminfo = files::ReadWhole("/proc/meminfo")) {
    const std::string_view text(reinterpret_cast<const char*>(meminfo->data()), meminfo->size());
    if (const std::optional<std::int64_t> kib = MemAvailableKib(text)) return *kib * 1024;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return -1;
  // freeram leaves out reclaimable caches, so this fallback can be well below MemAvailable.
  return static_cast<std::int64_t>(info.freeram) * static_cast<std::int64_t>(info.mem_unit);
}

void ReturnFreedMemory() { ::malloc_trim(0); }

}  // namespace kaze
