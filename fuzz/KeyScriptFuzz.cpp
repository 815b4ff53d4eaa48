// Key scripts (KAZE_KEYS): any bytes either read as a list of items or fail
// with a value that points at the "<" at fault, never crash or hang. What
// reads is written back as a script of its own items and reads to the same
// items; the text before a fault reads without one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Console.h"
#include "platform/KeyScript.h"

namespace {

std::string KeyText(const kaze::ScriptKey& key) {
  if (key.bytes.size() == 2 && key.bytes[0] == kaze::keys::kExtended) {
    switch (key.bytes[1]) {
      case kaze::keys::kF1: return "<F1>";
      case kaze::keys::kUp: return "<Up>";
      case kaze::keys::kDown: return "<Down>";
      case kaze::keys::kLeft: return "<Left>";
      case kaze::keys::kRight: return "<Right>";
      default: std::abort();  // no other extended key can be written
    }
  }
  if (key.bytes.size() != 1) std::abort();
  switch (key.bytes[0]) {
    case '<': return "<lt>";
    case '\r': return "<Enter>";  // a line break in the text is no key
    case '\n': std::abort();
    default: return std::string(1, static_cast<char>(key.bytes[0]));
  }
}

std::string Seconds(kaze::MonoTime duration) {
  const long long ns = duration.count();
  if (ns < 0) std::abort();
  std::string fraction = std::to_string(ns % 1'000'000'000);
  fraction.insert(0, 9 - fraction.size(), '0');
  return std::to_string(ns / 1'000'000'000) + "." + fraction;
}

std::string ItemText(const kaze::KeyScriptItem& item) {
  if (const auto* key = std::get_if<kaze::ScriptKey>(&item)) return KeyText(*key);
  if (const auto* wait = std::get_if<kaze::ScriptWait>(&item)) return "<wait " + Seconds(wait->duration) + ">";
  if (const auto* frames = std::get_if<kaze::ScriptFrames>(&item)) {
    if (frames->count < 0) std::abort();
    return "<frames " + std::to_string(frames->count) + ">";
  }
  const auto& snap = std::get<kaze::ScriptSnap>(item);
  if (snap.file.empty()) std::abort();
  return "<snap " + snap.file + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = kaze::ParseKeyScript(text);
  if (!parsed) {
    const kaze::KeyScriptError& error = parsed.error();
    if (error.offset >= size || text[error.offset] != '<' || error.line < 1 || error.column < 1 ||
        error.reason.empty()) {
      std::abort();
    }
    if (!kaze::ParseKeyScript(text.substr(0, error.offset))) std::abort();
    return 0;
  }
  std::string written;
  for (const kaze::KeyScriptItem& item : *parsed) written += ItemText(item);
  const auto again = kaze::ParseKeyScript(written);
  if (!again || *again != *parsed) std::abort();
  return 0;
}
