#pragma once
// The image maker: one object, turned, zoomed and put in perspective by single
// keys, photographed from window `1` into the next numbered image with "r".
#include <string_view>

#include "protocol/ImageManifest.h"
#include "shell/Workstation.h"

namespace kaze {

// image_number: the number the next picture gets, as text. Uses and changes
// ws.MakerZoom, ws.MakerPerspective and ws.ViewAngles; returns with LastKey "1".
// Every photograph gets its row in the image manifest, under the lock of images/.
void ImageMaker(Workstation& ws, const ImagesLock& images, std::string_view image_number);

// The manifest row of the image just saved as `image`: the object drawn (none
// for a name the object base does not hold) at the maker's view, zoom and
// perspective. A row that cannot be written is said; the image stays, and
// its slides go by the image-number rule.
void RecordImage(Workstation& ws, const ImagesLock& images, std::int16_t image, const ObjectBase::LookupResult& drawn,
                 std::string source);

}  // namespace kaze
