#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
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

// Temporary names: "." + target + ".tmp-" + pid + "-" + random + "@" + host.
// The host tells whose they are on a folder that several workstations share:
// only the writer's own machine can tell whether the writer still runs.
constexpr std::string_view kTemporaryMark = ".tmp-";

std::string HostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = kFnvOffset;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * kFnvPrime;
  return hash;
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A new file beside the target, hidden (leading dot) so that no listing shows
// it; removed when it goes out of scope unless it was renamed over the target.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& directory, std::string_view target_name) {
    constexpr int kAttempts = 16;
    constexpr std::size_t kMaxKeptName = 150;  // room for the suffix within NAME_MAX
    std::random_device random;
    const std::string host = HostName().substr(0, 64);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string suffix = std::string(kTemporaryMark) + FormatInteger(::getpid()) + "-" +
                                 FormatInteger(random()) + "@" + host;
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

  // The file's status as written (a rename keeps the modification time).
  int Status(struct stat& status) const { return ::fstat(fd_, &status) == 0 ? 0 : errno; }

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

Expected<void, FileError> ReadInPieces(std::string_view name, const std::function<bool(std::string_view)>& take) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  if (!path) return Unexpected(MakeError(ENOENT, "Cannot read", name));
  const Descriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return Unexpected(MakeError(errno, "Cannot read", name));
  constexpr std::size_t kPiece = 1024 * 1024;
  std::vector<char> piece(kPiece);
  for (;;) {
    const ssize_t got = ::read(file.Get(), piece.data(), kPiece);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Unexpected(MakeError(errno, "Cannot read", name));
    }
    if (got == 0 || !take(std::string_view(piece.data(), static_cast<std::size_t>(got)))) return {};
  }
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
  static Expected<void, FileError> WriteOne(std::string_view name, const void* data, std::size_t size, bool replace,
                                            FileFingerprint* written = nullptr) {
    const SplitName split = SplitDirectory(name);
    Directory directory(split.directory, Durability::kEveryWrite);
    return directory.Write(split.file, name, data, size,
                           replace ? Directory::Replacing::kAllowed : Directory::Replacing::kRefused, written);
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
                                           std::size_t size, Replacing replacing, FileFingerprint* written) {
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
  if (auto checked = CheckOutputTarget(target); !checked) return Unexpected(checked.error());

  TemporaryFile temporary(found.directory, target.filename().string());
  int error = temporary.OpenError();
  if (error == 0) {
    if (found.exists) temporary.TakeModeOf(target);
    error = temporary.Write(static_cast<const std::uint8_t*>(data), size);
  }
  struct stat status {};
  if (error == 0 && written != nullptr) error = temporary.Status(status);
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
  if (written != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    *written = FileFingerprint{target, static_cast<std::int64_t>(size), Nanoseconds(status.st_mtim),
                               HashBytes(bytes, size)};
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
  return WriteAtomically(name, text);
}

Expected<void, FileError> WriteNew(std::string_view name, const void* data, std::size_t size) {
  return DirectoryAccess::WriteOne(name, data, size, false);
}

Expected<FileFingerprint, FileError> WriteAtomicallyFingerprinted(std::string_view name, std::string_view text) {
  FileFingerprint written;
  if (auto done = DirectoryAccess::WriteOne(name, text.data(), text.size(), true, &written); !done) {
    return Unexpected(done.error());
  }
  return written;
}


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

// Gives back what LockWhole took, whichever kind of lock it was.
int UnlockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_UNLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && errno != EINVAL) return errno;
  return ::flock(fd, LOCK_UN) == 0 || errno == EINVAL ? 0 : errno;
}

int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Whether a process of this number runs on this machine.
bool ProcessRuns(long pid) {
  if (pid <= 0) return true;  // not ours to judge
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The writer of a temporary file of ours, if the name is one: its process
// number and host (empty for a name without one).
struct TemporaryWriter {
  long pid = 0;
  std::string host;
};

std::optional<TemporaryWriter> WriterOfTemporary(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  TemporaryWriter writer;
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    writer.host = std::string(rest.substr(at + 1));
    rest = rest.substr(0, at);
  }
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid) || !digits(random)) return std::nullopt;
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), writer.pid);
  if (error != std::errc()) return std::nullopt;
  return writer;
}

}  // namespace

std::optional<FileFingerprint> FingerprintOf(std::string_view name) {
  const std::optional<fs::path> path = FindIgnoringCase(name);
  if (!path) return std::nullopt;
  const Descriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (ReadAll(file.Get(), bytes) != 0) return std::nullopt;
  return FileFingerprint{*path, static_cast<std::int64_t>(bytes.size()), Nanoseconds(status.st_mtim), HashBytes(bytes.data(), bytes.size())};
}

