#pragma once
// The steps every report and the random generator share: asking for a file
// name under the list of existing ones, and writing the file whole.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "shell/Workstation.h"

namespace kaze {

// Shows the files matching `mask` in window `l` and reads a name of at most
// `max_length` characters; empty when nothing was typed or Esc was pressed.
std::string AskFileName(Workstation& ws, std::string_view mask, std::string_view prompt, std::size_t max_length);

// Shows why a file could not be read or written in window `m` and waits for a key.
void ShowFailure(Workstation& ws, const files::FileError& error);

// Replaces the file with `text` (a failed write leaves the old file as it
// was); on failure shows the reason in window `m` and waits for a key.
// True when the file was written.
bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text);

}  // namespace kaze
