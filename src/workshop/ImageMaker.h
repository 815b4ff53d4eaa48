#pragma once
// The image maker: one object, turned, zoomed and put in perspective by single
// keys, photographed from window `1` into the next numbered image with "r".
#include <string_view>

#include "shell/Workstation.h"

namespace kaze {

// image_number: the number the next picture gets, as text. Uses and changes
// ws.MakerZoom, ws.MakerPerspective and ws.ViewAngles; returns with LastKey "1".
void ImageMaker(Workstation& ws, std::string_view image_number);

}  // namespace kaze
