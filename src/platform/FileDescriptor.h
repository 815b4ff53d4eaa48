#pragma once
// What the file-access pieces of platform/ share below the names: an open
// descriptor that closes itself, whole reads and writes that survive signals,
// and the failure of a call on a named file. Not for use outside platform/.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace kaze::files {

// A failure of a call on a file: `code` is the OS error number (errno), never
// 0; the message is "<action> <name>: <what the system calls it>".
Error OsError(int code, std::string_view action, std::string_view name);

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Appends everything left to read to `bytes`: 0, or the error number.
int ReadAll(int fd, std::vector<std::uint8_t>& bytes);
// Reads on to the end, or until more than `limit` bytes are read (then returns EFBIG).
int ReadAllUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t limit);

// Writes all the bytes: 0, or the error number (ENOSPC for a write that takes none).
int WriteFully(int fd, std::string_view bytes);

// The open file's modification time in nanoseconds since the epoch.
std::optional<std::int64_t> ModifiedNanoseconds(int fd);

// Makes a rename or a new name in the directory durable (empty: the working
// directory); a failure here loses nothing already written, so it goes unheard.
void SyncDirectory(const std::filesystem::path& directory);

}  // namespace kaze::files
