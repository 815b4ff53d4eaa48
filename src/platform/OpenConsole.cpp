/*
 * Picks between a console fed by a key script and an SDL one according to the headless setting,
 * and returns either as an owning pointer to the shared Console interface. The caller's frame is
 * passed on to whichever is built. A failure on either path comes back as a ConsoleUnavailable, so
 * the caller has one kind of error to handle.
 */
#include "platform/OpenConsole.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/HeadlessConsole.h"
#include "platform/KeyScript.h"
#include "platform/ReadFile.h"
#include "platform/SdlConsole.h"

namespace kaze {

namespace {

ConsoleUnavailable BadKeyScript(std::string reason) { return ConsoleUnavailable{std::move(reason), false}; }

Expected<std::unique_ptr<Console>, ConsoleUnavailable> OpenHeadless(const std::string& script_path,
                                                                    Framebuffer& frame) {
  std::string text;
  // Without a path the text stays empty and still goes through ParseKeyScript, so a headless run
  // takes one route whether or not a script was named.
  if (!script_path.empty()) {
    auto bytes = files::ReadWhole(script_path);
    if (!bytes) {
      return Unexpected{BadKeyScript("key script: " + bytes.error().Message())};
    }
    text.assign(bytes->begin(), bytes->end());
  }
  auto script = ParseKeyScript(text);
  if (!script) {
    return Unexpected{BadKeyScript("key script " + script_path + ": " + script.error().Message())};
  }
  return std::unique_ptr<Console>(std::make_unique<HeadlessConsole>(frame, std::move(*script)));
}

Expected<std::unique_ptr<Console>, ConsoleUnavailable> OpenSdl(const Settings& settings, Framebuffer& frame) {
  auto console = SdlConsole::Open(settings, frame);
  if (!console) return Unexpected{console.error()};
  return std::unique_ptr<Console>(std::move(*console));
}

}  // namespace

Expected<std::unique_ptr<Console>, ConsoleUnavailable> OpenConsole(const Settings& settings, Framebuffer& frame) {
  if (settings.headless) return OpenHeadless(settings.key_script_path, frame);
  return OpenSdl(settings, frame);
}

}  // namespace kaze
