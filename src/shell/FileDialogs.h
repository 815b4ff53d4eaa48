#pragma once
// Writing a file whole or saying why it could not be: the step every screen
// that writes a file of its own shares.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AtomicWrite.h"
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

// Whether a base may be written to `file_name` (typed name + extension), and
// what the file must still be when it is (files::SaveIfUnchanged):
// - a file that is not there yet: yes, as long as it is still not there;
// - the base's own file (`own`: the file it was loaded from or last saved
//   to): only when it is still as the base left it; when another program
//   has changed it since, window `m` says so and the answer is none;
// - any other existing file: only when the user answers "y" to
//   "<file_name> exists. Replace it? (y/n) ", as long as it is still as it
//   was when asked.
std::optional<files::FileState> SaveTarget(Workstation& ws, std::string_view file_name,
                                           const std::optional<files::FileFingerprint>& own);

// Whether a save failed because another program wrote the file first (the
// ESTALE of files::SaveIfUnchanged).
bool IsOvertaken(const Error& error);

// Shows why a save that SaveTarget allowed (expecting `expected`) failed, in
// window `m`: for one overtaken by another program's, that the file was
// changed and the base must be saved under another name.
void ShowSaveFailure(Workstation& ws, const Error& error, const files::FileState& expected,
                     const std::optional<files::FileFingerprint>& own);

}  // namespace kaze
