// The numbered image files images/IMA.<n>, one picture block each, shared by
// every slide base of the working directory.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/AtomicWrite.h"
#include "platform/DirectoryListing.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "slides/SlideBase.h"

namespace kaze {

namespace {

constexpr std::string_view kImageDirectory = "images";
constexpr std::string_view kImageMask = "images/ima.*";

bool IsImageNumber(int number) { return number >= 1 && number <= kMaxImageNumber; }

std::string ImageFileBaseName(std::int16_t number) { return "IMA." + FormatInteger(number); }

}  // namespace

std::string ImageFileName(std::int16_t number) {
  return std::string(kImageDirectory) + "/" + ImageFileBaseName(number);
}

files::Directory ImageRun() { return files::Directory(kImageDirectory, files::Durability::kNamesAtSync); }

std::int16_t CountImageFiles() {
  auto names = files::ListMatching(kImageMask);
  if (!names && names.error().code == ENOENT) {
    // A directory that cannot be made holds no images; SaveImage reports the problem.
    (void)files::MakeDirectory(kImageDirectory);
    names = files::ListMatching(kImageMask);
  }
  if (!names) return 0;
  return static_cast<std::int16_t>(std::min<std::size_t>(names->size(), std::numeric_limits<std::int16_t>::max()));
}

Expected<std::int16_t, Error> SlideBase::SaveImage(const PictureBlock& block) {
  files::Directory images(kImageDirectory, files::Durability::kEveryWrite);
  return SaveImage(block, images);
}

Expected<std::int16_t, Error> SlideBase::SaveImage(const PictureBlock& block, files::Directory& images) {
  if (block.size() != kPictureBlockSize) {
    return Unexpected(Error{{},
                            0,
                            "A picture of " + FormatInteger(static_cast<std::int64_t>(block.size())) +
                                " bytes cannot be an image: an image is " +
                                FormatInteger(static_cast<std::int64_t>(kPictureBlockSize)) + " bytes."});
  }
  if (const auto made = files::MakeDirectory(kImageDirectory); !made) return Unexpected(made.error());
  // Images are shared by every slide base of the directory: a number whose
  // file exists is passed over rather than the file replaced.
  for (int number = ImageCount + 1;; ++number) {
    if (!IsImageNumber(number)) {
      // A fourth digit would not fit the file name and the image would overwrite another.
      return Unexpected(Error{{},
                              0,
                              "No room for image " + FormatInteger(number) + ": images are numbered 1 to " +
                                  FormatInteger(kMaxImageNumber) + "."});
    }
    const auto image = static_cast<std::int16_t>(number);
    const auto written = images.WriteNew(ImageFileBaseName(image), block.data(), block.size());
    if (written) {
      ImageCount = image;
      return image;
    }
    if (written.error().code != EEXIST) return Unexpected(written.error());
  }
}

Expected<PictureBlock, Error> SlideBase::LoadImage(std::int16_t number) const {
  if (!IsImageNumber(number)) {
    return Unexpected(Error{{},
                            0,
                            "There is no image " + FormatInteger(number) + ": images are numbered 1 to " +
                                FormatInteger(kMaxImageNumber) + "."});
  }
  const std::string name = ImageFileName(number);
  auto bytes = files::ReadWhole(name);
  if (!bytes) {
    if (bytes.error().code == ENOENT) return Unexpected(Error{name, 0, "Image file " + name + " is missing.", ENOENT});
    return Unexpected(bytes.error());
  }
  if (bytes->size() < kPictureBlockSize) {
    return Unexpected(Error{name, 0,
                            "Image file " + name +
                                " is too short: " + FormatInteger(static_cast<std::int64_t>(bytes->size())) + " of " +
                                FormatInteger(static_cast<std::int64_t>(kPictureBlockSize)) + " bytes."});
  }
  // A longer file still starts with the block; whatever follows is not part of it.
  bytes->resize(kPictureBlockSize);
  return std::move(*bytes);
}

}  // namespace kaze
