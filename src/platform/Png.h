#pragma once
// PNG snapshots of the framebuffer: 640x480, 8-bit palette of the 16 VGA colours.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Expected.h"
#include "platform/Framebuffer.h"

namespace kaze {

// Writes the framebuffer; a message on failure.
Expected<void, std::string> WritePng(const Framebuffer& frame, const std::filesystem::path& path);

// Reads a PNG written by WritePng back into colour indices (row-major, 640x480).
Expected<std::vector<std::uint8_t>, std::string> ReadPngIndices(const std::filesystem::path& path);

}  // namespace kaze
