#pragma once
// Chooses and opens the console the settings ask for.
#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/Expected.h"
#include "platform/Framebuffer.h"
#include "platform/Settings.h"

namespace kaze {

Expected<std::unique_ptr<Console>, ConsoleUnavailable> OpenConsole(const Settings& settings, Framebuffer& frame);

}  // namespace kaze
