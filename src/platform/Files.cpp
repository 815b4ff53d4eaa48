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
#include <random>
#include <system_error>
#include <unordered_map>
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
  return FileError{code, std::string(action) + " " + std::string(name) + ": " + std::generic_category().message(code)};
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
    const int close_error = Close();
    return sync_error != 0 ? sync_error : close_error;
  }

  int Close() {
    const int close_error = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return close_error;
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
std::optional<off_t> CompleteLinesEnd(int fd, off_t size) {
  constexpr off_t kLongestRecord = 64 * 1024;
  const off_t from = size > kLongestRecord ? size - kLongestRecord : 0;
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  if (::pread(fd, tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size())) return std::nullopt;
  const std::size_t last = tail.rfind('\n');
  if (last == std::string::npos) return from == 0 ? std::optional<off_t>(0) : std::nullopt;
  return from + static_cast<off_t>(last) + 1;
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

// The entries of a directory: their spellings on disk (in byte order) by their
// names in lower case.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;

std::string LowerCopy(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

Listing ListEntries(const fs::path& directory) {
  Listing listing;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(directory), ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    listing[LowerCopy(entry)].push_back(std::move(entry));
  }
  for (auto& [lower, spellings] : listing) std::sort(spellings.begin(), spellings.end());
  return listing;
}

const std::vector<std::string>& SpellingsIn(const Listing& listing, std::string_view name) {
  static const std::vector<std::string> kNone;
  const auto found = listing.find(LowerCopy(name));
  return found == listing.end() ? kNone : found->second;
}

// The exact spelling is looked up first, with one stat, and wins when it is a
// file; only otherwise are the other spellings (the sorted list `spellings`
// gives) looked at, the first file among them in byte order winning, as in
// FindEntry.
template <typename SpellingsOf>
WriteTarget FindTarget(const fs::path& directory, std::string_view file, SpellingsOf&& spellings) {
  std::error_code ec;
  const fs::file_status exact = fs::status(Searchable(directory) / file, ec);
  if (!ec && fs::is_regular_file(exact)) return WriteTarget{directory, directory / file, true, true};
  bool taken = !ec && fs::is_directory(exact);
  for (const std::string& spelling : spellings()) {
    if (spelling == file) continue;
    const fs::file_status other = fs::status(Searchable(directory) / spelling, ec);
    if (ec) continue;
    if (fs::is_regular_file(other)) return WriteTarget{directory, directory / spelling, true, true};
    taken = taken || fs::is_directory(other);
  }
  return WriteTarget{directory, directory / file, false, taken};
}

Expected<WriteTarget, FileError> TargetOf(std::string_view name, std::string_view action) {
  const SplitName split = SplitDirectory(name);
  if (split.file.empty() || split.file == "." || split.file == "..") return Unexpected(MakeError(EISDIR, action, name));
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return Unexpected(MakeError(ENOENT, action, name));
  std::optional<Listing> listing;
  return FindTarget(*directory, split.file, [&]() -> const std::vector<std::string>& {
    listing = ListEntries(*directory);
    return SpellingsIn(*listing, split.file);
  });
}

}  // namespace

// The one-write functions name a file as they were given it.
struct DirectoryAccess {
  static Expected<void, FileError> WriteOne(std::string_view name, const void* data, std::size_t size, bool replace) {
    const SplitName split = SplitDirectory(name);
    Directory directory(split.directory, Durability::kEveryWrite);
    return directory.Write(split.file, name, data, size,
                           replace ? Directory::Replacing::kAllowed : Directory::Replacing::kRefused);
  }
};

Directory::Directory(std::string_view name, Durability durability) : name_(name), durability_(durability) {}

Directory::~Directory() {
  if (unsynced_) (void)Sync();
}

Expected<void, FileError> Directory::WriteAtomically(std::string_view file_name, const void* data, std::size_t size) {
  return Write(file_name, Shown(file_name), data, size, Replacing::kAllowed);
}

Expected<void, FileError> Directory::WriteNew(std::string_view file_name, const void* data, std::size_t size) {
  return Write(file_name, Shown(file_name), data, size, Replacing::kRefused);
}

std::string Directory::Shown(std::string_view file_name) const {
  if (name_.empty()) return std::string(file_name);
  return name_ + (name_.ends_with('/') ? "" : "/") + std::string(file_name);
}

const std::vector<std::string>& Directory::Spellings(std::string_view file_name) {
  if (!listing_) listing_ = ListEntries(*path_);
  return SpellingsIn(*listing_, file_name);
}

Expected<void, FileError> Directory::Write(std::string_view file_name, std::string_view shown_name, const void* data,
                                           std::size_t size, Replacing replacing) {
  if (file_name.find('/') != std::string_view::npos) return Unexpected(MakeError(EINVAL, "Cannot write", shown_name));
  if (file_name.empty() || file_name == "." || file_name == "..")
    return Unexpected(MakeError(EISDIR, "Cannot write", shown_name));
  if (!path_) path_ = ResolveDirectory(name_);
  if (!path_) return Unexpected(MakeError(ENOENT, "Cannot write", shown_name));
  const WriteTarget found = FindTarget(*path_, file_name, [&]() -> const std::vector<std::string>& {
    return Spellings(file_name);
  });
  if (replacing == Replacing::kRefused && found.taken) return Unexpected(MakeError(EEXIST, "Cannot write", shown_name));
  const fs::path& target = found.path;

  TemporaryFile temporary(found.directory, target.filename().string());
  int error = temporary.OpenError();
  if (error == 0) {
    if (found.exists) temporary.TakeModeOf(target);
    error = temporary.Write(static_cast<const std::uint8_t*>(data), size);
  }
  if (error == 0) error = durability_ == Durability::kAllAtSync ? temporary.Close() : temporary.SyncAndClose();
  if (error == 0) error = replacing == Replacing::kAllowed ? temporary.RenameOver(target) : temporary.RenameNew(target);
  if (error != 0) return Unexpected(MakeError(error, "Cannot write", shown_name));
  if (!found.exists && listing_) {
    std::vector<std::string>& spellings = (*listing_)[LowerCopy(file_name)];
    spellings.insert(std::upper_bound(spellings.begin(), spellings.end(), file_name), std::string(file_name));
  }
  if (durability_ == Durability::kEveryWrite) {
    SyncDirectory(*path_);
  } else {
    unsynced_ = true;
  }
  return {};
}

Expected<void, FileError> Directory::Sync() {
  if (!unsynced_) return {};
  unsynced_ = false;
  const Descriptor directory(::open(Searchable(*path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) return Unexpected(MakeError(errno, "Cannot sync", name_.empty() ? "." : name_));
  // One syncfs writes every file of the run and the directory at once.
  const int synced = durability_ == Durability::kAllAtSync ? ::syncfs(directory.Get()) : ::fsync(directory.Get());
  if (synced != 0) return Unexpected(MakeError(errno, "Cannot sync", name_.empty() ? "." : name_));
  return {};
}

Expected<void, FileError> WriteAtomically(std::string_view name, const void* data, std::size_t size) {
  return DirectoryAccess::WriteOne(name, data, size, true);
}

Expected<void, FileError> WriteNew(std::string_view name, const void* data, std::size_t size) {
  return DirectoryAccess::WriteOne(name, data, size, false);
}

Expected<void, FileError> AppendRecord(std::string_view name, std::string_view record, std::string_view header) {
  const auto found = TargetOf(name, "Cannot append to");
  if (!found) return Unexpected(found.error());
  const Descriptor file(::open(found->path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.Get() < 0) return Unexpected(MakeError(errno, "Cannot append to", name));
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Unexpected(MakeError(errno, "Cannot append to", name));
  if (!S_ISREG(status.st_mode)) return Unexpected(MakeError(EINVAL, "Cannot append to", name));

  off_t size = status.st_size;
  std::string bytes;
  if (size > 0) {
    const std::optional<off_t> complete = CompleteLinesEnd(file.Get(), size);
    if (!complete) {
      bytes = "\r\n";
    } else if (*complete < size) {
      if (::ftruncate(file.Get(), *complete) != 0) return Unexpected(MakeError(errno, "Cannot append to", name));
      size = *complete;
    }
  }
  if (size == 0) bytes = header;
  bytes += record;

  ssize_t written = -1;
  do {
    written = ::write(file.Get(), bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(bytes.size())) {
    const int error = written < 0 ? errno : ENOSPC;
    if (written > 0) (void)::ftruncate(file.Get(), size);
    return Unexpected(MakeError(error, "Cannot append to", name));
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
