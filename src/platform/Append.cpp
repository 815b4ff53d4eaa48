#include "platform/Append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAction = "Cannot append to";

// The longest piece after a log's last line end that can be a record of ours.
constexpr off_t kLongestRecord = 64 * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Reads `length` bytes at `at`; none when the read fails or falls short.
std::optional<std::string> ReadAt(int fd, off_t at, off_t length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (::pread(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) return std::nullopt;
  return bytes;
}

// What goes into the log before the record: nothing, a line end for a last
// line without one, or the size to cut the file back to first (the piece of a
// record whose write never returned).
struct TailRepair {
  std::string line_end;
  std::optional<off_t> cut_to;
};

// The repair of a log of `size` bytes (more than none), open for reading:
// only its last 64 KiB are looked at for the last line end.
Expected<TailRepair, int> RepairOfTail(int fd, off_t size, const CutShortTest& cut_short) {
  const auto last = ReadAt(fd, size - 1, 1);
  if (!last) return Unexpected(EIO);
  if (IsLineEnd((*last)[0])) return TailRepair{};
  const off_t from = size > kLongestRecord ? size - kLongestRecord : 0;
  const auto tail = ReadAt(fd, from, size - from);
  if (!tail) return Unexpected(EIO);
  const std::size_t line_end = tail->find_last_of("\r\n");
  if (line_end == std::string::npos && from > 0) return TailRepair{"\r\n", std::nullopt};  // no record of ours
  const off_t piece_at = line_end == std::string::npos ? 0 : from + static_cast<off_t>(line_end) + 1;
  const std::string_view piece = std::string_view(*tail).substr(static_cast<std::size_t>(piece_at - from));
  std::optional<std::string> first_line;
  if (piece_at > 0) {
    const auto head = ReadAt(fd, 0, std::min<off_t>(piece_at, kLongestRecord));
    if (!head) return Unexpected(EIO);
    first_line = head->substr(0, std::min(head->find_first_of("\r\n"), head->size()));
  }
  if (cut_short && cut_short(first_line, piece)) return TailRepair{"", piece_at};
  return TailRepair{"\r\n", std::nullopt};
}

}  // namespace

PendingSync::PendingSync(int fd, std::string name, std::optional<fs::path> new_file_directory, off_t record_at)
    : fd_(fd), name_(std::move(name)), new_file_directory_(std::move(new_file_directory)), record_at_(record_at) {}

PendingSync::PendingSync(PendingSync&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      new_file_directory_(std::move(other.new_file_directory_)),
      record_at_(other.record_at_) {}

PendingSync& PendingSync::operator=(PendingSync&& other) noexcept {
  if (this != &other) {
    (void)Complete();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    new_file_directory_ = std::move(other.new_file_directory_);
    record_at_ = other.record_at_;
  }
  return *this;
}

PendingSync::~PendingSync() { (void)Complete(); }

Expected<void, Error> PendingSync::Complete() {
  if (fd_ < 0) return {};
  const Descriptor file(std::exchange(fd_, -1));
  if (::fsync(file.Get()) != 0) return Unexpected(OsError(errno, "Cannot sync", name_));
  if (new_file_directory_) SyncDirectory(*new_file_directory_);  // the new file's name is durable too
  return {};
}

Expected<void, Error> AppendRecord(std::string_view name, std::string_view record, std::string_view header,
                                   const CutShortTest& cut_short) {
  auto pending = AppendRecordUnsynced(name, record, header, cut_short);
  if (!pending) return Unexpected(pending.error());
  return pending->Complete();
}

Expected<PendingSync, Error> AppendRecordUnsynced(std::string_view name, std::string_view record,
                                                  std::string_view header, const CutShortTest& cut_short) {
  // Looking at the tail and writing are one step for every writer of the file;
  // the sync may follow after the lock is given back.
  auto lock = FileLock::Acquire(name, FileLock::Wait::kUntilFree, kAction);
  if (!lock) return Unexpected(lock.error());
  const int fd = lock->Descriptor();
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Unexpected(OsError(errno, kAction, name));

  off_t size = status.st_size;
  std::string bytes;
  if (size == 0) {
    bytes = header;  // only the writer that finds the file empty, under the lock
  } else {
    const auto repair = RepairOfTail(fd, size, cut_short);
    if (!repair) return Unexpected(OsError(repair.error(), kAction, name));
    if (repair->cut_to) {
      if (::ftruncate(fd, *repair->cut_to) != 0) return Unexpected(OsError(errno, kAction, name));
      size = *repair->cut_to;
      if (size == 0) bytes = header;
    }
    bytes += repair->line_end;
  }
  bytes += record;

  if (const int error = WriteFully(fd, bytes); error != 0) {
    (void)::ftruncate(fd, size);  // still under the lock: only our own bytes go
    return Unexpected(OsError(error, kAction, name));
  }
  // The lock is given back at once: the sync may follow while others append.
  if (const int error = lock->Unlock(); error != 0) return Unexpected(OsError(error, kAction, name));
  std::optional<fs::path> new_file_directory;
  if (lock->Created()) new_file_directory = lock->Path().parent_path();
  const off_t record_at = size + static_cast<off_t>(bytes.size() - record.size());
  return PendingSync(lock->Release(), std::string(name), std::move(new_file_directory), record_at);
}

Expected<void, Error> CheckWrittenAt(std::string_view name, off_t at, std::string_view bytes) {
  const auto found = FindIgnoringCase(name);
  const int fd = found ? ::open(found->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (fd < 0) return Unexpected(OsError(found ? errno : ENOENT, "Cannot read back", name));
  const Descriptor file(fd);
  std::string read(bytes.size(), '\0');
  const ssize_t got = ::pread(file.Get(), read.data(), read.size(), at);
  if (got == static_cast<ssize_t>(bytes.size()) && read == bytes) return {};
  return Unexpected(Error{std::string(name), 0,
                          std::string(name) + " does not hold the row just written when read back (another writer "
                                              "of the file, or a folder whose copies disagree): the row may be lost"});
}

Expected<void, Error> AppendUnderLock(std::string_view name,
                                      const std::function<std::string(std::string_view current)>& addition) {
  auto lock = FileLock::Acquire(name, FileLock::Wait::kUntilFree, kAction);
  if (!lock) return Unexpected(lock.error());
  const int fd = lock->Descriptor();
  std::vector<std::uint8_t> current;
  if (::lseek(fd, 0, SEEK_SET) < 0) return Unexpected(OsError(errno, kAction, name));
  if (const int error = ReadAll(fd, current); error != 0) return Unexpected(OsError(error, kAction, name));
  const std::string added = addition(std::string_view(reinterpret_cast<const char*>(current.data()), current.size()));
  if (const int error = WriteFully(fd, added); error != 0) {
    (void)::ftruncate(fd, static_cast<off_t>(current.size()));
    return Unexpected(OsError(error, kAction, name));
  }
  if (::fsync(fd) != 0) return Unexpected(OsError(errno, "Cannot sync", name));
  if (lock->Created()) SyncDirectory(lock->Path().parent_path());
  return {};
}

}  // namespace kaze::files
