/*
 * Pages through images or slides and returns the number on show when Enter or Esc is pressed. In
 * both browsers an inner loop asks until the key is a browser key, Step moves the position, and
 * the outer loop shows the result until a choosing key ends it. The key travels in screen.LastKey,
 * so it must survive from the prompt to both loop conditions.
 */
#include "workshop/Browsers.h"

#include <string>

#include "platform/NumberFormat.h"
#include "shell/ImagePanes.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"

namespace kaze {

namespace {

constexpr std::string_view kImageHelp =
    "Use up and down arrows or the keys <u> and <d> to find the image you want, then press "
    "ENTER to select it. Use ':' to specify a number.   ";
constexpr std::string_view kSlideHelp =
    "Use up and down arrows or the keys <u> and <d> to find the slide you want, then press "
    "ENTER to select it. Use ':' to give a certain slide number.   ";

void ShowCurrentLine(Workstation& ws, std::string_view label, std::int16_t n) {
  ShowStatus(ws);
  const int cell = ws.screen.CellHeight;
  ws.screen.Graphics().OutTextXY(1, 11 * cell + 1, "Current");
  ws.screen.Graphics().OutTextXY(1, 12 * cell + 1,
                                 std::string(label) + (n <= 0 ? std::string("none") : FormatInteger(n)));
}

// One browser step after an accepted key: u/d move within 1..count, ":" asks
// for a number (refusing one outside the range).
void Step(Screen& screen, std::int16_t& position, std::int16_t count, std::string_view number_prompt) {
  // Testing for equality is enough because position starts at 1 and both callers return early
  // without entries: with count 3, "d" goes 1, 2, 3 and then stays at 3.
  if (screen.LastKey == 'd' && position != count) ++position;
  if (screen.LastKey == 'u' && position != 1) --position;
  if (screen.LastKey == ':') {
    const std::int16_t k = InputInteger(screen, number_prompt);
    if (k < 1 || k > count) {
      ShowMessage(screen, "Out of range!");
    } else {
      position = k;
    }
    // The caller's loop condition reads LastKey next; an Enter left over from typing the number
    // would otherwise end the browsing before the new position is shown.
    screen.LastKey = ':';
  }
}

}  // namespace

bool IsBrowserKey(char key) { return ChoosesInBrowser(key) || key == ':' || key == 'd' || key == 'u'; }
bool ChoosesInBrowser(char key) { return key == keys::kEnter || key == keys::kEsc; }

void ShowCurrentImage(Workstation& ws, std::int16_t n) { ShowCurrentLine(ws, "image: ", n); }
void ShowCurrentSlide(Workstation& ws, std::int16_t n) { ShowCurrentLine(ws, "slide:", n); }

std::int16_t BrowseImages(Workstation& ws, std::string_view prompt) {
  Screen& screen = ws.screen;
  screen.HelpText = kImageHelp;
  std::int16_t position = 1;
  if (ws.slides.ImageCount <= 0) {
    ShowMessage(screen, "No image made yet.");
    return 0;
  }
  do {
    ShowCurrentImage(ws, position);
    ShowImageNumber(ws, '1', position);
    do {
      screen.Ask(prompt);
    } while (!IsBrowserKey(screen.LastKey));
    Step(screen, position, ws.slides.ImageCount, "Give number of desired image:  ");
  } while (!ChoosesInBrowser(screen.LastKey));
  // Esc returns the position just as Enter does; only LastKey tells them apart.
  return position;
}

std::int16_t BrowseSlides(Workstation& ws, std::string_view title) {
  Screen& screen = ws.screen;
  screen.Title = title;
  screen.ShowTitle();
  screen.HelpText = kSlideHelp;
  // Capped before the cast, since 40000 slides would otherwise become -25536; slides past 32767
  // cannot be reached here.
  const auto count = static_cast<std::int16_t>(std::min<std::size_t>(ws.slides.Slides.size(), 32767));
  std::int16_t position = 1;
  if (count == 0) {
    screen.Ask("No slide built yet.\rPress any key");
    return 0;
  }
  do {
    // SlideAt may change position, but within 1..count it leaves it alone and never gives nullptr.
    const Slide* slide = ws.slides.SlideAt(position);
    do {
      // Both images are read again for every key, accepted or not.
      ShowCurrentSlide(ws, position);
      ShowImageNumber(ws, '1', slide->Image1);
      ShowImageNumber(ws, '2', slide->Image2);
      screen.AskWhole(slide->Text.str());  // a slide's text need not end in a blank
    } while (!IsBrowserKey(screen.LastKey));
    Step(screen, position, count, "Give number of desired slide:  ");
  } while (!ChoosesInBrowser(screen.LastKey));
  return position;
}

}  // namespace kaze
