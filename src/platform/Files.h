#pragma once
// The one file-access layer. The current directory is the workspace. Names may
// hold a directory part ("images/IMA.1"); opening a file by a name ignores case
// in every part (DEFLT.STR is found as "deflt.STR"); files the program creates
// get the name exactly as the program spells it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Expected.h"

namespace kaze::files {

struct FileError {
  int code = 0;         // the OS error number (errno), never 0 for a failure
  std::string message;  // names the file and the reason, for the user
};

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

// Writes the bytes to a temporary file in the same directory, flushes it and
// renames it over `name` (an existing file found ignoring case is replaced under
// its own spelling); on failure the old file stays as it was.
Expected<void, FileError> WriteAtomically(std::string_view name, const void* data, std::size_t size);
inline Expected<void, FileError> WriteAtomically(std::string_view name, std::string_view text) {
  return WriteAtomically(name, text.data(), text.size());
}

// Like WriteAtomically, but never replaces anything: when an entry of that
// name exists already (found ignoring case), the result is an error with code
// EEXIST and nothing is written.
Expected<void, FileError> WriteNew(std::string_view name, const void* data, std::size_t size);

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
  Expected<void, FileError> Write(std::string_view file_name, std::string_view shown_name, const void* data,
                                  std::size_t size, Replacing replacing);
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
// missing; a missing or empty file gets `header` in front of the record, in the
// same write() on an O_APPEND descriptor. A write can still be cut short: by a
// full disk, or by a kill between two pages of the copy. So a file that does
// not end with a line end holds, after its last line end, the piece of a record
// whose write never returned; it is cut off before the new record goes in
// (only such a piece: a tail longer than 64 KiB without a line end is no record
// of ours, and the new record then just starts a line of its own). A short
// write of this call is cut off again at once.
Expected<void, FileError> AppendRecord(std::string_view name, std::string_view record, std::string_view header = {});

// Deletes the file found ignoring case; false when there was none.
bool Remove(std::string_view name);

// Creates the directory (parents are not created); success when it exists.
Expected<void, FileError> MakeDirectory(std::string_view name);

// Free bytes of the file system holding the working directory; -1 when unknown.
std::int64_t FreeDiskBytes();

// The system's available memory in bytes; -1 when unknown.
std::int64_t FreeMemoryBytes();

}  // namespace kaze::files
