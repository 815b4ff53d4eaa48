/*
 * Pages through the object base one drawing at a time and hands back the name of the object on
 * show when the user settles on it. Each round draws the current object, waits for a browser key,
 * turns that key into a new index or a typed name, and lets Lookup resolve it for the next round.
 */
#include "workshop/ChooseObject.h"

#include <string>

#include "objects/Render.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/Browsers.h"

namespace kaze {

namespace {

constexpr std::string_view kHelp =
    "Use up and down arrows or the keys <u> and <d> to find the object you want, then press "
    "ENTER to select it.   ";
constexpr std::string_view kNamePrompt = "Give name of desired object:  ";
constexpr std::string_view kNothingToChoose = "No object to choose: only the title object is in the base.";

void DrawFitted(Workstation& ws, const ObjectDef& def, const Angles& angles, double perspective) {
  ShowCurrent(ws, def.Name);
  ws.screen.SelectWindow('1');
  // Zero asks Render for a fitted drawing; the zoom it fits stays in this local, so browsing
  // leaves MakerZoom alone.
  double zoom = 0.0;
  Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, def, kPictureRect, angles, perspective, zoom);
}

}  // namespace

ShortName ChooseObject(Workstation& ws, Angles angles, double perspective, std::string_view prompt) {
  Screen& screen = ws.screen;
  screen.HelpText = kHelp;
  if (ws.objects.Count() < 2) {
    ShowMessage(screen, kNothingToChoose);
    return ws.objects.First() ? ws.objects.First()->Name : ShortName();
  }
  std::int16_t index = 1;
  ShortName wanted;
  ObjectBase::LookupResult current = ws.objects.Lookup(wanted, index);
  do {
    // Cleared each round, since a name left from an earlier ":" would override the index and block
    // paging.
    wanted = ShortName();
    do {
      DrawFitted(ws, *current.def, angles, perspective);
      screen.Ask(prompt);
    } while (!IsBrowserKey(screen.LastKey));
    if (screen.LastKey == 'd') ++index;
    // May leave the range: "u" at 1 gives 0, which the Lookup below brings back to 1.
    if (screen.LastKey == 'u') --index;
    if (screen.LastKey == ':') {
      wanted = InputText(screen, kNamePrompt, ShortName::kMaxLength);
      // Typing the name overwrites LastKey; without this, an Enter ending it would count as the
      // choice.
      screen.LastKey = ':';
    }
    // With a name: that object (or a new empty one numbered one past the last);
    // without: the object at index, brought back into 1..last.
    current = ws.objects.Lookup(wanted, index);
  } while (!ChoosesInBrowser(screen.LastKey));
  return PaddedName(current.def->Name);
}

}  // namespace kaze
