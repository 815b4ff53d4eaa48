#include "platform/Settings.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/NumberFormat.h"
#include "platform/PrintableText.h"

namespace kaze {

namespace {

constexpr std::size_t kMaxPasswordLength = 4;
constexpr std::size_t kMaxContactLength = 60;
constexpr int kMaxScale = 8;

using SettingError = std::optional<std::string>;

// The value for an error message, quoted.
std::string Shown(std::string_view value) { return "\"" + Printable(value) + "\""; }

std::string Invalid(std::string_view variable, std::string_view value, std::string_view allowed) {
  return std::string(variable) + "=" + Shown(value) + " is not valid: " + std::string(allowed);
}

// The characters the password entry accepts as typed (the others end the entry
// or are ignored), so that every accepted password can actually be entered.
bool TypableInPasswordEntry(char c) {
  return (c >= 'A' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(" ()-.:?").find(c) != std::string_view::npos;
}

SettingError ReadPassword(const char* value, Settings& settings) {
  const std::string_view text = value;
  const bool valid =
      !text.empty() && text.size() <= kMaxPasswordLength && std::ranges::all_of(text, TypableInPasswordEntry);
  // The password itself is never repeated in a message.
  if (!valid) {
    return "KAZE_EXAMINER_PASSWORD is not valid: 1 to 4 characters from letters, digits, "
           "space and ( ) - . : ? [ \\ ] ^ _ `";
  }
  settings.examiner_password = text;
  return std::nullopt;
}

SettingError ReadExaminerKey(const char* value, Settings& settings) {
  const std::string_view text = value;
  if (text.size() != 1 || text[0] < 'A' || text[0] > 'Z') {
    return Invalid("KAZE_EXAMINER_KEY", text, "exactly one upper-case letter A to Z");
  }
  settings.examiner_key = text[0];
  return std::nullopt;
}

bool IsContactCharacter(char c) { return c > 0x20 && c < 0x7F; }

SettingError ReadSupportContact(const char* value, Settings& settings) {
  const std::string_view text = value;
  const std::size_t at = text.find('@');
  const bool valid = text.size() <= kMaxContactLength && std::ranges::all_of(text, IsContactCharacter) &&
                     at != std::string_view::npos && at > 0 && at + 1 < text.size() &&
                     text.find('@', at + 1) == std::string_view::npos;
  if (!valid) {
    return Invalid("KAZE_SUPPORT_CONTACT", text,
                   "an e-mail-style address (name@host) of at most 60 printable characters, "
                   "one @, no spaces");
  }
  settings.support_contact = text;
  return std::nullopt;
}

// A setting of two spellings: `chosen` becomes true for the second.
SettingError ReadEitherOf(std::string_view variable, std::string_view text, std::string_view first,
                          std::string_view second, bool& chosen) {
  if (text != first && text != second) {
    return Invalid(variable, text, std::string(first) + " or " + std::string(second));
  }
  chosen = text == second;
  return std::nullopt;
}

SettingError ReadFullscreen(const char* value, Settings& settings) {
  return ReadEitherOf("KAZE_FULLSCREEN", value, "0", "1", settings.fullscreen);
}

SettingError ReadScale(const char* value, Settings& settings) {
  const std::string_view text = value;
  const std::string allowed = "a whole number from 1 to " + FormatInteger(kMaxScale);
  // At most two digits keeps the arithmetic trivially in range ("08" is 8).
  if (text.empty() || text.size() > 2 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return Invalid("KAZE_SCALE", text, allowed);
  }
  int scale = 0;
  for (const char c : text) scale = scale * 10 + (c - '0');
  if (scale < 1 || scale > kMaxScale) return Invalid("KAZE_SCALE", text, allowed);
  settings.scale = scale;
  return std::nullopt;
}

SettingError ReadVideo(const char* value, Settings& settings) {
  return ReadEitherOf("KAZE_VIDEO", value, "sdl", "headless", settings.headless);
}

SettingError ReadKeyScriptPath(const char* value, Settings& settings) {
  settings.key_script_path = value;
  return std::nullopt;
}

struct SettingReader {
  const char* variable;
  SettingError (*read)(const char* value, Settings& settings);
};

// Read in this order; the first invalid one is reported.
constexpr SettingReader kReaders[] = {
    {"KAZE_EXAMINER_PASSWORD", ReadPassword},
    {"KAZE_EXAMINER_KEY", ReadExaminerKey},
    {"KAZE_SUPPORT_CONTACT", ReadSupportContact},
    {"KAZE_FULLSCREEN", ReadFullscreen},
    {"KAZE_SCALE", ReadScale},
    {"KAZE_VIDEO", ReadVideo},
    {"KAZE_KEYS", ReadKeyScriptPath},
};

}  // namespace

// A variable that is not set keeps its default; one that is set, even to an
// empty text, must hold a valid value (an empty KAZE_KEYS is the empty script).
Expected<Settings, Error> ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  for (const SettingReader& reader : kReaders) {
    const char* value = lookup(reader.variable);
    if (value == nullptr) continue;
    if (SettingError error = reader.read(value, settings))
      return Unexpected{Error{{}, 0, std::move(*error)}};  // an environment variable: no file
  }
  return settings;
}

}  // namespace kaze
