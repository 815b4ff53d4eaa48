#pragma once
// The one file-access layer. The current directory is the workspace. Names may
// hold a directory part ("images/IMA.1"); opening a file by a name ignores case
// in every part (DEFLT.STR is found as "deflt.STR"); files the program creates
// get the name exactly as the program spells it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// A failure of the file layer: `code` is the OS error number (errno), never 0.
using FileError = Error;

// The path of the existing ordinary file that `name` names ignoring case, if any.
std::optional<std::filesystem::path> FindIgnoringCase(std::string_view name);

// DOS wildcard rule on the file-name part only (no directory):
// "?" stands for one character or for nothing at the end of the name or extension
// part, "*" for the rest of the part; case is ignored.
bool MatchesMask(std::string_view mask, std::string_view file_name);

// Names (as they are on disk, without the directory part) of the ordinary files
// (no directories, no hidden files) that match the mask, in name order.
// "images/ima.*" searches the directory images (found ignoring case).
// An error when the directory part does not exist.
Expected<std::vector<std::string>, FileError> ListMatching(std::string_view mask);

// The whole content of the file, found ignoring case.
Expected<std::vector<std::uint8_t>, FileError> ReadWhole(std::string_view name);

// The content of the file, found ignoring case, handed to `take` in pieces of
// up to a megabyte, in order, so a large file is read in bounded memory.
// `take` returns false when it needs no more; the reading then stops.
Expected<void, FileError> ReadInPieces(std::string_view name, const std::function<bool(std::string_view)>& take);

// Writes the bytes to a temporary file in the same directory, flushes it and
// renames it over `name` (an existing file found ignoring case is replaced under
// its own spelling); on failure the old file stays as it was. A name that is
// there and is no ordinary file (a device, a FIFO, a link to one) is refused
// (see CheckOutputTarget): it is never replaced by a file.
Expected<void, FileError> WriteAtomically(std::string_view name, const void* data, std::size_t size);
inline Expected<void, FileError> WriteAtomically(std::string_view name, std::string_view text) {
  return WriteAtomically(name, text.data(), text.size());
}

struct FileFingerprint;
// WriteAtomically, giving the new file's fingerprint (taken from the bytes
// written and the written file's own status, so no later change can slip in).
Expected<FileFingerprint, FileError> WriteAtomicallyFingerprinted(std::string_view name, std::string_view text);
// Like WriteAtomically, for a table or report written to a name the user
// gives: refused (EINVAL, nothing written) when an entry of that name, found
// ignoring case, is anything but a regular file (a directory, a device, a
// pipe, a symbolic link), which the rename would replace or trip over.
Expected<void, FileError> WriteOutput(std::string_view name, std::string_view text);

// Like WriteAtomically, but never replaces anything: when an entry of that
// name exists already (found ignoring case), the result is an error with code
// EEXIST and nothing is written.
Expected<void, FileError> WriteNew(std::string_view name, const void* data, std::size_t size);

// Whether the bytes after a log's last line end (`piece`) are provably the
// piece of a record whose write never returned, judged by the caller who knows
// the format; `first_line` is the file's first line, none when the file has no
// line end at all.
using CutShortTest = std::function<bool(const std::optional<std::string>& first_line, std::string_view piece)>;
// How much a run of writes into one directory syncs, and when.
enum class Durability {
  // Each file, then its name in the directory, is synced before its write returns.
  kEveryWrite,
  // Each file is synced before it takes its name, so a file that is there is
  // whole; the directory's names are synced once, by Sync().
  kNamesAtSync,
  // Nothing is synced before Sync(), which syncs the files and the names at
  // once: for files that can be made again.
  kAllAtSync,
};

// A directory in use by a run of writes (an export, the images of one image
// description file). Its entries are listed once, the first time a name is
// not there in exactly the spelling given, and the listing is kept, with the
// run's own new files in it, while the object lives: each further new file
// costs one lookup and no scan. Names are found ignoring case as by
// WriteAtomically and WriteNew (each of which is a run of one write), so an
// entry that another program adds in another spelling during the run is not
// seen; an entry in the very spelling is (no-replace rename). What is left to
// sync is synced when the object goes away, errors unreported; Sync() reports
// them.
class Directory {
 public:
  // `name` (found ignoring case; empty: the working directory) is looked for
  // at the first write, so it need not exist before.
  Directory(std::string_view name, Durability durability);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // As the functions of the same names, for a file name without a directory
  // part; messages name the file as "<directory>/<file>".
  Expected<void, FileError> WriteAtomically(std::string_view file_name, const void* data, std::size_t size);
  Expected<void, FileError> WriteNew(std::string_view file_name, const void* data, std::size_t size);

  // Syncs what the writes so far left unsynced (nothing with kEveryWrite).
  Expected<void, FileError> Sync();

 private:
  friend struct DirectoryAccess;
  enum class Replacing { kAllowed, kRefused };
  // `written`, when given, receives the new file's fingerprint.
  Expected<void, FileError> Write(std::string_view file_name, std::string_view shown_name, const void* data,
                                  std::size_t size, Replacing replacing, FileFingerprint* written = nullptr);
  std::string Shown(std::string_view file_name) const;
  // The spellings on disk of the entries called `file_name` ignoring case.
  const std::vector<std::string>& Spellings(std::string_view file_name);

  std::string name_;
  Durability durability_;
  std::optional<std::filesystem::path> path_;  // once found
  // The entries' spellings on disk by their names in lower case, once listed.
  std::optional<std::unordered_map<std::string, std::vector<std::string>>> listing_;
  bool unsynced_ = false;
};

