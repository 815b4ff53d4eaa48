#include "workshop/ObjectEditor.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "objects/Geometry.h"
#include "objects/Render.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/ChooseObject.h"
#include "workshop/Turntable.h"

namespace kaze {

namespace {

constexpr std::string_view kNameHelp =
    "If you give an already existing name, you will Edit it; if you give a new name, the "
    "structure will be added.   ";
constexpr std::string_view kNamePrompt = "Give the name of the object to edit (max.5 letters):  ";
constexpr std::string_view kMenuHelp =
    "You can add an object from the already existing ones, a new surface, delete an object or "
    "a surface from this object's definition, rotate the object or change its perspective; if "
    "you made a mistake, don't apply modifications.   ";
constexpr std::string_view kPartHelp =
    "Give the name of the object to add, its origin and rotation; be careful not to define "
    "infinite objects (objects containing themselves)  ";
constexpr std::string_view kSurfaceHelp =
    "Give the vertices of the surface one after another; close a surface with the first "
    "vertex. If you make a mistake, write 'exit' when prompted for the next z-value and choose "
    "7 from the Edit menu.   ";
constexpr std::string_view kPerspectiveHelp =
    "Give the perspective coeficient (a value usually betweenzero and one.   ";
constexpr std::string_view kEndOfSurfaceText = "exit";

// The definition being edited: the base's own, or a new one the editor owns until "0".
struct EditedObject {
  ShortName name;
  // Points into made for a new object, otherwise at the base's own definition, which has to stay
  // in place while the editor runs.
  ObjectDef* def = nullptr;
  // Null for an object that was already in the base; the end of ObjectEditor tells the two cases
  // apart by this.
  std::unique_ptr<ObjectDef> made;
  // Lasts for one editing session: it is stored neither in the definition nor in the workstation.
  double perspective = 1.0;
  // Each drawing leaves its fitted zoom here, and entry 8 hands it to the turntable.
  double zoom = 0.0;
};

bool IsEditorKey(char key) { return (key >= '0' && key <= '8') || key == keys::kEsc; }
// Esc at a prompt of an entry: the entry is cancelled.
bool Escaped(const Screen& screen) { return screen.LastKey == keys::kEsc; }
// LastKey after a cancelled entry: no menu key, so the editor's menu comes again.
constexpr char kEntryCancelled = '\0';
// The key for a cancelled entry is not among these, so Esc at a prompt brings the menu back while
// Esc at the menu itself leaves.
bool LeavesEditor(char key) { return key == '0' || key == '7' || key == keys::kEsc; }

std::string MenuText(const ShortName& name) {
  const std::string& padded = name.str();
  return "Editing " + padded +
         "\r0.Save structure\r1.Add object\r2.Delete last object\r"
         "3.Add surface\r4.Delete last surface\r5.Rotate " +
         padded + "\r6.Change perspective\r7.Don't save\r8.Animate " + padded + " ";
}

void DrawEdited(Workstation& ws, EditedObject& edited) {
  ShowCurrent(ws, edited.name);
  ws.screen.SelectWindow('1');
  edited.zoom = 0.0;
  Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *edited.def, kPictureRect, ws.ViewAngles,
         edited.perspective, edited.zoom);
}

// Each entry gives false when Esc was pressed at one of its prompts.
bool AddObjectPart(Workstation& ws, EditedObject& edited) {
  Screen& screen = ws.screen;
  if (ws.objects.First() == nullptr) {
    ShowMessage(screen, "No objects defined.");
    return !Escaped(screen);
  }
  screen.HelpText = kPartHelp;
  const ShortName chosen = ChooseObject(ws, ws.ViewAngles, edited.perspective, "Choose object (u/d): ");
  if (Escaped(screen)) return false;
  if (chosen == edited.name) return true;  // an object never includes itself directly
  PartRef part;
  part.Name = chosen;
  for (auto [origin, axis] :
       {std::pair{&part.OriginX, 'X'}, std::pair{&part.OriginY, 'Y'}, std::pair{&part.OriginZ, 'Z'}}) {
    *origin = InputReal(screen, std::string("Give inserting quote on ") + axis + " axis:  ");
    if (Escaped(screen)) return false;
  }
  for (auto [rotation, axis] : {std::pair{&part.RotX, 'X'}, std::pair{&part.RotY, 'Y'}, std::pair{&part.RotZ, 'Z'}}) {
    *rotation = InputInteger(screen, std::string("Give inserted object's relative rotation on ") + axis + " axis:  ");
    if (Escaped(screen)) return false;
  }
  AddPart(*edited.def, part);
  return true;
}

bool DeleteLastPart(Workstation& ws, EditedObject& edited) {
  // pop_back on an empty list is undefined, so that case is answered first. Esc at the message
  // counts as a cancelled entry, as at a prompt.
  if (edited.def->Parts.empty()) {
    ShowMessage(ws.screen, edited.name.str() + " does not have any inherited objects.");
    return !Escaped(ws.screen);
  }
  edited.def->Parts.pop_back();
  return true;
}

std::string CornerPrompt(int k, char axis) { return "Vertex #" + FormatInteger(k) + "-component on " + axis + ":  "; }

// Corner by corner until the first corner comes again (after at least three
// entries) or "exit" is typed as a Z value.
bool AddSurface(Workstation& ws, EditedObject& edited) {
  Screen& screen = ws.screen;
  screen.HelpText = kSurfaceHelp;
  // Kept separately, because the first corner may reuse a vertex from another surface and so need
  // not be the newest in the list.
  std::optional<Vertex> first_corner;
  for (int k = 1;; ++k) {
    Vertex corner;
    corner.X = InputReal(screen, CornerPrompt(k, 'X'));
    if (Escaped(screen)) return false;
    corner.Y = InputReal(screen, CornerPrompt(k, 'Y'));
    if (Escaped(screen)) return false;
    // Z is read as text because the word that ends the surface has to be recognised as well as the
    // number; X and Y take numbers only.
    const std::string z_text = InputText(screen, CornerPrompt(k, 'Z'), kNumberLength);
    if (Escaped(screen)) return false;
    corner.Z = ReadReal(z_text);
    // Corners enter the definition at once; on a later Esc, Act restores its copy and so removes
    // them. The closing corner finds the first one's vertex again: a triangle typed into an empty
    // definition stores 1, 2, 3, 1.
    AddSurfaceIndex(*edited.def, AddVertex(*edited.def, corner));
    if (!first_corner) first_corner = corner;
    // Typing the end word finishes the entry instead of cancelling it, so Act keeps the corners
    // and the run may stay unclosed.
    if ((k + 1 > 2 && SameVertex(corner, *first_corner)) || z_text == kEndOfSurfaceText) return true;
  }
}

bool DeleteSurface(Workstation& ws, EditedObject& edited) {
  if (edited.def->Surfaces.empty()) {
    ShowMessage(ws.screen, "No surfaces defined yet.");
    return !Escaped(ws.screen);
  }
  DeleteLastSurface(*edited.def);
  return true;
}

bool Rotate(Workstation& ws, const EditedObject& edited) {
  Screen& screen = ws.screen;
  screen.HelpText =
      "Give the new absolute rotation degrees on the X, Y and Z axis. That is, the "
      "rotations from the initial coordonate system in which you defined " +
      edited.name.str() + "   ";
  // Angles are taken as typed, not reduced to a circle.
  for (auto [axis, angle] :
       {std::pair{'X', &ws.ViewAngles.X}, std::pair{'Y', &ws.ViewAngles.Y}, std::pair{'Z', &ws.ViewAngles.Z}}) {
    *angle =
        InputInteger(screen, std::string("Give rotation on ") + axis + " axis (now " + FormatInteger(*angle) + "):  ");
    if (Escaped(screen)) return false;
  }
  return true;
}

bool ChangePerspective(Workstation& ws, EditedObject& edited) {
  Screen& screen = ws.screen;
  screen.HelpText = kPerspectiveHelp;
  const double typed = InputReal(screen, "Give perspective (now " + FormatShortReal(edited.perspective) + "):  ");
  if (Escaped(screen)) return false;
  edited.perspective = typed;
  return true;
}

bool Enter(Workstation& ws, EditedObject& edited) {
  switch (ws.screen.LastKey) {
    case '1': return AddObjectPart(ws, edited);
    case '2': return DeleteLastPart(ws, edited);
    case '3': return AddSurface(ws, edited);
    case '4': return DeleteSurface(ws, edited);
    case '5': return Rotate(ws, edited);
    case '6': return ChangePerspective(ws, edited);
    case '8': Turntable(ws, 'w', edited.zoom, edited.perspective, ws.ViewAngles, *edited.def); return true;
    default: return true;  // "0", "7" and Esc end the editing
  }
}

// One entry of the menu. Esc at any of its prompts cancels that entry only:
// the object, the view angles and the perspective are as before it, and the
// editor's menu comes again (an object typed vertex by vertex is never lost
// to one Esc).
void Act(Workstation& ws, EditedObject& edited) {
  // A full copy, since an entry may have added vertices and surfaces before Esc came. Assigning it
  // back changes the content but not the address, so edited.def stays valid.
  const ObjectDef before = *edited.def;
  const Angles angles = ws.ViewAngles;
  const double perspective = edited.perspective;
  // A finished entry leaves LastKey alone, so ObjectEditor's loop still sees "0", "7" or Esc from
  // the menu.
  if (Enter(ws, edited)) return;
  *edited.def = before;
  ws.ViewAngles = angles;
  edited.perspective = perspective;
  ws.screen.LastKey = kEntryCancelled;
}

EditedObject Open(Workstation& ws, std::string_view typed) {
  EditedObject edited;
  // The padded form is also what ChooseObject returns, so the test against self-inclusion compares
  // like with like: "box" becomes box and two spaces.
  edited.name = PaddedName(typed);
  ShortName looked_up = edited.name;
  std::int16_t index = 0;
  ObjectBase::LookupResult found = ws.objects.Lookup(looked_up, index);
  if (found.made) {
    edited.made = std::move(found.made);
    // The definition lives on the heap, so this pointer stays valid when the struct is moved to
    // the caller.
    edited.def = edited.made.get();
  } else {
    // Lookup leaves the position of the object it found in index, and At turns that into a
    // definition that can be edited.
    edited.def = ws.objects.At(static_cast<std::size_t>(index));
  }
  return edited;
}

}  // namespace

