/*
 * Opens a file by a name matched ignoring case and delivers its bytes, either as one vector or
 * piece by piece to a callback. The three readers share one opening step and pass its error on
 * unchanged. Later failures become an Error with the same action text and the name as the caller
 * gave it.
 */
#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAction = "Cannot read";

// Returns a bare open descriptor, so each caller wraps it in a Descriptor at once.
Expected<int, Error> OpenForReading(std::string_view name) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  // No system call has set errno for a failed search, so the code is given here.
  if (!path) return Unexpected(OsError(ENOENT, kAction, name));
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Unexpected(OsError(errno, kAction, name));
  return fd;
}

}  // namespace

Expected<std::vector<std::uint8_t>, Error> ReadWhole(std::string_view name) {
  const auto opened = OpenForReading(name);
  if (!opened) return Unexpected(opened.error());
  const Descriptor file(*opened);
  std::vector<std::uint8_t> bytes;
  if (const int error = ReadAll(file.Get(), bytes); error != 0) return Unexpected(OsError(error, kAction, name));
  return bytes;
}

Expected<std::vector<std::uint8_t>, Error> ReadWholeUpTo(std::string_view name, std::size_t limit) {
  const auto opened = OpenForReading(name);
  if (!opened) return Unexpected(opened.error());
  const Descriptor file(*opened);
  struct stat status {};
  // With a limit of 10, a size of 10 passes and 11 is refused. If fstat fails, only ReadAllUpTo
  // enforces the limit.
  const bool too_large = ::fstat(file.Get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit;
  std::vector<std::uint8_t> bytes;
  const int error = too_large ? EFBIG : ReadAllUpTo(file.Get(), bytes, limit);
  if (error != 0) return Unexpected(OsError(error, kAction, name));
  return bytes;
}

Expected<void, Error> ReadInPieces(std::string_view name, const std::function<bool(std::string_view)>& take) {
  const auto opened = OpenForReading(name);
  if (!opened) return Unexpected(opened.error());
  const Descriptor file(*opened);
  constexpr std::size_t kPiece = 1024 * 1024;
  std::vector<char> piece(kPiece);
  for (;;) {
    const ssize_t got = ::read(file.Get(), piece.data(), kPiece);
    if (got < 0) {
      // A signal came before any byte was read, so retrying loses nothing.
      if (errno == EINTR) continue;
      return Unexpected(OsError(errno, kAction, name));
    }
    // End of file is tested first, so `take` never gets an empty piece. The view is into a buffer
    // the next read overwrites.
    if (got == 0 || !take(std::string_view(piece.data(), static_cast<std::size_t>(got)))) return {};
  }
}

}  // namespace kaze::files
