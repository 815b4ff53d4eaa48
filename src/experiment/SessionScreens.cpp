/*
 * Runs the screens a subject meets around the slides, each one drawing its windows and then
 * blocking until a key or the clock lets it go. All of them work on the one Screen passed in and
 * change its selected window, viewport or help text, so each sets up what it needs instead of
 * relying on the screen before it. The answers to the questions are returned as the words to be
 * logged, with an empty string for an unanswered one.
 */
#include "experiment/SessionScreens.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>

#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "protocol/InstructionPages.h"

namespace kaze {

namespace {

constexpr std::string_view kInstructionsTitle = "Instructions";
constexpr std::string_view kNextPage = "SPACE: next page";
constexpr std::string_view kStart = "SPACE: start";
constexpr std::string_view kBreak = "Take a short break. Press SPACE to go on. ";
constexpr std::string_view kBreakHelp = "A break: the test goes on when you press SPACE.   ";
constexpr std::string_view kInstructionsHelp =
    "Read the instructions. SPACE turns the page; on the last page it starts the test.   ";

constexpr std::string_view kAgePrompt = "Your age in years (Esc: no answer): ";
constexpr std::string_view kAgeHelp = "Type your age in whole years and press Enter. Esc leaves it unanswered.   ";
constexpr std::string_view kSexQuestion = "Your sex: f female, m male, o other (Esc: no answer) ";
constexpr std::string_view kHandednessQuestion = "Your handedness: r right, l left, a both (Esc: no answer) ";
constexpr std::string_view kChoiceHelp = "Press the letter of your answer. Esc leaves it unanswered.   ";
constexpr std::size_t kAgeDigits = 3;
constexpr std::int64_t kOldestAge = 120;

// A key of a question and the word the session log writes for it.
struct Choice {
  char key;
  std::string_view word;
};
// Keys here must be lower case, since AskChoice folds the typed key before comparing; an
// upper-case entry could never match.
constexpr Choice kSexes[] = {{'f', "female"}, {'m', "male"}, {'o', "other"}};
constexpr Choice kHands[] = {{'r', "right"}, {'l', "left"}, {'a', "ambidextrous"}};

// Each round starts from an empty line, so 0, 121 or letters bring a blank prompt back. The age is
// formatted from the parsed number, not copied from what was typed.
std::string AskAge(Screen& screen) {
  screen.HelpText = kAgeHelp;
  while (true) {
    std::string typed;
    screen.InputLine(typed, kAgePrompt, kAgeDigits);
    // Esc is tested before the text, so digits typed ahead of it are dropped.
    if (screen.LastKey == keys::kEsc) return {};
    if (const auto years = ParseInteger(typed); years && *years >= 1 && *years <= kOldestAge)
      return FormatInteger(*years);
  }
}

std::string AskChoice(Screen& screen, std::string_view question, std::span<const Choice> choices) {
  screen.HelpText = kChoiceHelp;
  while (true) {
    screen.Ask(question);
    if (screen.LastKey == keys::kEsc) return {};
    // The cast to unsigned char matters because tolower is undefined for a negative char.
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(screen.LastKey)));
    for (const Choice& choice : choices)
      if (choice.key == key) return std::string(choice.word);
  }
}

// The picture area: both panes and the gap between them, as one framed window.
void SelectPictureArea(Screen& screen) {
  const WindowFrame left = screen.FrameOf('1');
  const WindowFrame right = screen.FrameOf('2');
  Canvas& canvas = screen.Graphics();
  canvas.SetViewPort(0, 0, screen.MaxX, screen.MaxY, true);
  canvas.SetViewPort(left.x1, left.y1, right.x2, right.y2, true);
  canvas.ClearViewPort();
  canvas.SetColor(screen.ForeColor);
  // Coordinates count from the viewport's corner, hence the differences: edges at 10 and 630 give
  // a right side at 620.
  canvas.Rectangle(0, 0, right.x2 - left.x1, right.y2 - left.y1);
}

