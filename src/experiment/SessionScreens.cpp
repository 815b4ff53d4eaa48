/*
 * Draws the pages that come between slides and holds them until SPACE or until a time is up.
 * Instructions are cut to fit the area of both panes and drawn one page at a time, each held by
 * WaitForSpace; the break repeats its question instead. The interval takes no key: it works out
 * what is left of its duration on the console's clock and pauses for that. The functions keep no
 * state of their own, but they change the selected window, the viewport and the help text of the
 * shared Screen.
 */
#include "experiment/SessionScreens.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "protocol/InstructionPages.h"

namespace kaze {

namespace {

constexpr std::string_view kInstructionsTitle = "Instructions";
constexpr std::string_view kNextPage = "SPACE: next page";
constexpr std::string_view kStart = "SPACE: start";
constexpr std::string_view kBreak = "Take a short break. Press SPACE to go on. ";
constexpr std::string_view kBreakHelp = "A break: the test goes on when you press SPACE.   ";
constexpr std::string_view kInstructionsHelp = "Read the instructions. SPACE turns the page; on the last page it starts the test.   ";

// The picture area: both panes and the gap between them, as one framed window.
void SelectPictureArea(Screen& screen) {
  const WindowFrame left = screen.FrameOf('1');
  const WindowFrame right = screen.FrameOf('2');
  Canvas& canvas = screen.Graphics();
  canvas.SetViewPort(0, 0, screen.MaxX, screen.MaxY, true);
  canvas.SetViewPort(left.x1, left.y1, right.x2, right.y2, true);
  canvas.ClearViewPort();
  canvas.SetColor(screen.ForeColor);
  // Drawing is relative to the viewport just set, so the far corner is a difference: edges at 10
  // and 300 put the right side at 290.
  canvas.Rectangle(0, 0, right.x2 - left.x1, right.y2 - left.y1);
}

void WaitForSpace(Screen& screen) {
  Console& console = screen.Keyboard();
  while (true) {
    console.WaitForKey();  // presents the page first
    const std::uint8_t key = console.ReadKey();
    if (key == keys::kSpace) return;
    // Left unread, the scan code would come back as the next key and could pass for SPACE.
    if (key == keys::kExtended) console.ReadKey();  // its scan code is no key of its own
  }
}

void ClearPane(Screen& screen, char id, bool fixation) {
  screen.SelectWindow(id);
  screen.ClearWindow();
  if (!fixation) return;
  Canvas& canvas = screen.Graphics();
  constexpr std::string_view kCross = "+";
  // Centred by halving what the text leaves free: a window 100 wide and a cross 8 wide give x =
  // 46.
  canvas.OutTextXY((screen.WindowWidth - canvas.TextWidth(kCross)) / 2,
                   (screen.WindowHeight - canvas.TextHeight(kCross)) / 2, kCross);
}

}  // namespace

void ShowInstructions(Screen& screen, std::string_view text) {
  const WindowFrame left = screen.FrameOf('1');
  const WindowFrame right = screen.FrameOf('2');
  const int margin = screen.CellWidth;
  // One cell is kept free at either side: 600 pixels with 8-pixel cells give (600 - 16) / 8 = 73
  // columns.
  const auto columns = static_cast<std::size_t>((right.x2 - left.x1 - 2 * margin) / screen.CellWidth);
  // One line left free above the footer line.
  const int lines = (right.y2 - left.y1 - 2 * margin) / screen.CellHeight;
  const auto rows = static_cast<std::size_t>(std::max(1, lines - 2));
  const auto pages = InstructionPages(text, columns, rows);
  screen.Title = kInstructionsTitle;
  screen.ShowTitle();
  screen.SelectWindow('m');
  screen.ClearWindow();
  screen.HelpText = kInstructionsHelp;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    SelectPictureArea(screen);
    Canvas& canvas = screen.Graphics();
    int y = margin;
    for (const std::string& line : pages[page]) {
      canvas.OutTextXY(margin, y, line);
      y += screen.CellHeight;
    }
    canvas.OutTextXY(margin, margin + (lines - 1) * screen.CellHeight,
                     page + 1 < pages.size() ? kNextPage : kStart);
    WaitForSpace(screen);
  }
  // The slides draw their own panes; the frame of the whole area goes.
  SelectPictureArea(screen);
  screen.Graphics().ClearViewPort();
}

void ShowInterval(Screen& screen, bool fixation, MonoTime since, MonoTime duration) {
  screen.SelectWindow('m');
  screen.ClearWindow();
  ClearPane(screen, '1', fixation);
  ClearPane(screen, '2', fixation);
  Console& console = screen.Keyboard();
  // Time already spent counts: 300 ms into an interval of 1000 ms leaves 700. When the interval
  // has already run out, the negative rest becomes a pause of zero.
  const MonoTime left = since + duration - console.Now();
  console.Pause(left > MonoTime{} ? left : MonoTime{});
}

void ShowBreak(Screen& screen) {
  ClearPane(screen, '1', false);
  ClearPane(screen, '2', false);
  screen.SelectWindow('m');
  screen.ClearWindow();
  screen.HelpText = kBreakHelp;
  do {
    screen.Ask(kBreak);
  } while (screen.LastKey != static_cast<char>(keys::kSpace));
}

}  // namespace kaze
