/*
 * Puts whole files in place by writing the bytes to a temporary file beside the target and then
 * renaming it, so a reader of the name finds the old content or the complete new one. The free
 * functions go through a Directory made for one write, while a Directory kept for a run resolves
 * its path and lists its entries once and reuses both. Its durability mode decides whether each
 * write reaches the disk by itself or waits for Sync. SaveIfUnchanged adds a lock and a
 * fingerprint comparison before such a write, and RemoveStaleTemporaries deletes what ended
 * processes left behind.
 */
#include "platform/AtomicWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"
#include "platform/Machine.h"
#include "platform/NameLookup.h"
#include "platform/NumberFormat.h"
#include "platform/OutputTarget.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAction = "Cannot write";

// Temporary names: "." + target + ".tmp-" + pid + "-" + random + "@" + host.
// The host tells whose they are on a folder that several workstations share:
// only the writer's own machine can tell whether the writer still runs.
constexpr std::string_view kTemporaryMark = ".tmp-";

// A new file beside the target, hidden (leading dot) so that no listing shows
// it; removed when it goes out of scope unless it was renamed over the target.
class TemporaryFile {
 public:
  // Tries up to 16 random names. Only EEXIST is worth another try, since any other error would
  // meet the next name as well. The outcome is read through OpenError.
  TemporaryFile(const fs::path& directory, std::string_view target_name) {
    constexpr int kAttempts = 16;
    // With a 7-digit process number, a 10-digit random number and a 64-byte host, the longest name
    // is 1 + 150 + 5 + 7 + 1 + 10 + 1 + 64 = 239 bytes, below the limit of 255.
    constexpr std::size_t kMaxKeptName = 150;  // room for the suffix within NAME_MAX
    std::random_device random;
    const std::string host = HostName().substr(0, 64);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string suffix =
          std::string(kTemporaryMark) + FormatInteger(::getpid()) + "-" + FormatInteger(random()) + "@" + host;
      path_ = directory / ("." + std::string(target_name.substr(0, kMaxKeptName)) + suffix);
      // O_EXCL makes the open fail on an existing name, so another writer's temporary file is
      // never opened or truncated.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) return;
      error_ = errno;
      if (error_ != EEXIST) break;
    }
    // The last name tried does not belong to this object. Clearing it keeps the destructor from
    // unlinking another writer's file.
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
    // The mask drops the file type and keeps the permission, set-id and sticky bits. fchmod
    // ignores the umask, so the old mode is taken over exactly.
    if (::stat(target.c_str(), &old_status) == 0) ::fchmod(fd_, old_status.st_mode & 07777);
  }

  int Write(const void* data, std::size_t size) const {
    return WriteFully(fd_, std::string_view(static_cast<const char*>(data), size));
  }

  // The file's modification time as written (a rename keeps it).
  int Modified(std::int64_t& modified_ns) const {
    const std::optional<std::int64_t> modified = ModifiedNanoseconds(fd_);
    if (!modified) return errno;
    modified_ns = *modified;
    return 0;
  }

  // The data reaches the disk before the rename makes it the file.
  int SyncAndClose() {
    // The file is closed even when the sync fails, and the sync's error is the one reported
    // because it came first.
    const int sync_error = ::fsync(fd_) == 0 ? 0 : errno;
    const int close_error = Close();
    return sync_error != 0 ? sync_error : close_error;
  }

  int Close() {
    const int close_error = ::close(fd_) == 0 ? 0 : errno;
    // Cleared even after a failed close: Linux has released the number by then, and a second close
    // could hit a file opened since.
    fd_ = -1;
    return close_error;
  }

  int RenameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    // The temporary name no longer exists, so the destructor must not unlink it.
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
    // EINVAL is the answer of a file system without the flag, ENOSYS that of a kernel without the
    // call. Other errors, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the name counts as
    // existing.
    if (fs::exists(fs::symlink_status(target, ec))) return EEXIST;
    return RenameOver(target);
  }

 private:
  fs::path path_;
  int fd_ = -1;
  int error_ = 0;
  bool renamed_ = false;
};

// The writer of a temporary file of ours, if the name is one: its process
// number and host (empty for a name without one).
struct TemporaryWriter {
  long pid = 0;
  std::string host;
};