std::int16_t AddVertex(ObjectDef& def, const Vertex& v) {
  const auto same =
      std::find_if(def.Vertices.begin(), def.Vertices.end(), [&v](const Vertex& w) { return SameVertex(w, v); });
  if (same == def.Vertices.end()) {
    def.Vertices.push_back(v);
    return static_cast<std::int16_t>(
        std::min<std::size_t>(def.Vertices.size(), std::numeric_limits<std::int16_t>::max()));
  }
  return static_cast<std::int16_t>(same - def.Vertices.begin() + 1);
}

void AddSurfaceIndex(ObjectDef& def, std::int16_t vertex_number) {
  def.Surfaces.push_back(SurfaceIndex{vertex_number});
}

void AddPart(ObjectDef& def, const PartRef& part) { def.Parts.push_back(part); }

void DeleteLastSurface(ObjectDef& def) {
  // Runs have no stored length, so the list is walked from the front. For 1 2 3 1 4 5 6 4 the
  // first run closes at index 3 and the second starts at 4 and closes at 7; last_start is then 4,
  // and the first four entries remain. An empty list gives 0 and stays empty.
  std::size_t last_start = 0;
  for (std::size_t start = 0; start < def.Surfaces.size();) {
    last_start = start;
    std::size_t end = start + 1;
    while (end < def.Surfaces.size() && def.Surfaces[end].VertexNo != def.Surfaces[start].VertexNo) ++end;
    start = end + 1;  // past the closing entry (or past the end of an unclosed run)
  }
  def.Surfaces.resize(last_start);
}

