#pragma once
// Exclusive locks on files, between the programs (and machines) that share a
// folder and within one program alike.
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// An exclusive advisory lock on a file, held until the value is destroyed:
// an open-file-description lock (fcntl F_OFD_SETLK), so two holders in one
// process exclude each other as two processes do, and a kill releases it;
// flock where the file system has no such locks. The file (found ignoring
// case) is created under the given spelling when missing, is never opened
// through a symbolic link and must be an ordinary file (the rule of
// OutputTarget.h, kept on the open file). Every cooperating writer of the
// file takes the lock before it looks at the file.
class FileLock {
 public:
  enum class Wait { kUntilFree, kNo };
  // Wait::kNo: an error with code EWOULDBLOCK when another holder has the lock.
  // `action` begins the message of a failure ("Cannot append to NAME: ...").
  static Expected<FileLock, Error> Acquire(std::string_view name, Wait wait, std::string_view action = "Cannot lock");

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Open for reading and writing (O_APPEND) on the locked file.
  int Descriptor() const { return fd_; }
  const std::filesystem::path& Path() const { return path_; }
  // Whether the file was created by this Acquire.
  bool Created() const { return created_; }
  // Whether the locked file is still the one its name names (not removed or
  // replaced since it was opened).
  bool HoldsItsName() const;
  // Gives the lock back, the descriptor staying open: 0 or the error number.
  int Unlock() const;
  // Hands the open descriptor over (its lock stays with it); the value holds nothing after.
  int Release();

 private:
  FileLock(int fd, std::filesystem::path path, bool created) : fd_(fd), path_(std::move(path)), created_(created) {}
  int fd_ = -1;
  std::filesystem::path path_;
  bool created_ = false;
};

// A FileLock whose file is there only while the lock is held: made by
// Acquire, removed (still locked) when the value goes, so a lock that marks a
// folder in use leaves nothing in it. A file left by a holder that was killed
// is taken over and removed in its turn. Whoever locks a file that its last
// holder removed meanwhile tries again on the name, so no two holders ever
// hold two files of one name.
class TransientFileLock {
 public:
  static Expected<TransientFileLock, Error> Acquire(std::string_view name, FileLock::Wait wait,
                                                    std::string_view action = "Cannot lock");
  TransientFileLock(TransientFileLock&&) noexcept = default;
  TransientFileLock& operator=(TransientFileLock&&) = delete;
  ~TransientFileLock();

 private:
  explicit TransientFileLock(FileLock lock) : lock_(std::move(lock)) {}
  FileLock lock_;
};

}  // namespace kaze::files
