#pragma once
// Making images in bulk from an image description file (name + ".IDF"): one
// image per description line, drawn in window `1` with the line's view,
// captured and saved as the next image file.
#include <cstddef>
#include <string_view>

#include "protocol/ImageManifest.h"
#include "shell/Workstation.h"

namespace kaze {

// Every description line sets MakerZoom, MakerPerspective and ViewAngles (a
// zoom of 0 draws the fitted wire frame and leaves the fitted zoom), then the
// status panel is redrawn, the object drawn in window `1`, captured and saved
// through SaveImage, as one run: each image file is synced when it is saved,
// the names in images/ once, after the last image (or the failed one). A file that cannot be read, or an image that
// cannot be saved (no number left up to 999, a write error), gives a message in window `m` and "Press any key... "; the
// latter names the line, stops the file and keeps the images made before it. Every image gets its row in the image
// manifest, its source the file's name and the description's line. Returns
// the number of images made.
std::size_t LoadImageDescriptions(Workstation& ws, const ImagesLock& images, std::string_view name);

}  // namespace kaze
