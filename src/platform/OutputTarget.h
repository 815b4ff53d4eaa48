#pragma once
// The one rule for where an output may go, kept by every write of the file
// layer (a save, an export, a report, a snapshot) and by kaze-data before it
// computes an output it was told to write: a name that nothing has yet, in any
// spelling, or an ordinary file itself. Anything else at that name, in any
// spelling, is refused and nothing is written: a directory, a device, a pipe
// or a socket (the write's rename would replace it by a file or trip over it),
// and a symbolic link, to a file or anything else (the rename would cut it from
// what it names). Appends keep the same rule on the file they open (FileLock).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// The refusal of `name` for an output (found ignoring case), or nothing.
// A directory part that is not there refuses nothing: the write reports it.
Expected<void, Error> CheckOutputTarget(std::string_view name);

// The rule on the entries of a directory already found: the one spelled
// `file` and the others of its name ignoring case among `spellings`.
// Messages begin "<action> <shown>".
Expected<void, Error> CheckOutputEntries(const std::filesystem::path& directory, std::string_view file,
                                         const std::vector<std::string>& spellings, std::string_view shown,
                                         std::string_view action);

// Why an entry of this type takes no output ("it is a pipe, not a regular file").
std::string NotAnOutput(std::filesystem::file_type type);

}  // namespace kaze::files