// Takes the name apart from its last mark: ".a.STR.tmp-412-77@lab" gives process 412 and host
// "lab". The last mark counts because the target's own name may contain one too.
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
  // from_chars alone would accept a minus sign or stop at the first other character. After this
  // test only a number too large for long can still fail.
  if (!digits(pid) || !digits(random)) return std::nullopt;
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), writer.pid);
  if (error != std::errc()) return std::nullopt;
  return writer;
}

}  // namespace

// The one-write functions name a file as they were given it.
struct DirectoryAccess {
  // Directory::Write syncs before it returns in this mode, so the temporary Directory has nothing
  // left to do when it is destroyed.
  static Expected<void, Error> WriteOne(std::string_view name, const void* data, std::size_t size, bool replace,
                                        FileFingerprint* written = nullptr) {
    const SplitName split = SplitDirectory(name);
    Directory directory(split.directory, Durability::kEveryWrite);
    return directory.Write(split.file, name, data, size,
                           replace ? Directory::Replacing::kAllowed : Directory::Replacing::kRefused, written);
  }
};

Directory::Directory(std::string_view name, Durability durability) : name_(name), durability_(durability) {}

// The outcome is dropped here. A caller who must know whether the files reached the disk calls
// Sync first.
Directory::~Directory() {
  if (unsynced_) (void)Sync();
}

Expected<void, Error> Directory::WriteAtomically(std::string_view file_name, const void* data, std::size_t size) {
  return Write(file_name, Shown(file_name), data, size, Replacing::kAllowed);
}

Expected<void, Error> Directory::WriteNew(std::string_view file_name, const void* data, std::size_t size) {
  return Write(file_name, Shown(file_name), data, size, Replacing::kRefused);
}

std::string Directory::Shown(std::string_view file_name) const {
  if (name_.empty()) return std::string(file_name);
  return name_ + (name_.ends_with('/') ? "" : "/") + std::string(file_name);
}

// Needs path_, which Write resolves beforehand. The listing is read at the first call and kept, so
// Write has to enter the files it adds.
const std::vector<std::string>& Directory::Spellings(std::string_view file_name) {
  if (!listing_) listing_ = ListEntries(*path_);
  return SpellingsIn(*listing_, file_name);
}

Expected<void, Error> Directory::Write(std::string_view file_name, std::string_view shown_name, const void* data,
                                       std::size_t size, Replacing replacing, FileFingerprint* written) {
  if (file_name.find('/') != std::string_view::npos) return Unexpected(OsError(EINVAL, kAction, shown_name));
  if (file_name.empty() || file_name == "." || file_name == "..")
    return Unexpected(OsError(EISDIR, kAction, shown_name));
  // A directory that was not found leaves path_ empty, and the next write looks for it again.
  if (!path_) path_ = ResolveDirectory(name_);
  if (!path_) return Unexpected(OsError(ENOENT, kAction, shown_name));
  const WriteTarget found =
      FindTarget(*path_, file_name, [&]() -> const std::vector<std::string>& { return Spellings(file_name); });
  // Refuses early, before a temporary file is made. RenameNew tests again, for a file that
  // appeared in the meantime.
  if (replacing == Replacing::kRefused && found.taken) return Unexpected(OsError(EEXIST, kAction, shown_name));
  if (auto allowed = CheckOutputEntries(*path_, file_name, Spellings(file_name), shown_name, kAction); !allowed) {
    return allowed;
  }
  const fs::path& target = found.path;

  // Made in the target's directory because a rename cannot cross file systems. On every error
  // return below, its destructor removes it.
  TemporaryFile temporary(found.directory, target.filename().string());
  int error = temporary.OpenError();
  if (error == 0) {
    if (found.exists) temporary.TakeModeOf(target);
    error = temporary.Write(data, size);
  }
  std::int64_t modified_ns = 0;
  if (error == 0 && written != nullptr) error = temporary.Modified(modified_ns);
  // With kAllAtSync the data is not yet forced to disk when the rename happens; Sync does that for
  // the whole run.
  if (error == 0) error = durability_ == Durability::kAllAtSync ? temporary.Close() : temporary.SyncAndClose();
  if (error == 0) error = replacing == Replacing::kAllowed ? temporary.RenameOver(target) : temporary.RenameNew(target);
  if (error != 0) return Unexpected(OsError(error, kAction, shown_name));
  // Keeps the cached listing true for later writes by this object. upper_bound finds the place
  // that preserves the sorted order.
  if (!found.exists && listing_) {
    std::vector<std::string>& spellings = (*listing_)[LowerCopy(file_name)];
    spellings.insert(std::upper_bound(spellings.begin(), spellings.end(), file_name), std::string(file_name));
  }
  // The rename itself lives in the directory, so it survives a power cut only once the directory
  // is synced, here or later in Sync.
  if (durability_ == Durability::kEveryWrite) {
    SyncDirectory(*path_);
  } else {
    unsynced_ = true;
  }
  if (written != nullptr) {
    *written = FingerprintOfContent(target, std::string_view(static_cast<const char*>(data), size), modified_ns);
  }
  return {};
}