// Appends one record (ending in a line end) to a log file and syncs it to disk
// before returning, so a record reported written survives a crash or a power
// cut. The file (found ignoring case) is created under the given spelling when
// missing. Only a regular file is appended to: a symbolic link, a device or a
// pipe at the name is refused. Every writer holds an exclusive lock on the
// file from looking at its tail to the sync, so writers on one folder (several
// processes, several machines) never lose or mix each other's records. The
// writer that finds the file empty writes `header` first. Lines may end in
// LF, CR LF or a lone CR; a last line without a line end is kept and given
// one, unless `cut_short` proves it the piece of a record cut short (by a
// kill or a full disk), which is cut off before the new record goes in. A
// short write of this call is cut off again at once.
Expected<void, FileError> AppendRecord(std::string_view name, std::string_view record, std::string_view header = {},
                                       const CutShortTest& cut_short = {});

// What a file was when the program last read or wrote it: a save compares it
// with the file on disk to find a change made by another program since.
struct FileFingerprint {
  std::filesystem::path path;  // as found ignoring case
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  std::uint64_t hash = 0;        // of the content (FNV-1a, 64 bits)
  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// The fingerprint of the file found ignoring case, taken from one descriptor;
// nothing when there is no such file or it cannot be read.
std::optional<FileFingerprint> FingerprintOf(std::string_view name);

// An exclusive advisory lock on a file, held until the value is destroyed:
// an open-file-description lock (fcntl F_OFD_SETLK), so two holders in one
// process exclude each other as two processes do, and a kill releases it;
// flock where the file system has no such locks. The file (found ignoring
// case) is created under the given spelling when missing, is never opened
// through a symbolic link and must be an ordinary file. Every cooperating
// writer of the file takes the lock before it looks at the file.
class FileLock {
 public:
  enum class Wait { kUntilFree, kNo };
  // Wait::kNo: an error with code EWOULDBLOCK when another holder has the lock.
  // `action` begins the message of a failure ("Cannot append to NAME: ...").
  static Expected<FileLock, FileError> Acquire(std::string_view name, Wait wait, std::string_view action = "Cannot lock");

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
  // Hands the open descriptor over (its lock stays with it); the value holds nothing after.
  int Release();

 private:
  FileLock(int fd, std::filesystem::path path, bool created) : fd_(fd), path_(std::move(path)), created_(created) {}
  int fd_ = -1;
  std::filesystem::path path_;
  bool created_ = false;
};

// Appends what `addition` makes of the file's current content (empty for a
// missing file) under a FileLock held across the read, the write and the
// fsync, so two programs appending at once both keep their lines and neither
// writes from a stale copy. A write cut short is cut off again; the old
// content is never rewritten.
Expected<void, FileError> AppendUnderLock(std::string_view name,
                                          const std::function<std::string(std::string_view current)>& addition);

// Refuses a name given for an output that exists and is not an ordinary file
// (a device, a FIFO, a directory, a link to one such as /dev/stdout): writing
// it would replace or feed it. The message names the file.
Expected<void, FileError> CheckOutputTarget(const std::filesystem::path& path);

// A new directory that only this user can enter (mkdtemp under the system's
// temporary directory), removed with what is in it when the value goes: for
// scratch files that no other user can plant a link at.
class PrivateDirectory {
 public:
  // In `parent`, or in the system's temporary directory when none is given.
  static Expected<PrivateDirectory, FileError> Make(std::string_view prefix,
                                                    const std::optional<std::filesystem::path>& parent = std::nullopt);
  PrivateDirectory(PrivateDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateDirectory& operator=(PrivateDirectory&&) = delete;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();
  const std::filesystem::path& Path() const { return path_; }

 private:
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Removes the temporary files that WriteAtomically and WriteNew leave in
// `directory` when killed halfway: only those of this machine whose writing
// process no longer runs. The number removed.
int RemoveStaleTemporaries(std::string_view directory);
// The sync an append left to do: the appended file, still open (no longer
// locked), and the directory of a file the append made. Complete() does it
// once; one dropped undone is done then, its outcome unheard.
class PendingSync {
 public:
  PendingSync() = default;
  PendingSync(int fd, std::string name, std::optional<std::filesystem::path> new_file_directory);
  PendingSync(PendingSync&& other) noexcept;
  PendingSync& operator=(PendingSync&& other) noexcept;
  PendingSync(const PendingSync&) = delete;
  PendingSync& operator=(const PendingSync&) = delete;
  ~PendingSync();

  // Nothing to do for one already completed or moved from.
  Expected<void, FileError> Complete();

 private:
  int fd_ = -1;
  std::string name_;
  std::optional<std::filesystem::path> new_file_directory_;
};

// AppendRecord up to the sync: the record is written (a killed program loses
// nothing) and the lock given back; the caller syncs when it suits it.
Expected<PendingSync, FileError> AppendRecordUnsynced(std::string_view name, std::string_view record,
                                                      std::string_view header = {},
                                                      const CutShortTest& cut_short = {});

// Deletes the file found ignoring case; false when there was none.
bool Remove(std::string_view name);

// Creates the directory (parents are not created); success when it exists.
Expected<void, FileError> MakeDirectory(std::string_view name);


// Free bytes of the file system holding the working directory; -1 when unknown.
std::int64_t FreeDiskBytes();

// The system's available memory in bytes; -1 when unknown.
std::int64_t FreeMemoryBytes();

}  // namespace kaze::files
