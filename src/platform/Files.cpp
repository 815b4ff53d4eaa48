#include "platform/Files.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>  // mkdtemp
#include <random>
#include <system_error>
#include <utility>

#include "platform/NumberFormat.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Names compared the way the program's own system did: letters without case.

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Name order ignoring case; names that differ only in case fall back to byte
// order, so that a listing never depends on the order the directory returns.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower_less = [](char x, char y) {
    return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower_less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower_less)) return false;
  return a < b;
}

FileError MakeError(int code, std::string_view action, std::string_view name) {
  return FileError{std::string(name), 0, std::string(action) + " " + std::string(name) + ": " + std::generic_category().message(code), code};
}

// ---------------------------------------------------------------------------
// Finding names ignoring case, one path component at a time.

enum class Kind { kFile, kDirectory };

// Symbolic links are followed: a link to an ordinary file counts as one.
bool IsKind(const fs::path& path, Kind kind) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return false;
  return kind == Kind::kFile ? fs::is_regular_file(status) : fs::is_directory(status);
}

// An empty path stands for the working directory.
fs::path Searchable(const fs::path& directory) { return directory.empty() ? fs::path(".") : directory; }

// The spelling on disk of the entry of `directory` called `name` ignoring case
// and of the wanted kind. The exact spelling wins; among other spellings the
// first in byte order, so the choice is the same on every run.
std::optional<std::string> FindEntry(const fs::path& directory, std::string_view name, Kind kind) {
  const fs::path searched = Searchable(directory);
  if (IsKind(searched / name, kind)) return std::string(name);
  std::optional<std::string> best;
  std::error_code ec;
  for (fs::directory_iterator it(searched, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!EqualIgnoringCase(entry, name) || !IsKind(it->path(), kind)) continue;
    if (!best || entry < *best) best = std::move(entry);
  }
  return best;
}

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

// `name` with every component found ignoring case: directories on the way,
// the last one of `last_kind`. An empty result path is the working directory.
std::optional<fs::path> Resolve(std::string_view name, Kind last_kind) {
  fs::path path = name.starts_with('/') ? fs::path("/") : fs::path();
  const std::vector<std::string_view> parts = Components(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Kind kind = i + 1 == parts.size() ? last_kind : Kind::kDirectory;
    if (parts[i] == "." || parts[i] == "..") {
      path /= parts[i];
      if (!IsKind(path, kind)) return std::nullopt;
      continue;
    }
    std::optional<std::string> found = FindEntry(path, parts[i], kind);
    if (!found) return std::nullopt;
    path /= *found;
  }
  if (parts.empty() && (last_kind == Kind::kFile || path.empty())) return std::nullopt;
  return path;
}

struct SplitName {
  std::string_view directory;  // empty: the working directory
  std::string_view file;
};

SplitName SplitDirectory(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {{}, name};
  return {name.substr(0, slash == 0 ? 1 : slash), name.substr(slash + 1)};
}

std::optional<fs::path> ResolveDirectory(std::string_view directory) {
  if (directory.empty()) return fs::path();
  return Resolve(directory, Kind::kDirectory);
}

// ---------------------------------------------------------------------------
// DOS wildcards.

struct NameAndExtension {
  std::string_view name;
  std::string_view extension;  // empty when there is no dot
};

// The extension is what follows the last dot.
NameAndExtension SplitExtension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {file_name, {}};
  return {file_name.substr(0, dot), file_name.substr(dot + 1)};
}

// One part (name or extension): "?" takes one character, or nothing once the
// text has ended; "*" takes the rest of the part, so mask letters after it do
// not count.
bool MatchesPart(std::string_view mask, std::string_view text) {
  std::size_t at = 0;
  for (const char m : mask) {
    if (m == '*') return true;
    if (m == '?') {
      if (at < text.size()) ++at;
      continue;
    }
    if (at == text.size() || LowerAscii(m) != LowerAscii(text[at])) return false;
    ++at;
  }
  return at == text.size();
}

// ---------------------------------------------------------------------------
// Descriptors.

int ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A new file beside the target, hidden (leading dot) so that no listing shows
// it; removed when it goes out of scope unless it was renamed over the target.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& directory, std::string_view target_name) {
    constexpr int kAttempts = 16;
    constexpr std::size_t kMaxKeptName = 200;  // room for the suffix within NAME_MAX
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string suffix = ".tmp-" + FormatInteger(::getpid()) + "-" + FormatInteger(random());
      path_ = directory / ("." + std::string(target_name.substr(0, kMaxKeptName)) + suffix);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) return;
      error_ = errno;
      if (error_ != EEXIST) break;
    }
    path_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // 0 when the file was created, otherwise the error number.
  int OpenError() const { return fd_ >= 0 ? 0 : error_; }

  // A replaced file keeps its permissions; a new one gets the usual 0666 less umask.
  void TakeModeOf(const fs::path& target) const {
    struct stat old_status {};
    if (::stat(target.c_str(), &old_status) == 0) ::fchmod(fd_, old_status.st_mode & 07777);
  }

  int Write(const std::uint8_t* data, std::size_t size) const {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return 0;
  }

  // The data reaches the disk before the rename makes it the file.
  int SyncAndClose() {
    const int sync_error = ::fsync(fd_) == 0 ? 0 : errno;
    const int close_error = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return sync_error != 0 ? sync_error : close_error;
  }

  int RenameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    renamed_ = true;
    return 0;
  }

  // EEXIST when the target exists. File systems without the no-replace
  // rename fall back to a look first, which is enough for one program.
  int RenameNew(const fs::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      renamed_ = true;
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return EEXIST;
    return RenameOver(target);
  }

 private:
  fs::path path_;
  int fd_ = -1;
  int error_ = 0;
  bool renamed_ = false;
};

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncDirectory(const fs::path& directory) {
  const Descriptor dir(::open(Searchable(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

// Where the complete lines of a file of the given size end (the descriptor
// open for reading): the size itself when it ends with a line end, else just
// after its last line end within the last 64 KiB, or nothing when there is
// none there.
// The longest piece after a log's last line end that can be a record of ours.
constexpr off_t kLongestRecord = 64 * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Reads `length` bytes at `at`; none when the read fails or falls short.
std::optional<std::string> ReadAt(int fd, off_t at, off_t length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (::pread(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) return std::nullopt;
  return bytes;
}

// An exclusive lock on the whole file, held until the descriptor is closed: an
// open file description lock, so that every opening of the file (in this
// process or another, on this machine or over a network file system) waits
// for it.
int LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// What goes into the log before the record: nothing, a line end for a last
// line without one, or the size to cut the file back to first (the piece of a
// record whose write never returned).
struct TailRepair {
  std::string line_end;
  std::optional<off_t> cut_to;
};

Expected<TailRepair, int> RepairOfTail(int fd, off_t size, const files::CutShortTest& cut_short) {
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

std::optional<std::int64_t> MemAvailableKib(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  std::size_t at = meminfo.starts_with(kKey) ? 0 : meminfo.find(std::string("\n") + std::string(kKey));
  if (at == std::string_view::npos) return std::nullopt;
  at = meminfo.find_first_not_of(" \t", meminfo.find(':', at) + 1);
  if (at == std::string_view::npos) return std::nullopt;
  std::int64_t kib = 0;
  const auto [end, error] = std::from_chars(meminfo.data() + at, meminfo.data() + meminfo.size(), kib);
  if (error != std::errc()) return std::nullopt;
  return kib;
}

}  // namespace

std::optional<fs::path> FindIgnoringCase(std::string_view name) { return Resolve(name, Kind::kFile); }

bool MatchesMask(std::string_view mask, std::string_view file_name) {
  const NameAndExtension wanted = SplitExtension(mask);
  const NameAndExtension given = SplitExtension(file_name);
  return MatchesPart(wanted.name, given.name) && MatchesPart(wanted.extension, given.extension);
}

Expected<std::vector<std::string>, FileError> ListMatching(std::string_view mask) {
  const SplitName split = SplitDirectory(mask);
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return Unexpected(MakeError(ENOENT, "Cannot search", split.directory));

  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(*directory), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with('.') || !MatchesMask(split.file, name) || !IsKind(it->path(), Kind::kFile)) continue;
    names.push_back(std::move(name));
  }
  if (ec) return Unexpected(MakeError(ec.value(), "Cannot search", split.directory.empty() ? "." : split.directory));
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

Expected<std::vector<std::uint8_t>, FileError> ReadWhole(std::string_view name) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  if (!path) return Unexpected(MakeError(ENOENT, "Cannot read", name));
  const Descriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return Unexpected(MakeError(errno, "Cannot read", name));
  std::vector<std::uint8_t> bytes;
  if (const int error = ReadAll(file.Get(), bytes); error != 0) return Unexpected(MakeError(error, "Cannot read", name));
  return bytes;
}

namespace {

// The file a write goes to: an existing one found ignoring case keeps its
// spelling, a new one gets the name as given. `taken`: some entry (a file or a
// directory) of that name is there already.
struct WriteTarget {
  fs::path directory;
  fs::path path;
  bool exists = false;
  bool taken = false;
};

Expected<WriteTarget, FileError> TargetOf(std::string_view name, std::string_view action) {
  const SplitName split = SplitDirectory(name);
  if (split.file.empty() || split.file == "." || split.file == "..") return Unexpected(MakeError(EISDIR, action, name));
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return Unexpected(MakeError(ENOENT, action, name));
  const std::optional<std::string> existing = FindEntry(*directory, split.file, Kind::kFile);
  const bool taken = existing.has_value() || FindEntry(*directory, split.file, Kind::kDirectory).has_value();
  return WriteTarget{*directory, *directory / existing.value_or(std::string(split.file)), existing.has_value(), taken};
}

enum class Replacing { kAllowed, kRefused };

Expected<void, FileError> WriteThroughTemporary(std::string_view name, const void* data, std::size_t size,
                                                Replacing replacing) {
  const auto found = TargetOf(name, "Cannot write");
  if (!found) return Unexpected(found.error());
  if (replacing == Replacing::kRefused && found->taken) return Unexpected(MakeError(EEXIST, "Cannot write", name));
  const fs::path& target = found->path;

  TemporaryFile temporary(found->directory, target.filename().string());
  int error = temporary.OpenError();
  if (error == 0) {
    if (found->exists) temporary.TakeModeOf(target);
    error = temporary.Write(static_cast<const std::uint8_t*>(data), size);
  }
  if (error == 0) error = temporary.SyncAndClose();
  if (error == 0) error = replacing == Replacing::kAllowed ? temporary.RenameOver(target) : temporary.RenameNew(target);
  if (error != 0) return Unexpected(MakeError(error, "Cannot write", name));
  SyncDirectory(found->directory);
  return {};
}

}  // namespace

Expected<void, FileError> WriteAtomically(std::string_view name, const void* data, std::size_t size) {
  return WriteThroughTemporary(name, data, size, Replacing::kAllowed);
}

Expected<void, FileError> WriteOutput(std::string_view name, std::string_view text) {
  constexpr std::string_view kAction = "Cannot write";
  const SplitName split = SplitDirectory(name);
  if (const std::optional<fs::path> directory = ResolveDirectory(split.directory)) {
    std::error_code ec;
    for (fs::directory_iterator it(Searchable(*directory), ec), end; !ec && it != end; it.increment(ec)) {
      if (!EqualIgnoringCase(it->path().filename().string(), split.file)) continue;
      std::error_code status_error;
      if (!fs::is_regular_file(fs::symlink_status(it->path(), status_error))) {
        return Unexpected(FileError{std::string(name), 0,
                                    std::string(kAction) + " " + std::string(name) + ": not a regular file", EINVAL});
      }
    }
  }
  return WriteThroughTemporary(name, text.data(), text.size(), Replacing::kAllowed);
}

Expected<std::string, FileError> MakeScratchDirectory(std::string_view prefix) {
  std::string name = std::string(prefix) + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return Unexpected(MakeError(errno, "Cannot make a directory", prefix));
  return name;
}

void RemoveTree(std::string_view name) {
  std::error_code ignored;
  fs::remove_all(fs::path(name), ignored);
}

Expected<void, FileError> WriteNew(std::string_view name, const void* data, std::size_t size) {
  return WriteThroughTemporary(name, data, size, Replacing::kRefused);
}

Expected<void, FileError> AppendRecord(std::string_view name, std::string_view record, std::string_view header,
                                       const CutShortTest& cut_short) {
  constexpr std::string_view kAction = "Cannot append to";
  const auto found = TargetOf(name, kAction);
  if (!found) return Unexpected(found.error());
  // Never through a link, and never to a device or a pipe: only the regular file itself.
  const Descriptor file(
      ::open(found->path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (file.Get() < 0) {
    const int error = errno;
    if (error == ELOOP) {
      return Unexpected(FileError{std::string(name), 0,
                                  std::string(kAction) + " " + std::string(name) + ": it is a symbolic link, not the file itself",
                                  error});
    }
    return Unexpected(MakeError(error, kAction, name));
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Unexpected(MakeError(errno, kAction, name));
  if (!S_ISREG(status.st_mode)) {
    return Unexpected(FileError{std::string(name), 0, std::string(kAction) + " " + std::string(name) + ": not a regular file", EINVAL});
  }
  // Looking at the tail, writing and syncing are one step for every writer of the file.
  if (const int error = LockWhole(file.Get()); error != 0) return Unexpected(MakeError(error, kAction, name));
  if (::fstat(file.Get(), &status) != 0) return Unexpected(MakeError(errno, kAction, name));

  off_t size = status.st_size;
  std::string bytes;
  if (size == 0) {
    bytes = header;  // only the writer that finds the file empty, under the lock
  } else {
    const auto repair = RepairOfTail(file.Get(), size, cut_short);
    if (!repair) return Unexpected(MakeError(repair.error(), kAction, name));
    if (repair->cut_to) {
      if (::ftruncate(file.Get(), *repair->cut_to) != 0) return Unexpected(MakeError(errno, kAction, name));
      size = *repair->cut_to;
      if (size == 0) bytes = header;
    }
    bytes += repair->line_end;
  }
  bytes += record;

  ssize_t written = -1;
  do {
    written = ::write(file.Get(), bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(bytes.size())) {
    const int error = written < 0 ? errno : ENOSPC;
    if (written > 0) (void)::ftruncate(file.Get(), size);  // still under the lock: only our own bytes go
    return Unexpected(MakeError(error, kAction, name));
  }
  if (::fsync(file.Get()) != 0) return Unexpected(MakeError(errno, "Cannot sync", name));
  if (!found->exists) SyncDirectory(found->directory);  // the new file's name is durable too
  return {};
}

bool Remove(std::string_view name) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  return path && ::unlink(path->c_str()) == 0;
}

Expected<void, FileError> MakeDirectory(std::string_view name) {
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  if (name.empty()) return Unexpected(MakeError(ENOENT, "Cannot make directory", name));
  const SplitName split = SplitDirectory(name);
  if (split.file.empty()) return {};  // the root
  const std::optional<fs::path> parent = ResolveDirectory(split.directory);
  if (!parent) return Unexpected(MakeError(ENOENT, "Cannot make directory", name));
  if (FindEntry(*parent, split.file, Kind::kDirectory)) return {};

  const fs::path path = *parent / std::string(split.file);
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  if (error == EEXIST && IsKind(path, Kind::kDirectory)) return {};  // made meanwhile
  return Unexpected(MakeError(error, "Cannot make directory", name));
}

std::int64_t FreeDiskBytes() {
  struct statvfs disk {};
  if (::statvfs(".", &disk) != 0) return -1;
  return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

std::int64_t FreeMemoryBytes() {
  // MemAvailable counts reclaimable caches too: what a new allocation can really get.
  if (const auto meminfo = ReadWhole("/proc/meminfo")) {
    const std::string_view text(reinterpret_cast<const char*>(meminfo->data()), meminfo->size());
    if (const std::optional<std::int64_t> kib = MemAvailableKib(text)) return *kib * 1024;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return -1;
  return static_cast<std::int64_t>(info.freeram) * static_cast<std::int64_t>(info.mem_unit);
}

}  // namespace kaze::files
