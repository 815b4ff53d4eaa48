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

// Writes the bytes to a temporary file in the same directory, flushes it and
// renames it over `name` (an existing file found ignoring case is replaced under
// its own spelling); on failure the old file stays as it was.
Expected<void, FileError> WriteAtomically(std::string_view name, const void* data, std::size_t size);
inline Expected<void, FileError> WriteAtomically(std::string_view name, std::string_view text) {
  return WriteAtomically(name, text.data(), text.size());
}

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

// Deletes the file found ignoring case; false when there was none.
bool Remove(std::string_view name);

// Creates the directory (parents are not created); success when it exists.
Expected<void, FileError> MakeDirectory(std::string_view name);

// A new directory of a unique name `prefix` + six characters (mkdtemp),
// private to its owner; its name (with the prefix's directory part).
Expected<std::string, FileError> MakeScratchDirectory(std::string_view prefix);

// Deletes the directory and everything in it; nothing when it is not there.
void RemoveTree(std::string_view name);

// Free bytes of the file system holding the working directory; -1 when unknown.
std::int64_t FreeDiskBytes();

// The system's available memory in bytes; -1 when unknown.
std::int64_t FreeMemoryBytes();

}  // namespace kaze::files
