/*
 * Lays out the fixed windows and draws into them through one shared canvas viewport. SelectWindow
 * takes a frame from FrameOf, makes its inside the viewport and updates WindowWidth and
 * WindowHeight; later drawing is relative to that window until another is selected. Text style and
 * justification are shared too, so methods that change them put the defaults back before
 * returning.
 */
#include "shell/Screen.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/Version.h"

namespace kaze {

namespace {
std::string ProgramName() { return "LumiveraKAZE " + std::string(ProgramVersion()); }
}  // namespace

Screen::Screen(Canvas& canvas, Console& console) : canvas_(canvas), console_(console) {
  ForeColor = 15;
  BackColor = 0;
  canvas_.SetTextStyle(Font::Default, 1);
  canvas_.SetLineStyle(LineStyle::Solid);
  canvas_.SetFillStyle(FillStyle::Solid, BackColor);
  canvas_.SetColor(ForeColor);
  canvas_.SetBkColor(BackColor);
  MaxX = static_cast<std::int16_t>(canvas_.GetMaxX());
  MaxY = static_cast<std::int16_t>(canvas_.GetMaxY());
  // Measured after the default font is set and before any window is selected, because FrameOf
  // builds on CellHeight.
  CellHeight = static_cast<std::int16_t>(canvas_.TextHeight("Y") + 2);
  CellWidth = static_cast<std::int16_t>(canvas_.TextWidth("Y"));
  Title = "Hello ! Welcome to :LumiveraKAZE v" + std::string(ProgramVersion());
  PromptText = "";
  HelpText =
      "Hello ! This is just a reminder of the commands, so that you don`t have to go and see "
      "the Help. At any time in the program you can press F1 to get help. Work safely!   ";
  ShowTitle();
  SelectWindow('M');
  SelectWindow('1');
  SelectWindow('2');
  canvas_.OutTextXY(1, 1, "Retrieving default file...");
}

// With MaxX 639, MaxY 479 and CellHeight 10, the panel is 110 wide: `m` spans x 3 to 524 and `l`
// 526 to 636, both y 17 to 158; below them `1` spans x 3 to 318 and `2` 320 to 636, from y 160 to
// 476.
WindowFrame Screen::FrameOf(char id) const {
  const int panel = 11 * CellHeight;
  switch (id) {
    case 't': return {0, 0, MaxX, CellHeight + 2};
    case 'M': return {1, CellHeight + 5, MaxX - 1, MaxY - 1};
    case 'm': return {3, CellHeight + 7, MaxX - panel - 5, MaxY / 3 - 1};
    case 'l': return {MaxX - panel - 3, CellHeight + 7, MaxX - 3, MaxY / 3 - 1};
    case '1': return {3, MaxY / 3 + 1, MaxX / 2 - 1, MaxY - 3};
    case '2': return {MaxX / 2 + 1, MaxY / 3 + 1, MaxX - 3, MaxY - 3};
    default: throw std::logic_error(std::string("unknown window id ") + id);
  }
}

void Screen::SelectWindow(char id, bool clip) {
  // Frames are in screen coordinates, so the viewport of the window selected before must be undone
  // or the rectangle would be drawn shifted.
  const WindowFrame f = FrameOf(id);
  // The frame is drawn in whatever colour is current at the call.
  canvas_.SetViewPort(0, 0, MaxX, MaxY, true);
  canvas_.Rectangle(f.x1, f.y1, f.x2, f.y2);
  canvas_.SetViewPort(f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1, clip);
  // This is the largest x inside the window, counted from 0: a frame from 3 to 318 has its inside
  // from 4 to 317, which gives 313.
  WindowWidth = static_cast<std::int16_t>(std::abs(f.x2 - f.x1) - 2);
  WindowHeight = static_cast<std::int16_t>(std::abs(f.y2 - f.y1) - 2);
  canvas_.SetColor(ForeColor);
  canvas_.SetBkColor(BackColor);
}

void Screen::ShowTitle() {
  // Saved because the title can be redrawn while another window is in use; drawing then goes on in
  // that window.
  const ViewPort saved = canvas_.GetViewSettings();
  SelectWindow('t');
  ClearWindow();
  canvas_.OutTextXY(1, 1, ProgramName() + ": " + Title.str());
  // Restored with clipping on whatever it was; WindowWidth/Height keep the title's values.
  canvas_.SetViewPort(saved.x1, saved.y1, saved.x2, saved.y2, true);
}

void Screen::ClearWindow() { canvas_.ClearViewPort(); }

void Screen::ShowLogo() {
  SelectWindow('1');
  ClearWindow();
  canvas_.SetTextStyle(Font::Gothic, 9);
  canvas_.SetTextJustify(HorizontalJustify::Center, VerticalJustify::Center);
  canvas_.OutTextXY(WindowWidth / 2, WindowHeight / 2 - 20, "Lumivera");
  // Wrapped text relies on left-top justification and on the CellWidth measured in the default
  // font, so both settings are restored.
  canvas_.SetTextStyle(Font::Default, 1);
  canvas_.SetTextJustify(HorizontalJustify::Left, VerticalJustify::Top);
}

PictureBlock Screen::CaptureImage(char id) {
  SelectWindow(id);
  // Corners are included, hence the -1. ShowImage puts a block at the same offset of 10, so a
  // captured picture returns to its place.
  return canvas_.GetImage(10, 10, 10 + kPictureSide - 1, 10 + kPictureSide - 1);
}

void Screen::ShowImage(char id, const PictureBlock& block) {
  SelectWindow(id);
  ClearWindow();
  canvas_.PutImage(10, 10, block);
}

void Screen::Goodbye(std::string_view message) {
  Title = "Good bye !";
  ShowTitle();
  SelectWindow('M');
  ClearWindow();
  canvas_.SetTextStyle(Font::Gothic, 7);
  canvas_.SetTextJustify(HorizontalJustify::Center, VerticalJustify::Center);
  canvas_.OutTextXY(MaxX / 2, MaxY / 2, "So long, buddy !");
  console_.WaitForKey();
  LastKey = static_cast<char>(console_.ReadKey());
  canvas_.SetTextStyle(Font::Default, 1);
  canvas_.SetTextJustify(HorizontalJustify::Left, VerticalJustify::Top);
  std::string text(message);
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  std::cout << text << '\n' << std::flush;
}

}  // namespace kaze