Expected<void, Error> Directory::Sync() {
  if (!unsynced_) return {};
  // Cleared before the attempt, so the destructor does not repeat a Sync that failed. A set flag
  // also means that path_ is resolved, since Write sets it only at its end.
  unsynced_ = false;
  const std::string shown = name_.empty() ? "." : name_;
  const Descriptor directory(::open(Searchable(*path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) return Unexpected(OsError(errno, "Cannot sync", shown));
  // One syncfs writes every file of the run and the directory at once.
  const int synced = durability_ == Durability::kAllAtSync ? ::syncfs(directory.Get()) : ::fsync(directory.Get());
  if (synced != 0) return Unexpected(OsError(errno, "Cannot sync", shown));
  return {};
}

Expected<void, Error> WriteAtomically(std::string_view name, const void* data, std::size_t size) {
  return DirectoryAccess::WriteOne(name, data, size, true);
}

Expected<void, Error> WriteNew(std::string_view name, const void* data, std::size_t size) {
  return DirectoryAccess::WriteOne(name, data, size, false);
}

Expected<FileFingerprint, Error> WriteAtomicallyFingerprinted(std::string_view name, std::string_view text) {
  FileFingerprint written;
  if (auto done = DirectoryAccess::WriteOne(name, text.data(), text.size(), true, &written); !done) {
    return Unexpected(done.error());
  }
  return written;
}

namespace {

// The lock every save of `name` takes: beside it, named in lower case so that
// saves that spell a new file's name differently still meet.
std::string SaveLockName(std::string_view name) {
  // "data/Cube.STR" and "data/cube.str" both give "data/.cube.str.lock".
  const SplitName split = SplitDirectory(name);
  return std::string(name.substr(0, name.size() - split.file.size())) + "." + LowerCopy(split.file) + ".lock";
}

bool HasNoLocks(int error) { return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

// The lock is held until the return, so the comparison and the write are one step among programs
// that save this way. An empty `expected` stands for a file that must not exist yet.
Expected<FileFingerprint, Error> SaveIfUnchanged(std::string_view name, const FileState& expected,
                                                 const std::function<Expected<std::string, Error>()>& text) {
  std::optional<TransientFileLock> lock;
  if (auto taken = TransientFileLock::Acquire(SaveLockName(name), FileLock::Wait::kUntilFree, kAction)) {
    lock.emplace(std::move(*taken));
  } else if (!HasNoLocks(taken.error().code)) {
    return Unexpected(taken.error());
  }
  const std::optional<fs::path> found = FindIgnoringCase(name);
  const bool unchanged = expected ? found && FingerprintOf(name) == expected : !found;
  if (!unchanged) {
    return Unexpected(Error{found ? found->string() : std::string(name), 0,
                            std::string(name) + " was changed by another program", ESTALE});
  }
  // The text is made only after the comparison has passed. If making it fails, the file stays as
  // it was.
  const auto made = text();
  if (!made) return Unexpected(made.error());
  return WriteAtomicallyFingerprinted(name, *made);
}

// Returns how many files were removed. A missing directory gives 0, and an error while listing
// ends the loop with the count so far.
int RemoveStaleTemporaries(std::string_view directory) {
  const std::optional<fs::path> found = ResolveDirectory(directory);
  if (!found) return 0;
  const std::string host = HostName();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(*found), ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<TemporaryWriter> writer = WriterOfTemporary(it->path().filename().string());
    // A process number means something only on its own machine, so files of other hosts are left
    // alone. A name without a host is judged as if written here.
    if (!writer || (!writer->host.empty() && writer->host != host) || ProcessRuns(writer->pid)) continue;
    if (!IsKind(it->path(), Kind::kFile)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace kaze::files
