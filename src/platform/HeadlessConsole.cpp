#include "platform/HeadlessConsole.h"

#include <cerrno>
#include <filesystem>
#include <utility>
#include <variant>

#include "platform/Png.h"
#include "platform/RuntimeError.h"

namespace kaze {

HeadlessConsole::HeadlessConsole(Framebuffer& frame, KeyScript script) : frame_(frame), script_(std::move(script)) {}

bool HeadlessConsole::KeyPressed() {
  ++poll_count_;
  return Advance(/*polling=*/true);
}

KeyTiming HeadlessConsole::WaitForKey() {
  const MonoTime shown_at = now_;
  polls_withheld_ = 0;
  Advance(/*polling=*/false);
  return KeyTiming{shown_at, key_at_};
}

std::uint8_t HeadlessConsole::ReadKey() {
  if (available_.empty()) {
    polls_withheld_ = 0;
    Advance(/*polling=*/false);
  }
  const std::uint8_t byte = available_.front();
  available_.pop_front();
  return byte;
}

void HeadlessConsole::Pause(MonoTime duration) {
  if (duration > MonoTime::zero()) now_ += duration;
}

bool HeadlessConsole::Advance(bool polling) {
  if (!available_.empty()) return true;
  while (true) {
    if (polling && polls_withheld_ > 0) {
      --polls_withheld_;
      return false;
    }
    if (next_item_ == script_.size()) throw KeyScriptExhausted();
    const KeyScriptItem& item = script_[next_item_++];
    if (const auto* key = std::get_if<ScriptKey>(&item)) {
      if (key->bytes.empty()) continue;
      available_.assign(key->bytes.begin(), key->bytes.end());
      key_at_ = now_;
      return true;
    }
    if (const auto* wait = std::get_if<ScriptWait>(&item)) {
      now_ += wait->duration;
    } else if (const auto* frames = std::get_if<ScriptFrames>(&item)) {
      // A blocking wait cannot be starved, so there the count is dropped.
      polls_withheld_ = polling ? frames->count : 0;
    } else if (const auto* snap = std::get_if<ScriptSnap>(&item)) {
      Snap(*snap);
    }
  }
}

// A snapshot the script asked for and could not get is fatal: the run would
// otherwise go on and be judged on a picture that does not exist.
void HeadlessConsole::Snap(const ScriptSnap& snap) const {
  if (auto written = WritePng(frame_, std::filesystem::path(snap.file)); !written) {
    throw RuntimeError(EIO, "key script <snap " + snap.file + ">: " + written.error().Message());
  }
}

}  // namespace kaze
