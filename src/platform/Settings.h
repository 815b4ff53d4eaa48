#pragma once
// Program settings, read from the environment at start-up:
//   KAZE_EXAMINER_PASSWORD  at most 4 characters, default KELP
//   KAZE_EXAMINER_KEY       one upper-case letter, default X
//   KAZE_SUPPORT_CONTACT    an e-mail-style address; no default (no address shown)
//   KAZE_FULLSCREEN         0 or 1, default 0
//   KAZE_SCALE              window scale factor 1-8; default: the largest that fits
//   KAZE_VIDEO              "headless" for no window; otherwise SDL
//   KAZE_KEYS               key script file of the headless console
#include <functional>
#include <string>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

struct Settings {
  std::string examiner_password = "KELP";
  char examiner_key = 'X';
  std::string support_contact;  // empty: none configured
  bool fullscreen = false;
  int scale = 0;  // 0: automatic
  bool headless = false;
  std::string key_script_path;  // empty: an empty script
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The settings, or a message naming the variable with an invalid value.
Expected<Settings, Error> ReadSettings(const EnvironmentLookup& lookup);

}  // namespace kaze
