#pragma once
// Writing a file whole or saying why it could not be: the step every screen
// that writes a file of its own shares.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/FileFingerprint.h"
#include "shell/Workstation.h"

namespace kaze {

// Shows why a file could not be read or written in window `m` and waits for a key.
void ShowFailure(Workstation& ws, const Error& error);

// Replaces the file with `text` (a failed write leaves the old file as it
// was); on failure shows the reason in window `m` and waits for a key.
// True when the file was written.
bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text);

// A base name typed for a save that no load could find again (one beginning
// with "." is a hidden file; a load takes at most 5 characters): says why in
// window `m` and gives true.
bool RefusedAsUnloadable(Workstation& ws, std::string_view typed);

// Whether a base may be written to `file_name` (typed name + extension):
// - a file that is not there yet: yes;
// - the base's own file (`own`: the file it was loaded from or last saved
//   to): only when it is still as the base left it; when another program
//   has changed it since, window `m` says so and the answer is no;
// - any other existing file: only when the user answers "y" to
//   "<file_name> exists. Replace it? (y/n) ".
bool MaySaveOver(Workstation& ws, std::string_view file_name, const std::optional<files::FileFingerprint>& own);

}  // namespace kaze
