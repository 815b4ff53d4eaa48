#pragma once
// Names of files in the workspace, the current directory. Names may hold a
// directory part ("images/IMA.1"); finding a file by a name ignores case in
// every part (DEFLT.STR is found as "deflt.STR"); files and directories the
// program creates get the name exactly as the program spells it. Every piece
// of the file-access layer (ReadFile, AtomicWrite, Append, FileLock,
// DirectoryListing) finds names by this rule.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// The path of the existing ordinary file that `name` names ignoring case, if any.
std::optional<std::filesystem::path> FindIgnoringCase(std::string_view name);

// Whether two names (each found ignoring case) are one file on disk, whatever
// their spellings and the links between them; false when either is missing.
bool SameFile(std::string_view a, std::string_view b);

// Deletes the file found ignoring case; false when there was none.
bool Remove(std::string_view name);

// Creates the directory (parents are not created); success when it exists in
// any spelling.
Expected<void, Error> MakeDirectory(std::string_view name);

}  // namespace kaze::files
