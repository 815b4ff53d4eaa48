#pragma once
// The one display object: the fixed windows of the layout, the title line,
// prompts with word wrapping and F1 help, timed key input and line input.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/BoundedString.h"
#include "platform/Canvas.h"
#include "platform/Console.h"
#include "platform/PictureBlock.h"

namespace kaze {

// A window's frame in screen coordinates, corners included.
struct WindowFrame {
  int x1, y1, x2, y2;
};

class Screen {
 public:
  // Fixes styles and colours, measures the text cell and draws the first
  // layout; window `2` is current and shows "Retrieving default file...".
  Screen(Canvas& canvas, Console& console);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The frame of window `t`, `M`, `m`, `l`, `1` or `2` (computed from MaxX, MaxY, CellHeight).
  WindowFrame FrameOf(char id) const;

  void SelectWindow(char id, bool clip = false);
  void ShowTitle();
  void ClearWindow();
  void ShowLogo();
  PictureBlock CaptureImage(char id);
  void ShowImage(char id, const PictureBlock& block);
  // The farewell screen; waits for one key, then writes each line of the
  // message (CR separates lines) on the text screen (stdout).
  void Goodbye(std::string_view message);

  // Prompts and input. Ask gives the timing of the key that answered it: when
  // the prompt was first shown and when that key's event happened, on the
  // console's monotonic clock. After an F1 help it is the key that follows
  // the help, still measured from the prompt, and help_shown is set.
  KeyTiming Ask(std::string_view text);
  // Ask, with the word after the text's last blank drawn too: for texts that
  // do not end in a blank (a slide's text, a message from a file). The whole
  // text is drawn, however long; PromptText keeps its first 255 characters.
  KeyTiming AskWhole(std::string_view text);
  void InputLine(std::string& result, std::string_view prompt, std::size_t max_length);
  // The text wrapped in the current window, as a prompt is, without waiting for a key.
  void Write(std::string_view text);
  // Like InputLine, but every typed character is shown as an asterisk.
  void InputSecret(std::string& result, std::string_view prompt, std::size_t max_length);

  Canvas& Graphics() { return canvas_; }
  Console& Keyboard() { return console_; }

  std::int16_t MaxX = 0;
  std::int16_t MaxY = 0;
  std::int16_t WindowWidth = 0;
  std::int16_t WindowHeight = 0;
  std::int16_t BackColor = 0;
  std::int16_t ForeColor = 15;
  std::int16_t CellHeight = 0;
  std::int16_t CellWidth = 0;
  LongText Title;
  LongText PromptText;
  LongText HelpText;
  char LastKey = 0;

 private:
  // The writing state of one Ask, shared by the prompt and its F1 help.
  struct WritingState {
    std::string word;
    int x = 1;
    int y = 1;
    bool first_break_pending = true;
  };
  enum class Echo { kTyped, kAsterisk };
  enum class Drawn { kToLastBlank, kWhole };
  KeyTiming ShowPrompt(std::string_view text, Drawn drawn);
  void ReadLine(std::string& result, std::string_view prompt, std::size_t max_length, Echo echo);
  void WriteWrapped(std::string_view text, WritingState& state);
  KeyTiming WaitKey(WritingState& state);

  Canvas& canvas_;
  Console& console_;
};

// Upper-cases text in place and gives its first 5 characters.
void NormaliseName(ShortName& result, std::string& text);

}  // namespace kaze
