#pragma once
// PNG export of the image files images/IMA.<n>: each picture block becomes
// IMA<nnn>.png (the number with three digits) in the 16-colour palette,
// every pixel enlarged to scale x scale.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/PictureBlock.h"
#include "platform/Png.h"

namespace kaze::labdata {

// The 295x295 square a picture block holds, or why the bytes are not one.
Expected<IndexedPicture, Error> DecodePictureBlock(const PictureBlock& block);

// Every pixel repeated scale times across and down (scale >= 1).
IndexedPicture Enlarge(const IndexedPicture& picture, int scale);

// "IMA007.png" for image 7.
std::string ExportedImageName(std::int16_t number);

struct ExportReport {
  std::vector<std::string> written;   // file names in out_dir, in image order
  std::vector<std::string> failures;  // one message per image file that could not be exported
};

// Exports every file images/IMA.* of the working directory into out_dir
// (created when missing, its parent must exist). A file that cannot be read,
// is not a picture block or has no image number is named in failures; the
// others are written all the same. An error only when nothing can start
// (no images directory, out_dir cannot be made). The files are synced to
// disk all at once, at the end (a failed sync is one more failure): they can
// be made again, so a power cut in the middle may leave some missing or empty.
Expected<ExportReport, Error> ExportImages(const std::filesystem::path& out_dir, int scale);

}  // namespace kaze::labdata
