#pragma once
// Writing a file whole or saying why it could not be: the step every screen
// that writes a file of its own shares.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "shell/Workstation.h"

namespace kaze {

// Shows why a file could not be read or written in window `m` and waits for a key.
void ShowFailure(Workstation& ws, const files::FileError& error);

// Replaces the file with `text` (a failed write leaves the old file as it
// was); on failure shows the reason in window `m` and waits for a key.
// True when the file was written.
bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text);

}  // namespace kaze
