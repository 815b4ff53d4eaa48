#pragma once
// The main program: start-up with the turning title object, the main menu that
// reaches every module, and the shutdown in its fixed order.
#include <cstdint>

#include "platform/ExitCodes.h"
#include "platform/Settings.h"
#include "shell/Workstation.h"

namespace kaze {

// The title object's X angle in the next frame: one degree less, -360 becoming 0.
std::int16_t NextTitleAngle(std::int16_t x);

// Runs the program on a workstation already built; returns the exit code.
// Fatal run-time errors and an exhausted key script propagate as exceptions.
int MainProgram(Workstation& ws);

// The whole program: settings, console, workstation, MainProgram, and the
// messages and exit codes of everything that can end it.
int RunProgram(const EnvironmentLookup& environment);

}  // namespace kaze
