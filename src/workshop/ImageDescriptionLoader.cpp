#include "workshop/ImageDescriptionLoader.h"

#include <string>

#include "objects/Render.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "slides/ImageDescriptions.h"
#include "workshop/ImageMaker.h"

namespace kaze {

namespace {

// An empty object word names nothing (Lookup would choose by position), so it
// draws like a name the base does not hold: no object. Gives what was drawn.
ObjectBase::LookupResult DrawDescribed(Workstation& ws, const ImageDesc& desc) {
  ShowStatus(ws);
  ws.screen.SelectWindow('1');
  ShortName name = desc.Object;
  std::int16_t index = 0;
  ObjectBase::LookupResult found;
  const ObjectDef nothing;
  const ObjectDef* def = &nothing;
  if (!name.empty()) {
    found = ws.objects.Lookup(name, index);
    if (found.def != nullptr) def = found.def;
  }
  Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *def, kPictureRect, ws.ViewAngles, ws.MakerPerspective,
         ws.MakerZoom);
  return found;
}

}  // namespace

std::size_t LoadImageDescriptions(Workstation& ws, const ImagesLock& lock, std::string_view name) {
  const std::string file_name = ImageDescriptionFileName(name);
  const auto bytes = files::ReadWhole(file_name);
  if (!bytes) {
    ShowMessage(ws.screen, bytes.error().Message());
    return 0;
  }
  const std::string_view text = AsText(*bytes);
  std::size_t made = 0;
  files::Directory images = ImageRun();  // the images' names are synced once, after the last
  for (const ImageDesc& desc : ParseImageDescriptions(text)) {
    ws.MakerZoom = desc.Zoom;
    ws.MakerPerspective = desc.Perspective;
    ws.ViewAngles = {desc.RotX, desc.RotY, desc.RotZ};
    const ObjectBase::LookupResult drawn = DrawDescribed(ws, desc);
    const auto saved = ws.slides.SaveImage(ws.screen.CaptureImage('1'), images);
    if (!saved) {
      (void)images.Sync();  // before the message waits for a key
      ShowMessage(ws.screen, Error{file_name, desc.Line, saved.error().Message()}.Message());
      break;
    }
    RecordImage(ws, lock, *saved, drawn, DescriptionSource(file_name, desc.Line));
    ++made;
  }
  return made;
}

}  // namespace kaze
