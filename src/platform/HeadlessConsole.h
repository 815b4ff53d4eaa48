#pragma once
// A console without a window: keys come from a key script and time from a
// virtual clock that starts at 0 and moves only by the script's waits, so a
// scripted run is exactly repeatable. Script items act in script order, each
// time the program polls, waits for or reads a key and none is waiting:
//   <frames N>  the next N KeyPressed polls find no key (a blocking wait or
//               read drops what is left of the count: it cannot be starved);
//   <snap F>    the framebuffer is written as a PNG to F, then the script goes on;
//   <wait S>    the virtual clock advances by S;
//   a key       becomes available, stamped with the virtual time.
// When the program wants a key and the script is used up, KeyScriptExhausted
// is thrown, so a scripted run never hangs.
#include <cstdint>
#include <deque>

#include "platform/Console.h"
#include "platform/Framebuffer.h"
#include "platform/KeyScript.h"

namespace kaze {

class HeadlessConsole final : public Console {
 public:
  HeadlessConsole(Framebuffer& frame, KeyScript script);
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  bool KeyPressed() override;
  // shown_at is the virtual time of the call; key_at the time the key became
  // available (after the waits before it).
  KeyTiming WaitForKey() override;
  std::uint8_t ReadKey() override;
  MonoTime Now() override { return now_; }
  // Advances the virtual clock by `duration`; runs no script item.
  void Pause(MonoTime duration) override;

  // How many times the program has polled with KeyPressed.
  std::int64_t PollCount() const { return poll_count_; }

 private:
  // Runs script items until a key is available or a <frames> count withholds
  // it from this poll (`polling`); true when a key is available.
  bool Advance(bool polling);
  void Snap(const ScriptSnap& snap) const;

  Framebuffer& frame_;
  KeyScript script_;
  std::size_t next_item_ = 0;
  std::deque<std::uint8_t> available_;  // bytes of the key that arrived, not yet read
  MonoTime key_at_{};                   // when that key arrived
  std::int64_t polls_withheld_ = 0;     // left of the current <frames> count
  MonoTime now_{};
  std::int64_t poll_count_ = 0;
};

}  // namespace kaze