Expected<FileLock, FileError> FileLock::Acquire(std::string_view name, Wait wait, std::string_view action) {
  const auto found = TargetOf(name, action);
  if (!found) return Unexpected(found.error());
  const auto refused = [&](std::string_view why) {
    return FileError{std::string(name), 0, std::string(action) + " " + std::string(name) + ": " + std::string(why), EINVAL};
  };
  // Never through a link, and never a device or a pipe: only the regular file itself.
  const int fd = ::open(found->path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) return Unexpected(refused("it is a symbolic link, not the file itself"));
  if (fd < 0) return Unexpected(MakeError(errno, action, name));
  FileLock lock(fd, found->path, !found->exists);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Unexpected(MakeError(errno, action, name));
  if (!S_ISREG(status.st_mode)) return Unexpected(refused("not a regular file"));
  if (const int error = LockWhole(fd, wait); error != 0) return Unexpected(MakeError(error, action, name));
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

int FileLock::Release() { return std::exchange(fd_, -1); }

PendingSync::PendingSync(int fd, std::string name, std::optional<fs::path> new_file_directory)
    : fd_(fd), name_(std::move(name)), new_file_directory_(std::move(new_file_directory)) {}

PendingSync::PendingSync(PendingSync&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      new_file_directory_(std::move(other.new_file_directory_)) {}

PendingSync& PendingSync::operator=(PendingSync&& other) noexcept {
  if (this != &other) {
    (void)Complete();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    new_file_directory_ = std::move(other.new_file_directory_);
  }
  return *this;
}

PendingSync::~PendingSync() { (void)Complete(); }

Expected<void, FileError> PendingSync::Complete() {
  if (fd_ < 0) return {};
  const Descriptor file(std::exchange(fd_, -1));
  if (::fsync(file.Get()) != 0) return Unexpected(MakeError(errno, "Cannot sync", name_));
  if (new_file_directory_) SyncDirectory(*new_file_directory_);  // the new file's name is durable too
  return {};
}

Expected<void, FileError> AppendRecord(std::string_view name, std::string_view record, std::string_view header,
                                       const CutShortTest& cut_short) {
  auto pending = AppendRecordUnsynced(name, record, header, cut_short);
  if (!pending) return Unexpected(pending.error());
  return pending->Complete();
}

Expected<PendingSync, FileError> AppendRecordUnsynced(std::string_view name, std::string_view record,
                                                      std::string_view header, const CutShortTest& cut_short) {
  constexpr std::string_view kAction = "Cannot append to";
  // Looking at the tail and writing are one step for every writer of the file;
  // the sync may follow after the lock is given back.
  auto lock = FileLock::Acquire(name, FileLock::Wait::kUntilFree, kAction);
  if (!lock) return Unexpected(lock.error());
  const int fd = lock->Descriptor();
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Unexpected(MakeError(errno, kAction, name));

  off_t size = status.st_size;
  std::string bytes;
  if (size == 0) {
    bytes = header;  // only the writer that finds the file empty, under the lock
  } else {
    const auto repair = RepairOfTail(fd, size, cut_short);
    if (!repair) return Unexpected(MakeError(repair.error(), kAction, name));
    if (repair->cut_to) {
      if (::ftruncate(fd, *repair->cut_to) != 0) return Unexpected(MakeError(errno, kAction, name));
      size = *repair->cut_to;
      if (size == 0) bytes = header;
    }
    bytes += repair->line_end;
  }
  bytes += record;

  if (const int error = WriteFully(fd, bytes); error != 0) {
    (void)::ftruncate(fd, size);  // still under the lock: only our own bytes go
    return Unexpected(MakeError(error, kAction, name));
  }
  // The lock is given back at once: the sync may follow while others append.
  if (const int error = UnlockWhole(fd); error != 0) return Unexpected(MakeError(error, kAction, name));
  std::optional<fs::path> new_file_directory;
  if (lock->Created()) new_file_directory = lock->Path().parent_path();
  return PendingSync(lock->Release(), std::string(name), std::move(new_file_directory));
}

Expected<void, FileError> AppendUnderLock(std::string_view name,
                                          const std::function<std::string(std::string_view current)>& addition) {
  auto lock = FileLock::Acquire(name, FileLock::Wait::kUntilFree, "Cannot append to");
  if (!lock) return Unexpected(lock.error());
  const int fd = lock->Descriptor();
  std::vector<std::uint8_t> current;
  if (::lseek(fd, 0, SEEK_SET) < 0) return Unexpected(MakeError(errno, "Cannot append to", name));
  if (const int error = ReadAll(fd, current); error != 0) return Unexpected(MakeError(error, "Cannot append to", name));
  const std::string added = addition(std::string_view(reinterpret_cast<const char*>(current.data()), current.size()));
  if (const int error = WriteFully(fd, added); error != 0) {
    (void)::ftruncate(fd, static_cast<off_t>(current.size()));
    return Unexpected(MakeError(error, "Cannot append to", name));
  }
  if (::fsync(fd) != 0) return Unexpected(MakeError(errno, "Cannot sync", name));
  if (lock->Created()) SyncDirectory(lock->Path().parent_path());
  return {};
}

Expected<void, FileError> CheckOutputTarget(const fs::path& path) {
  std::error_code ec;
  const fs::file_status entry = fs::symlink_status(path, ec);
  if (ec || !fs::exists(entry)) return {};  // nothing there yet: a new file
  const fs::file_status target = fs::status(path, ec);  // a dangling link fails here
  if (!ec && fs::is_regular_file(target)) return {};
  return Unexpected(FileError{path.string(), 0, "Cannot write " + path.string() + ": it exists and is not an ordinary file", EINVAL});
}

Expected<PrivateDirectory, FileError> PrivateDirectory::Make(std::string_view prefix,
                                                              const std::optional<fs::path>& parent) {
  std::error_code ec;
  const fs::path base = parent ? *parent : fs::temp_directory_path(ec);
  std::string pattern = ((ec ? fs::path("/tmp") : base) / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return Unexpected(MakeError(errno, "Cannot make directory", pattern));
  return PrivateDirectory(fs::path(pattern));
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int RemoveStaleTemporaries(std::string_view directory) {
  const std::optional<fs::path> found = ResolveDirectory(directory);
  if (!found) return 0;
  const std::string host = HostName();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(*found), ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<TemporaryWriter> writer = WriterOfTemporary(it->path().filename().string());
    if (!writer || (!writer->host.empty() && writer->host != host) || ProcessRuns(writer->pid)) continue;
    if (!IsKind(it->path(), Kind::kFile)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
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
