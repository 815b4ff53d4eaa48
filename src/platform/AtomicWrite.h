#pragma once
// Writes that replace a file whole or leave it as it was: the bytes go to a
// hidden temporary file beside the target, which is flushed and renamed over
// it. Names are found ignoring case (FileNames.h): an existing file keeps its
// own spelling. Every write keeps the rule of OutputTarget.h.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/FileFingerprint.h"

namespace kaze::files {

// Writes the bytes to a temporary file in the same directory, flushes it and
// renames it over `name`; on failure the old file stays as it was.
Expected<void, Error> WriteAtomically(std::string_view name, const void* data, std::size_t size);
inline Expected<void, Error> WriteAtomically(std::string_view name, std::string_view text) {
  return WriteAtomically(name, text.data(), text.size());
}

// WriteAtomically, giving the new file's fingerprint (taken from the bytes
// written and the written file's own status, so no later change can slip in).
Expected<FileFingerprint, Error> WriteAtomicallyFingerprinted(std::string_view name, std::string_view text);

// What a save expects to find at its name: no file (none), or the file as
// this fingerprint has it.
using FileState = std::optional<FileFingerprint>;

// WriteAtomicallyFingerprinted of what `text` makes, as long as the file is
// still as `expected`; when it is not, nothing is written and the error has
// code ESTALE. Every save of a name holds one exclusive lock from its look at
// the file to the rename (a file beside it, "." + the name in lower case +
// ".lock", there only while held), so of saves that expect the same file one
// stands and each other finds it changed. `text` is made under the lock, so it
// may read the file it replaces. On a file system without locks the save goes
// on unlocked.
Expected<FileFingerprint, Error> SaveIfUnchanged(std::string_view name, const FileState& expected,
                                                 const std::function<Expected<std::string, Error>()>& text);

// Like WriteAtomically, but never replaces anything: when an entry of that
// name exists already (found ignoring case), the result is an error with code
// EEXIST and nothing is written.
Expected<void, Error> WriteNew(std::string_view name, const void* data, std::size_t size);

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
// description file). Its entries are listed once, at the first write, and
// the listing is kept, with the run's own new files in it, while the object
// lives: each further file costs a lookup or two and no scan. Names are found
// ignoring case as by WriteAtomically and WriteNew (each of which is a run of
// one write), so an entry that another program adds in another spelling
// during the run is not seen; an entry in the very spelling is (no-replace
// rename). What is left to sync is synced when the object goes away, errors
// unreported; Sync() reports them.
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
  Expected<void, Error> WriteAtomically(std::string_view file_name, const void* data, std::size_t size);
  Expected<void, Error> WriteNew(std::string_view file_name, const void* data, std::size_t size);

  // Syncs what the writes so far left unsynced (nothing with kEveryWrite).
  Expected<void, Error> Sync();

 private:
  friend struct DirectoryAccess;
  enum class Replacing { kAllowed, kRefused };
  // `written`, when given, receives the new file's fingerprint.
  Expected<void, Error> Write(std::string_view file_name, std::string_view shown_name, const void* data,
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

// Removes the temporary files that the writes above leave in `directory` when
// killed halfway: only those of this machine whose writing process no longer
// runs. The number removed.
int RemoveStaleTemporaries(std::string_view directory);

}  // namespace kaze::files
