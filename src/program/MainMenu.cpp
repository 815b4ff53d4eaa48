/*
 * Runs the main menu: each pass redraws the status, the title picture and the menu, asks for one
 * key and starts the module that belongs to it. The key travels in ws.screen.LastKey, which
 * AskMenu sets, Dispatch reads and the modules may change. The loop looks at it again only after
 * the module returns, so what an entry leaves there decides whether the menu goes on.
 */
#include "program/MainMenu.h"

#include <string_view>

#include "experiment/RandomSlideBase.h"
#include "experiment/Reports.h"
#include "experiment/SlideShow.h"
#include "objects/Render.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/ObjectManagement.h"
#include "workshop/SlideManagement.h"

namespace kaze {

namespace {

constexpr std::string_view kMainMenuTitle = "Choose a module                                      F1: Help";
constexpr std::string_view kMainMenuHelp =
    "In each menu screen you may answer with one of the numbers shown in front of the menu "
    "selection you want to choose. At any time, answering '0' will get you out of that menu "
    "(in this case out of the program)   ";
// The numbers here, the range in IsMenuAnswer and the cases in Dispatch must change together.
constexpr std::string_view kMainMenuText =
    "Main Menu\r1. Object Management\r2. Slide Management\r3. Slide Show\r"
    "4. Info on LumiveraKAZE\r5. Random IDF \r6. 1guy report\r7. All guys report ";

constexpr std::string_view kInfoTitle = "Just a small introduction... The rest is in the On-Line Help.";
constexpr std::string_view kInfoHelp =
    "In order to simplify the input, the objects allow inheritance: one can build new objects "
    "by joining already defined ones. The default database contains a 3D KAZE for program's "
    "own presentation and a cube of side 2, centered in the 3D origin. ";
// A text holds at most 255 characters; the paragraph stays within them.
constexpr std::string_view kInfoText =
    "LumiveraKAZE\rThe aim of this program is to give graphic support to a psychology "
    "experiment on mental rotation: you build objects of flat polygons, photograph views of "
    "them, pair two views in a slide, and time how fast subjects tell same from different. ";
static_assert(kInfoText.size() <= LongText::kMaxLength);

constexpr std::string_view kNoSubject = "No subject in the test.\rPress any key... ";

// Covers the keys Dispatch has a case for, plus the two that EndsMenu takes as leaving.
bool IsMenuAnswer(char key) { return (key >= '0' && key <= '7') || key == keys::kEsc; }
bool EndsMenu(char key) { return key == '0' || key == keys::kEsc; }

// The title object, fitted as a wireframe and then drawn filled at that zoom.
void DrawMenuPicture(Workstation& ws) {
  ws.Zoom = 0.0;
  ws.screen.SelectWindow('2');
  ws.screen.ClearWindow();
  // An object base without any definition has no title object; the window then stays cleared.
  if (const ObjectDef* title = ws.objects.First()) {
    Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *title, kPictureRect, ws.ViewAngles, kTitlePerspective,
           ws.Zoom);
    // Not a repeat: the first call gets a zoom of 0.0, this one the zoom the first left in
    // ws.Zoom.
    Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *title, kPictureRect, ws.ViewAngles, kTitlePerspective,
           ws.Zoom);
  }
}

void InfoScreen(Workstation& ws) {
  ws.screen.Title = kInfoTitle;
  ws.screen.ShowTitle();
  ws.screen.HelpText = kInfoHelp;
  ws.screen.Ask(kInfoText);
  // Ask has put the key that closed the page into LastKey. Were that '0' or Esc, MainMenu would
  // take it for its own end, so the entry's number is put back.
  ws.screen.LastKey = '4';
}

// Entries 6 and 7 need a tested subject.
void SubjectReport(Workstation& ws) {
  // Tested before either report, since both work on tested subjects. The key that answers the
  // message stays in LastKey, where the loop in MainMenu sees it.
  if (ws.slides.TestedSubjects() == 0) {
    ws.screen.Ask(kNoSubject);
  } else if (ws.screen.LastKey == '6') {
    OneGuyReport(ws, "");
  } else {
    AllGuysReport(ws);
  }
}

void Dispatch(Workstation& ws) {
  // The key is read once, before the module runs and may change it. '0' and Esc reach the default
  // and do nothing here; the loop in MainMenu acts on them.
  switch (ws.screen.LastKey) {
    case '1': ObjectManagementMenu(ws); break;
    case '2': SlideManagementMenu(ws); break;
    case '3': RunSlideShow(ws); break;
    case '4': InfoScreen(ws); break;
    case '5': RandomSlideBase(ws); break;
    case '6':
    case '7': SubjectReport(ws); break;
    default: break;
  }
}

}  // namespace

void MainMenu(Workstation& ws) {
  do {
    ShowStatus(ws);
    DrawMenuPicture(ws);
    ws.screen.Title = kMainMenuTitle;
    ws.screen.ShowTitle();
    ws.screen.HelpText = kMainMenuHelp;
    AskMenu(ws.screen, kMainMenuText, IsMenuAnswer);
    // The loop condition must stay behind this call: it judges the key left by the module, not
    // just the one typed at the menu.
    Dispatch(ws);
  } while (!EndsMenu(ws.screen.LastKey));
}

}  // namespace kaze
