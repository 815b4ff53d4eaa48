#include "labdata/ImageExport.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "platform/AtomicWrite.h"
#include "platform/DirectoryListing.h"
#include "platform/FileNames.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/ReadFile.h"
#include "platform/WorkThreads.h"
#include "slides/SlideBase.h"

namespace kaze::labdata {

Expected<IndexedPicture, Error> DecodePictureBlock(const PictureBlock& block) {
  if (block.size() != kPictureBlockSize)
    return Unexpected(Error{{},
                            0,
                            "not a picture block: " + FormatInteger(static_cast<std::int64_t>(block.size())) +
                                " bytes instead of " + FormatInteger(kPictureBlockSize)});
  const int width = (block[0] | (block[1] << 8)) + 1;
  const int height = (block[2] | (block[3] << 8)) + 1;
  if (width != kPictureSide || height != kPictureSide)
    return Unexpected(Error{{},
                            0,
                            "not a picture block: its header gives " + FormatInteger(width) + "x" +
                                FormatInteger(height) + " pixels instead of 295x295"});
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

// One image made ready to write: its PNG bytes, or why it cannot be exported.
struct PreparedImage {
  std::string target;
  std::vector<std::uint8_t> png;
  std::string failure;  // empty when png holds the file
};

PreparedImage Prepare(std::int16_t number, const std::string& name, const std::filesystem::path& out_dir, int scale) {
  PreparedImage prepared{ExportedImageName(number), {}, {}};
  const std::string source = "images/" + name;
  const auto bytes = files::ReadWhole(source);
  if (!bytes) {
    prepared.failure = bytes.error().Message();
    return prepared;
  }
  const auto picture = DecodePictureBlock(*bytes);
  if (!picture) {
    prepared.failure = source + ": " + picture.error().Message();
    return prepared;
  }
  auto encoded = EncodePng(Enlarge(*picture, scale), out_dir / prepared.target);
  if (!encoded) {
    prepared.failure = encoded.error().Message();
    return prepared;
  }
  prepared.png = std::move(*encoded);
  return prepared;
}

// Reading, decoding and compressing an image take some 1.4 ms, mostly in
// zlib, and every image is independent: a few threads prepare a batch of
// images at a time, and the files are written one after the other in image
// order, so the report is the same as one thread's. A batch bounds the memory
// (an enlarged picture per thread, the batch's compressed files).
constexpr unsigned kMostThreads = 4;
constexpr std::size_t kImagesPerBatch = 32;

std::vector<PreparedImage> PrepareBatch(std::span<const std::pair<std::int16_t, std::string>> batch,
                                        const std::filesystem::path& out_dir, int scale) {
  std::vector<PreparedImage> prepared(batch.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < batch.size(); i = next++)
      prepared[i] = Prepare(batch[i].first, batch[i].second, out_dir, scale);
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (unsigned t = 1; t < std::min<std::size_t>(WorkThreads(kMostThreads), batch.size()); ++t)
        helpers.emplace_back(work);
    } catch (const std::system_error&) {  // no more threads to be had: those there are do the rest
    }
    work();
  }  // the helpers are joined here
  return prepared;
}

}  // namespace

Expected<ExportReport, Error> ExportImages(const std::filesystem::path& out_dir, int scale) {
  const auto listed = files::ListMatching("images/ima.*");
  if (!listed) return Unexpected(listed.error());
  if (!std::filesystem::is_directory(out_dir)) {
    if (auto made = files::MakeDirectory(out_dir.string()); !made) return Unexpected(made.error());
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
  // Two files of one number (IMA.1, IMA.01, ima.1) would write one PNG twice,
  // the second over the first: neither is written, and both are named.
  for (auto first = images.begin(); first != images.end();) {
    const auto last =
        std::find_if(first, images.end(), [&first](const auto& image) { return image.first != first->first; });
    if (last - first > 1) {
      std::string named;
      for (auto it = first; it != last; ++it) named += (named.empty() ? "images/" : ", images/") + it->second;
      report.failures.push_back(named + ": one image number in " +
                                FormatInteger(static_cast<std::int64_t>(last - first)) +
                                " files; none of them is written to " + ExportedImageName(first->first));
      first = images.erase(first, last);
    } else {
      first = last;
    }
  }
  // The files can be made again from the images: none is synced on its own,
  // all of them at once at the end.
  files::Directory out(out_dir.string(), files::Durability::kAllAtSync);
  const std::span<const std::pair<std::int16_t, std::string>> all(images);
  for (std::size_t from = 0; from < all.size(); from += kImagesPerBatch) {
    const auto batch = all.subspan(from, std::min(kImagesPerBatch, all.size() - from));
    for (const PreparedImage& image : PrepareBatch(batch, out_dir, scale)) {
      if (!image.failure.empty()) {
        report.failures.push_back(image.failure);
        continue;
      }
      if (auto written = out.WriteAtomically(image.target, image.png.data(), image.png.size()); !written) {
        report.failures.push_back(written.error().Message());
        continue;
      }
      report.written.push_back(image.target);
    }
  }
  if (auto synced = out.Sync(); !synced) report.failures.push_back(synced.error().Message());
  return report;
}

}  // namespace kaze::labdata
