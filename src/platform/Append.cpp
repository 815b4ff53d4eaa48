#include "platform/Append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Csv.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAction = "Cannot append to";

// The longest first line looked at for the header.
constexpr off_t kLongestHeader = 64 * 1024;
// The longest last record handed to the format's test: beyond it (a record
// of no program of ours) only an open quote proves a cut.
constexpr off_t kLongestTestedRecord = 16 * 1024 * 1024;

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

// Where the log's last record begins and whether it ends inside quotes, read
// through once in pieces (bounded memory).
Expected<CsvRecordStarts, int> RecordStartsOf(int fd, off_t size) {
  constexpr off_t kPiece = 1024 * 1024;
  CsvRecordStarts starts;
  std::string piece;
  for (off_t at = 0; at < size; at += static_cast<off_t>(piece.size())) {
    auto read = ReadAt(fd, at, std::min(kPiece, size - at));
    if (!read) return Unexpected(EIO);
    piece = std::move(*read);
    starts.Feed(piece);
  }
  return starts;
}

// The repair of a log of `size` bytes (more than none), open for reading. Its
// last record runs from the last line end outside quotes (a quoted field may
// hold line breaks) to the end; it needs none when the file ends in a line end
// outside quotes. Only that record is ever cut, so no byte of a row before it
// goes; one too long to test is cut only when a quote is still open at the end
// (no reader of the format takes it for a row, and the new record would land
// inside the field).
Expected<TailRepair, int> RepairOfTail(int fd, off_t size, const CutShortTest& cut_short) {
  const auto starts = RecordStartsOf(fd, size);
  if (!starts) return Unexpected(starts.error());
  const auto piece_at = static_cast<off_t>(starts->LastRecord());
  if (!starts->InQuotes() && piece_at == size) return TailRepair{};
  const TailRepair kept{"\r\n", std::nullopt};
  if (!cut_short) return kept;
  // The first line as a reader takes it: up to the first line end, quoted or not.
  const auto head = ReadAt(fd, 0, std::min<off_t>(size, kLongestHeader));
  if (!head) return Unexpected(EIO);
  const std::optional<std::string> first_line = FirstLine(*head);
  if (size - piece_at > kLongestTestedRecord) return starts->InQuotes() ? TailRepair{"", piece_at} : kept;
  const auto piece = ReadAt(fd, piece_at, size - piece_at);
  if (!piece) return Unexpected(EIO);
  if (cut_short(first_line, *piece)) return TailRepair{"", piece_at};
  return kept;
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
