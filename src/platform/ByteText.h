#pragma once
// Bytes read from a file as the text they hold, without a copy: the view
// lives as long as the bytes.
#include <cstdint>
#include <span>
#include <string_view>

namespace kaze {

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kaze
