#pragma once
// Key scripts drive the headless console. Characters stand for themselves, line
// breaks (CR, LF) are ignored, and "<" starts a token:
//   <Enter> <Esc> <Backspace> <Tab> <Space> <F1> <Up> <Down> <Left> <Right>
//   <lt>            a literal "<"
//   <wait S>        the virtual clock advances S seconds (decimal, e.g. 1.52)
//                   before the next key arrives
//   <frames N>      the next key is withheld from the next N KeyPressed polls
//   <snap FILE>     the framebuffer is written as a PNG when the program next
//                   polls or waits for a key
// Token names are case-sensitive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// One key as the program reads it: one byte for an ordinary key, 0 and the
// scan code for an extended key.
struct ScriptKey {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

struct ScriptWait {
  MonoTime duration{};
  friend bool operator==(const ScriptWait&, const ScriptWait&) = default;
};

struct ScriptFrames {
  std::int64_t count = 0;
  friend bool operator==(const ScriptFrames&, const ScriptFrames&) = default;
};

struct ScriptSnap {
  std::string file;
  friend bool operator==(const ScriptSnap&, const ScriptSnap&) = default;
};

using KeyScriptItem = std::variant<ScriptKey, ScriptWait, ScriptFrames, ScriptSnap>;

// The items in script order.
using KeyScript = std::vector<KeyScriptItem>;

// What is wrong and where: the line and column (from 1) of the offending "<"
// (or character), and its offset in the text (from 0).
struct KeyScriptError : Error {
  std::size_t offset = 0;
};

Expected<KeyScript, KeyScriptError> ParseKeyScript(std::string_view text);

}  // namespace kaze
