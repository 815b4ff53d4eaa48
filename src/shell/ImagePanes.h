#pragma once
// An image shown in a picture window by its number.
#include <cstdint>

#include "shell/Workstation.h"

namespace kaze {

// Window `1` or `2` shows image `number`; when its file is missing or cannot be
// read the window is left empty but for "Image N missing", never showing a
// stale picture. True when the image was shown.
bool ShowImageNumber(Workstation& ws, char id, std::int16_t number);
// The same with the image already loaded (or its failure).
bool ShowLoadedImage(Workstation& ws, char id, std::int16_t number, const Expected<PictureBlock, Error>& block);

}  // namespace kaze
