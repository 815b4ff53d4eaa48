// Ask, WriteWrapped, WaitKey, InputLine and NormaliseName: all keyboard
// interaction goes through these.
#include <cctype>
#include <utility>

#include "platform/BaseFileName.h"
#include "platform/Clock.h"
#include "shell/Screen.h"

namespace kaze {

namespace {

constexpr char kLineBreak = '\r';

bool IsAccepted(char c) {
  // "A" to "z" in code order also takes [ \ ] ^ _ and the grave accent.
  return (c >= 'A' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' ||
         c == ':' || c == '?';
}

bool IsHandled(char c) {
  return c == keys::kBackspace || c == keys::kEnter || c == keys::kEsc || c == ',' || IsAccepted(c);
}

bool EndsInput(char c) { return c == keys::kEnter || c == ',' || c == keys::kEsc; }

}  // namespace

KeyTiming Screen::Ask(std::string_view text) { return ShowPrompt(text, Drawn::kToLastBlank); }

KeyTiming Screen::AskWhole(std::string_view text) { return ShowPrompt(text, Drawn::kWhole); }

KeyTiming Screen::ShowPrompt(std::string_view text, Drawn drawn) {
  SelectWindow('m');
  ClearWindow();
  WritingState state;
  std::string shown(text);  // a copy: callers pass pieces of PromptText itself
  PromptText = shown;
  // A closing blank makes the writer draw the last word; it is drawn, not kept.
  WriteWrapped(drawn == Drawn::kWhole ? shown + " " : PromptText.str(), state);
  return WaitKey(state);
}

void Screen::Write(std::string_view text) {
  WritingState state;
  WriteWrapped(std::string(text) + " ", state);
}

// Draws word by word; the characters after the last space or line break are
// not drawn, which is why every prompt ends in a space.
void Screen::WriteWrapped(std::string_view text, WritingState& state) {
  state.word.clear();
  for (char c : text) {
    if (c == kLineBreak) {
      canvas_.OutTextXY(state.x, state.y, state.word);
      state.word.clear();
      state.x = 1;
      state.y += CellHeight;
      if (state.first_break_pending) {
        state.y += CellHeight;
        state.first_break_pending = false;
      }
    } else if (c == ' ') {
      const int length = static_cast<int>(state.word.size());
      if (length * CellWidth + state.x > WindowWidth) {
        state.y += CellHeight;
        state.x = 1;
        canvas_.OutTextXY(1, state.y, state.word);
        state.x = (length + 1) * CellWidth;
      } else {
        canvas_.OutTextXY(state.x, state.y, state.word);
        state.x += (length + 1) * CellWidth;
      }
      state.word.clear();
    } else {
      state.word += c;
    }
  }
}

KeyTiming Screen::WaitKey(WritingState& state) {
  // The time runs from the moment the prompt is shown to the key event's own
  // time stamp, on the monotonic clock.
  KeyTiming timing = console_.WaitForKey();
  LastKey = static_cast<char>(console_.ReadKey());
  if (LastKey != keys::kExtended) return timing;
  switch (console_.ReadKey()) {
    case keys::kF1:
      SelectWindow('1');
      state.x = 0;
      state.y = 0;
      ClearWindow();
      WriteWrapped(HelpText.str(), state);
      // The key after the help answers the prompt: its own time stamp, not F1's.
      timing.key_at = console_.WaitForKey().key_at;
      timing.help_shown = true;
      LastKey = static_cast<char>(console_.ReadKey());
      break;
    case keys::kUp: LastKey = 'u'; break;
    case keys::kDown: LastKey = 'd'; break;
    default: LastKey = keys::kExtended; break;
  }
  return timing;
}

void Screen::InputLine(std::string& result, std::string_view prompt, std::size_t max_length) {
  ReadLine(result, prompt, max_length, Echo::kTyped);
}

void Screen::InputSecret(std::string& result, std::string_view prompt, std::size_t max_length) {
  ReadLine(result, prompt, max_length, Echo::kAsterisk);
}

void Screen::ReadLine(std::string& result, std::string_view prompt, std::size_t max_length, Echo echo) {
  std::string typed;
  Ask(prompt);
  while (!EndsInput(LastKey) && (typed.size() < max_length || LastKey == keys::kBackspace)) {
    const std::string& shown = PromptText.str();
    if (LastKey == keys::kBackspace) {
      if (!typed.empty()) {
        typed.pop_back();
        Ask(shown.substr(0, shown.size() >= 2 ? shown.size() - 2 : 0) + " ");
      } else {
        Ask(shown);
      }
    } else if (IsAccepted(LastKey)) {
      typed += LastKey;
      const char shown_key = echo == Echo::kAsterisk ? '*' : LastKey;
      Ask(shown.substr(0, shown.empty() ? 0 : shown.size() - 1) + shown_key + " ");
    }
    if (!IsHandled(LastKey)) Ask(PromptText.str());
  }
  if (LastKey != keys::kEsc) result = typed;
}

void NormaliseName(ShortName& result, std::string& text) {
  text = BaseNameAsWritten(std::move(text));
  result = text;
}

}  // namespace kaze
