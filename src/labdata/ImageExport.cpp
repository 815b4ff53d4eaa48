#include "labdata/ImageExport.h"

#include <algorithm>
#include <optional>

#include "platform/Files.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "slides/SlideBase.h"

namespace kaze::labdata {

Expected<IndexedPicture, std::string> DecodePictureBlock(const PictureBlock& block) {
  if (block.size() != kPictureBlockSize)
    return Unexpected(std::string("not a picture block: ") + FormatInteger(static_cast<std::int64_t>(block.size())) +
                      " bytes instead of " + FormatInteger(kPictureBlockSize));
  const int width = (block[0] | (block[1] << 8)) + 1;
  const int height = (block[2] | (block[3] << 8)) + 1;
  if (width != kPictureSide || height != kPictureSide)
    return Unexpected(std::string("not a picture block: its header gives ") + FormatInteger(width) + "x" +
                      FormatInteger(height) + " pixels instead of 295x295");
  // The one decoder of blocks is the graphics layer's PutImage.
  Framebuffer frame;
  Graphics graphics(frame);
  graphics.PutImage(0, 0, block);
  IndexedPicture picture{kPictureSide, kPictureSide, {}};
  picture.indices.reserve(static_cast<std::size_t>(kPictureSide) * kPictureSide);
  for (int y = 0; y < kPictureSide; ++y)
    picture.indices.insert(picture.indices.end(), frame.Row(y), frame.Row(y) + kPictureSide);
  return picture;
}

IndexedPicture Enlarge(const IndexedPicture& picture, int scale) {
  if (scale <= 1) return picture;
  IndexedPicture large{picture.width * scale, picture.height * scale, {}};
  large.indices.reserve(static_cast<std::size_t>(large.width) * large.height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(large.width));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < large.width; ++x)
      row[static_cast<std::size_t>(x)] = picture.indices[static_cast<std::size_t>(y) * picture.width + x / scale];
    for (int copy = 0; copy < scale; ++copy) large.indices.insert(large.indices.end(), row.begin(), row.end());
  }
  return large;
}

std::string ExportedImageName(std::int16_t number) {
  std::string digits = FormatInteger(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "IMA" + digits + ".png";
}

namespace {

// The image number of a file name "IMA.<n>" (any case), if it is one.
std::optional<std::int16_t> ImageNumber(const std::string& file_name) {
  const std::size_t dot = file_name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const auto number = ParseInteger(std::string_view(file_name).substr(dot + 1));
  if (!number || *number < 1 || *number > kMaxImageNumber) return std::nullopt;
  return static_cast<std::int16_t>(*number);
}

}  // namespace

Expected<ExportReport, std::string> ExportImages(const std::filesystem::path& out_dir, int scale) {
  const auto listed = files::ListMatching("images/ima.*");
  if (!listed) return Unexpected(listed.error().message);
  if (!std::filesystem::is_directory(out_dir)) {
    if (auto made = files::MakeDirectory(out_dir.string()); !made) return Unexpected(made.error().message);
  }
  std::vector<std::pair<std::int16_t, std::string>> images;
  ExportReport report;
  for (const std::string& name : *listed) {
    if (const auto number = ImageNumber(name)) {
      images.emplace_back(*number, name);
    } else {
      report.failures.push_back("images/" + name + ": not a numbered image file (IMA.1 to IMA.999)");
    }
  }
  std::sort(images.begin(), images.end());
  // The files can be made again from the images: none is synced on its own,
  // all of them at once at the end.
  files::Directory out(out_dir.string(), files::Durability::kAllAtSync);
  for (const auto& [number, name] : images) {
    const std::string source = "images/" + name;
    const auto bytes = files::ReadWhole(source);
    if (!bytes) {
      report.failures.push_back(bytes.error().message);
      continue;
    }
    const auto picture = DecodePictureBlock(*bytes);
    if (!picture) {
      report.failures.push_back(source + ": " + picture.error());
      continue;
    }
    const std::string target = ExportedImageName(number);
    const auto encoded = EncodePng(Enlarge(*picture, scale), out_dir / target);
    if (!encoded) {
      report.failures.push_back(encoded.error());
      continue;
    }
    if (auto written = out.WriteAtomically(target, encoded->data(), encoded->size()); !written) {
      report.failures.push_back(written.error().message);
      continue;
    }
    report.written.push_back(target);
  }
  if (auto synced = out.Sync(); !synced) report.failures.push_back(synced.error().message);
  return report;
}

}  // namespace kaze::labdata
