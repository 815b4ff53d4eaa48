#pragma once
// The main menu loop, its entries and the info screen.
#include "shell/Workstation.h"

namespace kaze {

// The perspective of every picture of the title object in the main program.
constexpr double kTitlePerspective = 10.0;

// Runs the main menu until "0" or Esc is the last key after an entry.
void MainMenu(Workstation& ws);

}  // namespace kaze
