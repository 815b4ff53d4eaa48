#pragma once
// The file of a named base (objects, slides, image descriptions, options):
// the name cut to the eight characters of the lab's file names, then the
// extension.
#include <cstddef>
#include <string>
#include <string_view>

namespace kaze {

constexpr std::size_t kBaseFileNameLength = 8;

inline std::string BaseFileName(std::string_view base_name, std::string_view extension) {
  return std::string(base_name.substr(0, kBaseFileNameLength)) + std::string(extension);
}

}  // namespace kaze
