/*
 * Wraps POSIX file calls for the rest of the platform code, handing failures back as errno values
 * or an empty optional. The read and write loops repeat a call that a signal interrupted and carry
 * on after a partial transfer. Only Descriptor closes what it is given; the functions taking a
 * plain fd leave it open.
 */
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace kaze::files {

Error OsError(int code, std::string_view action, std::string_view name) {
  return Error{std::string(name), 0,
               std::string(action) + " " + std::string(name) + ": " + std::generic_category().message(code), code};
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadAll(int fd, std::vector<std::uint8_t>& bytes) { return ReadAllUpTo(fd, bytes, SIZE_MAX); }

int ReadAllUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    // Bytes already in the vector count too. With a limit of 10, exactly 10 bytes pass and 11 give
    // EFBIG, after they were appended.
    if (bytes.size() > limit) return EFBIG;
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + used, kChunk);
    if (got < 0) {
      bytes.resize(used);
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.resize(used + static_cast<std::size_t>(got));
    if (got == 0) return 0;
  }
}

int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would repeat forever.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::optional<std::int64_t> ModifiedNanoseconds(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  // 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

void SyncDirectory(const std::filesystem::path& directory) {
  const Descriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

}  // namespace kaze::files
