#pragma once
// The random generator's screen (protocol/RandomSlideBaseText.h draws the file).
#include "shell/Workstation.h"

namespace kaze {

// The main-menu screen: re-seeds the Workstation's random source from the
// console's clock, shows the "*.SLD" list, asks for the name (at most 8
// characters) and the starting number, and writes name + ".SLD". An existing
// file of that name (it may hold a whole experiment's answers) is replaced only
// when the user answers "y" to "<NAME>.SLD exists. Replace it? (y/n) ". An
// empty name or Esc writes nothing.
void RandomSlideBase(Workstation& ws);

}  // namespace kaze
