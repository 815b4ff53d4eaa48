#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/NameLookup.h"
#include "platform/OutputTarget.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

// The whole lock, or an error number (EWOULDBLOCK when another holder has it).
int LockWhole(int fd, FileLock::Wait wait) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const int command = wait == FileLock::Wait::kUntilFree ? F_OFD_SETLKW : F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, command, &whole) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return EWOULDBLOCK;
    if (errno != EINVAL) return errno;
    break;  // no open-file-description locks here
  }
  const int operation = LOCK_EX | (wait == FileLock::Wait::kNo ? LOCK_NB : 0);
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

fs::file_type TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISCHR(mode)) return fs::file_type::character;
  return fs::file_type::unknown;
}

}  // namespace

Expected<FileLock, Error> FileLock::Acquire(std::string_view name, Wait wait, std::string_view action) {
  const auto found = TargetOf(name, action);
  if (!found) return Unexpected(found.error());
  const auto refused = [&](fs::file_type type) {
    return Error{std::string(name), 0, std::string(action) + " " + std::string(name) + ": " + NotAnOutput(type),
                 EINVAL};
  };
  // Never through a link, and never a device or a pipe: only the regular file itself.
  const int fd = ::open(found->path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) return Unexpected(refused(fs::file_type::symlink));
  if (fd < 0) return Unexpected(OsError(errno, action, name));
  FileLock lock(fd, found->path, !found->exists);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Unexpected(OsError(errno, action, name));
  if (!S_ISREG(status.st_mode)) return Unexpected(refused(TypeOfMode(status.st_mode)));
  if (const int error = LockWhole(fd, wait); error != 0) return Unexpected(OsError(error, action, name));
  return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), created_(other.created_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    created_ = other.created_;
  }
  return *this;
}

// Closing the descriptor releases the lock.
FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

int FileLock::Unlock() const {
  struct flock whole {};
  whole.l_type = F_UNLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_OFD_SETLK, &whole) != 0 && errno != EINVAL) return errno;
  return ::flock(fd_, LOCK_UN) == 0 || errno == EINVAL ? 0 : errno;
}

bool FileLock::HoldsItsName() const {
  struct stat held {
  }, named{};
  return ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int FileLock::Release() { return std::exchange(fd_, -1); }

Expected<TransientFileLock, Error> TransientFileLock::Acquire(std::string_view name, FileLock::Wait wait,
                                                              std::string_view action) {
  for (;;) {
    auto lock = FileLock::Acquire(name, wait, action);
    if (!lock) return Unexpected(lock.error());
    if (lock->HoldsItsName()) return TransientFileLock(std::move(*lock));
    // Its last holder removed it between our open and our lock: the name is free.
  }
}

// Removed while still locked: whoever locks the file after this finds that it
// no longer has the name, and tries again.
TransientFileLock::~TransientFileLock() {
  if (lock_.Descriptor() >= 0) ::unlink(lock_.Path().c_str());
}

}  // namespace kaze::files
