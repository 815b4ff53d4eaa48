#pragma once
// PNG snapshots of the framebuffer: 640x480, 8-bit palette of the 16 VGA colours.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/Framebuffer.h"

namespace kaze {

// A picture of colour indices 0-15, row-major.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
};

// Writes the framebuffer; a message on failure.
Expected<void, Error> WritePng(const Framebuffer& frame, const std::filesystem::path& path);
// Writes a picture of any size in the same palette; a message on failure.
Expected<void, Error> WritePng(const IndexedPicture& picture, const std::filesystem::path& path);
// The bytes WritePng writes for the picture; `path` only names it in a message.
Expected<std::vector<std::uint8_t>, Error> EncodePng(const IndexedPicture& picture, const std::filesystem::path& path);

// Reads a non-interlaced palette PNG of any size back into colour indices.
Expected<IndexedPicture, Error> ReadPngPicture(const std::filesystem::path& path);

// Reads a PNG written by WritePng back into colour indices (row-major, 640x480).
Expected<std::vector<std::uint8_t>, Error> ReadPngIndices(const std::filesystem::path& path);

}  // namespace kaze
