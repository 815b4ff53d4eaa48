#include "workshop/Turntable.h"

#include "objects/Render.h"

namespace kaze {

namespace {

constexpr std::string_view kAxisPrompt = "Turn around any precise axis (x,y,z)? ";
constexpr std::string_view kAxisHelp =
    "Answer x, y or z to turn the object around that axis only; any other key turns it around "
    "all three. While it turns, SPACE stops it.   ";
constexpr std::string_view kHelpLines[] = {
    "Press SPACE when you want to stop the animation;",
    "... x, y, or z for rotation only around that axis;",
    "       '-' to change the direction of rotation.",
};
constexpr int kLargestStep = 4;

bool NamesAnAxis(char key) { return key == 'x' || key == 'y' || key == 'z'; }

void ShowHelpLines(Screen& screen) {
  screen.SelectWindow('m');
  screen.ClearWindow();
  for (int line = 0; line < 3; ++line) {
    screen.Graphics().OutTextXY(1, line == 0 ? 1 : line * screen.CellHeight, kHelpLines[line]);
  }
}

// Every turning axis draws its own step of 0 to 4 degrees.
void TurnOneFrame(RandomSource& random, Angles& angles, char axis, int direction) {
  const bool all = !NamesAnAxis(axis);
  if (all || axis == 'x') angles.X = TurnedAngle(angles.X, direction * random.Random(kLargestStep + 1));
  if (all || axis == 'y') angles.Y = TurnedAngle(angles.Y, direction * random.Random(kLargestStep + 1));
  if (all || axis == 'z') angles.Z = TurnedAngle(angles.Z, direction * random.Random(kLargestStep + 1));
}

}  // namespace

std::int16_t TurnedAngle(std::int16_t angle, int step) {
  // Angles are 16-bit integers: the sum wraps; C++ % keeps the dividend's sign.
  return static_cast<std::int16_t>(static_cast<std::int16_t>(angle + step) % 360);
}

void Turntable(Workstation& ws, char mode, double zoom, double perspective, Angles& angles, const ObjectDef& object) {
  Screen& screen = ws.screen;
  const LongText caller_help = screen.HelpText;  // the screen that called keeps its own help
  screen.HelpText = kAxisHelp;
  screen.Ask(kAxisPrompt);
  screen.HelpText = caller_help;
  char axis = screen.LastKey;
  ShowHelpLines(screen);
  const bool wire_frame = mode == 'w';
  // Clipped in every mode: a filled object at a fixed zoom may leave the window.
  screen.SelectWindow('1', true);
  int direction = 1;
  while (screen.LastKey != ' ') {
    TurnOneFrame(ws.random, angles, axis, direction);
    if (wire_frame) zoom = 0.0;
    // The raw key: arrows and other extended keys are not mapped here.
    if (screen.Keyboard().KeyPressed()) screen.LastKey = static_cast<char>(screen.Keyboard().ReadKey());
    if (NamesAnAxis(screen.LastKey)) {
      axis = screen.LastKey;
    } else if (screen.LastKey == '-') {
      direction = -direction;
      screen.LastKey = '6';  // so that one press reverses once
    } else if (screen.LastKey != '6') {
      axis = 'a';  // all three axes
    }
    Render(screen.Graphics(), ws.render_buffers, ws.objects, object, kPictureRect, angles, perspective, zoom);
  }
}

}  // namespace kaze