void WaitForSpace(Screen& screen) {
  Console& console = screen.Keyboard();
  while (true) {
    console.WaitForKey();  // presents the page first
    const std::uint8_t key = console.ReadKey();
    if (key == keys::kSpace) return;
    if (key == keys::kExtended) console.ReadKey();  // its scan code is no key of its own
  }
}

// Leaves the pane selected. The cross is centred with the selected window's size, so the selection
// has to come first.
void ClearPane(Screen& screen, char id, bool fixation) {
  screen.SelectWindow(id);
  screen.ClearWindow();
  if (!fixation) return;
  Canvas& canvas = screen.Graphics();
  constexpr std::string_view kCross = "+";
  canvas.OutTextXY((screen.WindowWidth - canvas.TextWidth(kCross)) / 2,
                   (screen.WindowHeight - canvas.TextHeight(kCross)) / 2, kCross);
}

}  // namespace

// A question the options leave out stays empty, just as one left with Esc does.
SubjectDetails AskSubjectDetails(Screen& screen, const SubjectQuestions& questions) {
  SubjectDetails details;
  if (questions.age) details.age = AskAge(screen);
  if (questions.sex) details.sex = AskChoice(screen, kSexQuestion, kSexes);
  if (questions.handedness) details.handedness = AskChoice(screen, kHandednessQuestion, kHands);
  return details;
}

void ShowInstructions(Screen& screen, std::string_view text) {
  const WindowFrame left = screen.FrameOf('1');
  const WindowFrame right = screen.FrameOf('2');
  const int margin = screen.CellWidth;
  // Whole cells between the two margins: with 8-pixel cells, a width of 608 gives (608 - 16) / 8 =
  // 74 columns.
  const auto columns = static_cast<std::size_t>((right.x2 - left.x1 - 2 * margin) / screen.CellWidth);
  // One line left free above the footer line.
  const int lines = (right.y2 - left.y1 - 2 * margin) / screen.CellHeight;
  // With 20 lines the text takes 0 to 17, 18 stays blank and the footer is on 19. The floor of 1
  // keeps a tiny area from turning a negative count into a huge unsigned one.
  const auto rows = static_cast<std::size_t>(std::max(1, lines - 2));
  const auto pages = InstructionPages(text, columns, rows);
  screen.Title = kInstructionsTitle;
  screen.ShowTitle();
  screen.SelectWindow('m');
  screen.ClearWindow();
  screen.HelpText = kInstructionsHelp;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // Redrawn for every page, so a short page shows nothing of a longer one before it.
    SelectPictureArea(screen);
    Canvas& canvas = screen.Graphics();
    int y = margin;
    for (const std::string& line : pages[page]) {
      canvas.OutTextXY(margin, y, line);
      y += screen.CellHeight;
    }
    // Placed by the area's height, not by y, so the footer stays put however few lines the page
    // has.
    canvas.OutTextXY(margin, margin + (lines - 1) * screen.CellHeight, page + 1 < pages.size() ? kNextPage : kStart);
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
  // The clock is read after the panes are drawn, so drawing counts too: 200 ms after the start of
  // a 500 ms interval, 300 ms are left. A late start gives a negative rest, which becomes zero.
  const MonoTime left = since + duration - console.Now();
  console.Pause(left > MonoTime{} ? left : MonoTime{});
}

// BetweenSlides reads the clock again after this returns, so a long break does not use up the
// blank that follows.
void ShowBreak(Screen& screen) {
  ClearPane(screen, '1', false);
  ClearPane(screen, '2', false);
  screen.SelectWindow('m');
  screen.ClearWindow();
  screen.HelpText = kBreakHelp;
  // Ask returns on other keys as well, so the question is put again until the key is SPACE.
  do {
    screen.Ask(kBreak);
  } while (screen.LastKey != static_cast<char>(keys::kSpace));
}

}  // namespace kaze
