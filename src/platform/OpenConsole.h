#pragma once
// Chooses and opens the console the settings ask for.
#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/Expected.h"
#include "platform/Framebuffer.h"
#include "platform/Settings.h"

namespace kaze {

// The reason why it could not be had, for stderr.
struct ConsoleUnavailable {
  std::string reason;
  bool no_display = false;  // true: no 640x480 display (the refusal); false: bad key script
};

Expected<std::unique_ptr<Console>, ConsoleUnavailable> OpenConsole(const Settings& settings,
                                                                     Framebuffer& frame);

}  // namespace kaze
