#pragma once
// The upper-right panel (window `l`): the counts of the program's data and the
// free resources, or the files matching a mask.
#include <string_view>

#include "shell/Workstation.h"

namespace kaze {

void ShowStatus(Workstation& ws);
void ShowFileList(Workstation& ws, std::string_view mask);
// The status lines, then "Current:" and the position and name of the definition `name`.
void ShowCurrent(Workstation& ws, std::string_view name);

}  // namespace kaze