void ObjectEditor(Workstation& ws) {
  Screen& screen = ws.screen;
  screen.HelpText = kNameHelp;
  const std::string typed = InputText(screen, kNamePrompt, ShortName::kMaxLength);
  if (!typed.empty()) {
    EditedObject edited = Open(ws, typed);
    // Compared at the end by content, so edits that were undone again do not mark the base as
    // modified.
    const ObjectDef original = *edited.def;
    do {
      screen.HelpText = kMenuHelp;
      const std::string menu = MenuText(edited.name);
      do {
        DrawEdited(ws, edited);
        screen.Ask(menu);
      } while (!IsEditorKey(screen.LastKey));
      Act(ws, edited);
    } while (!LeavesEditor(screen.LastKey));
    // A new object joins the base only now; the title object's name is taken, so
    // that one is dropped. An existing object has been changed in place all along.
    if (screen.LastKey == '0' && edited.made) {
      // An empty result means that the base took the object.
      if (!ws.objects.Add(std::move(edited.made))) ws.objects.Modified = true;
    } else if (!edited.made && *edited.def != original) {
      // Reached whichever key ended the editor, because the changes are already in the base's
      // definition.
      ws.objects.Modified = true;
    }
  }
  // The "0" or Esc that closed the editor would otherwise close the object management menu as
  // well.
  screen.LastKey = '1';
}

}  // namespace kaze
