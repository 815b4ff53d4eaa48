#include "workshop/ImageMaker.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "objects/Render.h"
#include "platform/NumberFormat.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/ChooseObject.h"
#include "workshop/Turntable.h"

namespace kaze {

namespace {

constexpr std::string_view kHelp =
    "After you choose an object, it will be automatically scaled, but you can change this "
    "scale, the perspective or the rotation. You can also see the object moving (animate). "
    "When you like the image, before taking a photo, write down the rotation and scale. ";
constexpr std::string_view kRotationHelp[] = {
    "Give the new absolute rotation degrees around the X axis (the one pointing to the right). "
    "That is, the rotations from the initial coordonate system in which you defined ",
    "Give the new absolute rotation degrees around the Y axis (the one pointing up). That is, "
    "the rotations from the initial coordonate system in which you defined ",
    "Give the new absolute rotation degrees around the Z axis (the one pointing out of the "
    "screen). That is, the rotations from the initial coordonate system in which you defined ",
};
constexpr std::string_view kPerspectiveHelp =
    "Give the perspective coeficient (the bigger the value, the bigger the perspective effect.) "
    "Negative values determine 'mirror' reflections of the object on the xOy plane.   ";
constexpr std::string_view kRotationLabels[] = {"X rotation", "Y rotation", "Z rotation"};
constexpr std::string_view kZoomLabel = "scale(zoom)";
constexpr std::string_view kPerspectiveLabel = "perspective(depth)";

struct MakerState {
  std::string image_name;
  std::string label;  // the value u, d, i and v act on; empty when none is selected
  std::int16_t step = 1;
  ShortName object;
  bool auto_fit = true;
  std::string status_line;
  bool cut = false;  // the drawing goes past the photographed square
};

// The square "r" photographs, in window `1`'s viewport: where every picture is drawn.
constexpr DrawingRect kPhotographed = kPictureRect;
constexpr int kFrameColour = 7;  // light grey: apart from the white edges of a drawing

// Whether anything is drawn in the rectangle (corners included) of the
// current viewport, read in pieces no larger than a picture block.
bool InkIn(const Canvas& canvas, int x1, int y1, int x2, int y2) {
  constexpr std::size_t kHeaderBytes = 4;
  for (int y = y1; y <= y2; y += kPictureSide) {
    for (int x = x1; x <= x2; x += kPictureSide) {
      const PictureBlock piece =
          canvas.GetImage(x, y, std::min(x + kPictureSide - 1, x2), std::min(y + kPictureSide - 1, y2));
      if (std::any_of(piece.begin() + kHeaderBytes, piece.end(), [](std::uint8_t b) { return b != 0; })) return true;
    }
  }
  return false;
}

// Whether the drawing reaches past the photographed square, up to the
// window's edge, on any side.
bool DrawnOutsideSquare(const Canvas& canvas) {
  const ViewPort view = canvas.GetViewSettings();
  const int right = view.x2 - view.x1;
  const int bottom = view.y2 - view.y1;
  const DrawingRect& s = kPhotographed;
  return InkIn(canvas, 0, 0, right, s.Top - 1) || InkIn(canvas, 0, s.Bottom + 1, right, bottom) ||
         InkIn(canvas, 0, s.Top, s.Left - 1, s.Bottom) || InkIn(canvas, s.Right + 1, s.Top, right, s.Bottom);
}

// A frame one pixel outside the photographed square: it shows what "r"
// takes, and is never in a picture itself.
void MarkPhotographedSquare(Canvas& canvas) {
  const int colour = canvas.GetColor();
  canvas.SetColor(kFrameColour);
  const DrawingRect& s = kPhotographed;
  canvas.Rectangle(s.Left - 1, s.Top - 1, s.Right + 1, s.Bottom + 1);
  canvas.SetColor(colour);
}

bool IsMakerKey(char key) {
  // The view's length leaves out the terminating null, so a LastKey of zero is not taken for a
  // menu key.
  return key == keys::kEsc || std::string_view("acdiprsuvxyz").find(key) != std::string_view::npos;
}

std::string StatusLine(const Workstation& ws, const MakerState& state) {
  const Angles& a = ws.ViewAngles;
  return "Preparing " + state.image_name + ":Obj:" + state.object.str() + "<" + FormatInteger(a.X) + "," +
         FormatInteger(a.Y) + "," + FormatInteger(a.Z) + ">Zoom:" + FormatShortReal(ws.MakerZoom) +
         " Depth:" + FormatShortReal(ws.MakerPerspective) + "\r";
}

std::string MenuText(const MakerState& state) {
  std::string text = state.status_line + "c.hoose object\ra.nimate " + state.object.str() +
                     "\rr.eady, this is it! Photo, please.\r\rModify ";
  if (!state.label.empty()) text += state.label + "(in steps of " + FormatInteger(state.step) + ")";
  text += "\rs.cale (zoom)\rx,y,z.rotation\rp.erspective ";
  // i and v are offered only with a label selected, matching Act, which ignores them without one.
  if (!state.label.empty()) {
    text += "\r\ri.ncrement(step) size\rv.Pick a " + state.label + " value ";
  }
  return text;
}

// The angle the label names, or nullptr for the zoom and the perspective.
std::int16_t* LabelledAngle(Workstation& ws, const std::string& label) {
  if (label == kRotationLabels[0]) return &ws.ViewAngles.X;
  if (label == kRotationLabels[1]) return &ws.ViewAngles.Y;
  if (label == kRotationLabels[2]) return &ws.ViewAngles.Z;
  return nullptr;
}

// Called after LabelledAngle has given nullptr, so a label that is not the zoom's is the
// perspective's.
double& LabelledReal(Workstation& ws, const std::string& label) {
  return label == kZoomLabel ? ws.MakerZoom : ws.MakerPerspective;
}

// "u" (sign +1) and "d" (sign -1).
void StepValue(Workstation& ws, const MakerState& state, int sign) {
  // Without this return an empty label would fall through both lookups and step the perspective.
  if (state.label.empty()) return;
  if (std::int16_t* angle = LabelledAngle(ws, state.label)) {
    *angle = TurnedAngle(*angle, sign * state.step);
  } else {
    // Steps are whole numbers: with step 2 and sign -1 a zoom of 5.0 becomes 3.0. A zoom that
    // lands on 0.0 makes the next drawing fit the object again.
    LabelledReal(ws, state.label) += sign * state.step;
  }
}

// The caller has ruled out an empty label, which would otherwise select the perspective here.
void PickValue(Workstation& ws, const MakerState& state) {
  const std::string prompt = state.status_line + "Pick a value for " + state.label + " (now ";
  if (std::int16_t* angle = LabelledAngle(ws, state.label)) {
    *angle = InputInteger(ws.screen, prompt + FormatInteger(*angle) + "):  ");  // taken as typed
  } else {
    double& value = LabelledReal(ws, state.label);
    value = InputReal(ws.screen, prompt + FormatShortReal(value) + "):  ");
  }
}

// Decides which value u, d, i and v work on from now on; the value itself stays as it is.
void Select(Screen& screen, MakerState& state, std::string_view help, std::string_view label) {
  screen.HelpText = help;
  state.label = label;
}

void TakePhoto(Workstation& ws, const ImagesLock& images, MakerState& state, const ObjectBase::LookupResult& drawn) {
  const PictureBlock block = ws.screen.CaptureImage('1');
  // A picture that could not be kept must not pass for taken, nor one cut
  // by the square for whole.
  const auto saved = ws.slides.SaveImage(block);
  if (!saved) {
    ShowMessage(ws.screen, saved.error().Message());
  } else {
    RecordImage(ws, images, *saved, drawn, ImageMakerSource());
  }
  if (saved && state.cut) {
    ShowMessage(ws.screen, "The drawing goes past the frame: image " + FormatInteger(ws.slides.ImageCount) +
                               " is saved as the frame shows it, cut at the frame. A smaller zoom keeps it whole.");
  }
  // The header and the panel name the number the next photograph gets.
  state.image_name = "Image " + FormatInteger(ws.slides.ImageCount + 1);
  ShowCurrent(ws, state.object.str());
}

void Act(Workstation& ws, const ImagesLock& images, MakerState& state, const ObjectBase::LookupResult& drawn) {
  const ObjectDef& object = *drawn.def;
  Screen& screen = ws.screen;
  switch (screen.LastKey) {
    case 'c':
      state.object = ChooseObject(ws, ws.ViewAngles, ws.MakerPerspective,
                                  state.status_line + "Choose new object (current:" + state.object.str() + "):  ");
      state.label.clear();
      screen.LastKey = '1';
      break;
    case 'a':
      Turntable(ws, 'h', ws.MakerZoom, ws.MakerPerspective, ws.ViewAngles, object);
      state.label.clear();
      screen.LastKey = 'a';
      break;
    case 'r': TakePhoto(ws, images, state, drawn); break;
    case 's': Select(screen, state, kHelp, kZoomLabel); break;
    case 'x':
    case 'y':
    case 'z': {
      const int axis = screen.LastKey - 'x';
      Select(screen, state, std::string(kRotationHelp[axis]) + state.object.str() + "   ", kRotationLabels[axis]);
      break;
    }
    case 'p': Select(screen, state, kPerspectiveHelp, kPerspectiveLabel); break;
    case 'u': StepValue(ws, state, +1); break;
    case 'd': StepValue(ws, state, -1); break;
    case 'i':
      if (state.label.empty()) break;
      state.step = InputInteger(screen, state.status_line + "Give the " + state.label + " increment (now " +
                                            FormatInteger(state.step) + "):  ");
      screen.LastKey = 'i';
      break;
    case 'v':
      if (state.label.empty()) break;
      PickValue(ws, state);
      screen.LastKey = 'v';
      break;
    default: break;  // Esc ends the image maker
  }
}

}  // namespace

void RecordImage(Workstation& ws, const ImagesLock& images, std::int16_t image, const ObjectBase::LookupResult& drawn,
                 std::string source) {
  ImageManifestRow row;
  row.image = image;
  if (drawn.def != nullptr && drawn.made == nullptr) row.object = ManifestObjectName(drawn.def->Name.str());
  row.angles = ws.ViewAngles;
  row.zoom = ws.MakerZoom;
  row.perspective = ws.MakerPerspective;
  row.source = std::move(source);
  if (const auto recorded = AppendImageManifestRow(images, row); !recorded) {
    ShowMessage(ws.screen, "Image " + FormatInteger(image) + " is saved, but " + std::string(kImageManifestFile) +
                               " did not take its row: " + recorded.error().Message() +
                               " Its slides are described by the image-number rule.");
  }
}

void ImageMaker(Workstation& ws, const ImagesLock& images, std::string_view image_number) {
  Screen& screen = ws.screen;
  MakerState state;
  state.image_name = "Image " + std::string(image_number);
  state.object = ChooseObject(ws, ws.ViewAngles, ws.MakerPerspective, "Choose object for " + state.image_name + ":  ");
  if (state.object.empty()) {  // an empty object base: nothing to photograph
    screen.LastKey = '1';
    return;
  }
  screen.HelpText = kHelp;
  do {
    ShortName name = state.object;
    std::int16_t index = 0;
    const ObjectBase::LookupResult object = ws.objects.Lookup(name, index);
    do {
      // Clipped: a negative or huge zoom must not paint over the other windows.
      screen.SelectWindow('1', true);
      if (state.auto_fit) {
        ws.MakerZoom = 0.0;
        state.auto_fit = false;
      }
      // A fitted drawing fits the square, but its name is written above it.
      const bool fitting = ws.MakerZoom == 0.0;
      const RenderResult drawn = Render(screen.Graphics(), ws.render_buffers, ws.objects, *object.def, kPhotographed,
                                        ws.ViewAngles, ws.MakerPerspective, ws.MakerZoom);
      state.cut = !fitting && !drawn.too_complex && DrawnOutsideSquare(screen.Graphics());
      MarkPhotographedSquare(screen.Graphics());
      // Built after the drawing, so that a fitted drawing shows the zoom it fitted.
      state.status_line = StatusLine(ws, state);
      screen.Ask(MenuText(state));
    } while (!IsMakerKey(screen.LastKey));
    Act(ws, images, state, object);
  } while (screen.LastKey != keys::kEsc);
  screen.LastKey = '1';
}

}  // namespace kaze
