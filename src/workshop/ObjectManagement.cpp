/*
 * Runs a menu loop over the object base in ws.objects: each pass redraws the first object, asks
 * for a key and hands it to Act. The entries share ws.screen.LastKey with the loop, so "0" or Esc
 * left there by an entry ends the menu just as it does when pressed at the menu itself. Entries
 * that change the base set ws.objects.Modified, while a good load or save clears it and renews
 * ws.objects.File, the fingerprint later saves are held against.
 */
#include "workshop/ObjectManagement.h"

#include <string>
#include <utility>

#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/FileFingerprint.h"
#include "shell/FileDialogs.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/ChooseObject.h"
#include "workshop/ObjectEditor.h"

namespace kaze {

namespace {

constexpr std::string_view kTitle = "Object Management                                    F1: Help";
constexpr std::string_view kHelp =
    "Edit adds a new or edits an existing object; Delete excludes an object from the current "
    "object base; Load opens a previously saved object base; Save saves the current object base   ";
constexpr std::string_view kMenu =
    "Object Management\r1. Edit object\r2. Delete object\r3. Load other objects\r"
    "4. Save current objects\r5. Browse objects ";
constexpr std::string_view kDeleteHelp =
    "Choose the object to delete. Use keys <u&d> or arrows. You cannot delete the first 2 "
    "objects in the object base (0 and 1)... If you delete an object and don't redefine it, it "
    "will disappear from all objects which inherit it.    ";
constexpr std::string_view kLoadHelp =
    "Give the name of the graphic objects base to be loaded: choose from the list in the right "
    "side of the screen. Give the name in upper case and without the extension (.STR).    ";
constexpr std::string_view kBrowsePrompt = "Use arrow keys ^ and v or the keys u and d. ";
constexpr std::string_view kBaseMask = "?????.STR";
// The trailing space belongs to the name: names are compared in their padded form, so "cube"
// without it would not be the same text.
constexpr std::string_view kCube = "cube ";
// The menu picture has a view of its own, so angles changed in the editor (ws.ViewAngles) do not
// turn it.
const Angles kDisplayAngles{45, -45, 0};
constexpr double kDisplayPerspective = 10.0;
constexpr double kBrowserPerspective = 10.0;

// "0" and Esc must pass here although Act does nothing for them: LeavesMenu looks for them after
// Act.
bool IsMenuKey(char key) { return (key >= '0' && key <= '5') || key == keys::kEsc; }
bool LeavesMenu(char key) { return key == '0' || key == keys::kEsc; }

// The first, second and third object: the title object and "cube " are never enough.
bool HasObjectsToChange(const ObjectBase& objects) { return objects.Count() >= 3; }

void ShowMenuPicture(Workstation& ws) {
  ws.screen.SelectWindow('2');
  ws.screen.ClearWindow();
  const ObjectDef* title = ws.objects.First();
  if (title == nullptr) {
    ShowStatus(ws);  // an empty base has no current object to name
    return;
  }
  // A local zoom starting at 0, as the object editor uses for its fitted picture; ws.MakerZoom
  // stays untouched.
  double zoom = 0.0;
  Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *title, kPictureRect, kDisplayAngles, kDisplayPerspective,
         zoom);
  ShowCurrent(ws, title->Name);
}

void DeleteObject(Workstation& ws) {
  if (!HasObjectsToChange(ws.objects)) {
    ShowMessage(ws.screen, "No objects to delete in the base.");
    return;
  }
  ws.screen.HelpText = kDeleteHelp;
  const ShortName name =
      ChooseObject(ws, ws.ViewAngles, kBrowserPerspective, "Which object to delete (u/d or arrows)? ");
  if (name == kCube) return;
  // Whether an object really went is read from the count: 5 before and 4 after marks the base as
  // modified, 5 and 5 leaves the flag as it was.
  const std::size_t before = ws.objects.Count();
  ws.objects.Delete(name);
  if (ws.objects.Count() != before) ws.objects.Modified = true;
}

// The typed name is loaded once for every listed file whose name begins with
// it, and the base takes that name, as long as each load goes well.
void LoadObjects(Workstation& ws) {
  ws.screen.HelpText = kLoadHelp;
  LoadEveryMatch(ws, kBaseMask,
                 "Current Object Database: " + ws.objects.Name.str() + "\rGive the object base name(max5chars):  ",
                 [&ws](const std::string& name) {
                   // Taken before the read: a change made while it loads counts as a change.
                   auto fingerprint = files::FingerprintOf(ObjectFileName(name));
                   if (const auto loaded = LoadObjectBase(ws.objects, name); !loaded) {
                     ShowMessage(ws.screen, loaded.error().Message());  // objects and name stay as they were
                     return false;
                   }
                   ws.objects.Name = name;
                   // The name changes even when LoadFailed is set, but File and Modified then keep
                   // their values, so the next save is still held against the fingerprint recorded
                   // earlier.
                   if (!ws.objects.LoadFailed) {
                     ws.objects.File = std::move(fingerprint);
                     ws.objects.Modified = false;
                   }
                   return true;
                 });
}

void SaveObjects(Workstation& ws) {
  Screen& screen = ws.screen;
  if (!HasObjectsToChange(ws.objects)) {
    ShowMessage(screen, "Nothing in the current object base to save.");
    return;
  }
  const std::string name = UpperCaseName(AskFileName(
      ws, kBaseMask, "Until now you were working on " + ws.objects.Name.str() + "\rGive a save name (max5chars):  ",
      ShortName::kMaxLength));
  if (name.empty() || RefusedAsUnloadable(ws, name)) return;
  const std::string file_name = ObjectFileName(name);
  // The same expected state goes to the save and to the failure message, so both speak of one
  // state of the file. Without a value the save ends here, with File and Modified unchanged.
  const auto expected = SaveTarget(ws, file_name, ws.objects.File);
  if (!expected) return;
  auto saved = SaveObjectBaseIfUnchanged(ws.objects, name, *expected);
  if (!saved) {
    ShowSaveFailure(ws, saved.error(), *expected, ws.objects.File);
    return;
  }
  // Name stays (the status panel names the base worked on), but the file
  // saved to is now the base's own.
  ws.objects.File = std::move(*saved);
  // Cleared only after a successful save; each return above leaves unsaved changes marked.
  ws.objects.Modified = false;
}

void Act(Workstation& ws) {
  switch (ws.screen.LastKey) {
    case '1': ObjectEditor(ws); break;
    case '2': DeleteObject(ws); break;
    case '3': LoadObjects(ws); break;
    case '4': SaveObjects(ws); break;
    // The chooser also used for deletion, with the chosen name dropped.
    case '5': (void)ChooseObject(ws, ws.ViewAngles, kBrowserPerspective, kBrowsePrompt); break;
    default: break;
  }
}

}  // namespace

void ObjectManagementMenu(Workstation& ws) {
  Screen& screen = ws.screen;
  screen.Title = kTitle;
  screen.ShowTitle();
  do {
    // Set again on each pass, because the entries put their own help text here.
    screen.HelpText = kHelp;
    ShowMenuPicture(ws);
    AskMenu(screen, kMenu, IsMenuKey);
    Act(ws);
  } while (!LeavesMenu(screen.LastKey));
  // The caller gets "1" instead of the "0" or Esc that ended this loop.
  screen.LastKey = '1';
}

}  // namespace kaze
