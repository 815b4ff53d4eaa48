#pragma once
// The file of a named base (objects, slides, image descriptions, options):
// the name cut to the eight characters of the lab's file names, then the
// extension.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kaze {

constexpr std::size_t kBaseFileNameLength = 8;

inline std::string BaseFileName(std::string_view base_name, std::string_view extension) {
  return std::string(base_name.substr(0, kBaseFileNameLength)) + std::string(extension);
}

// A base's name as the programs write it, in the files and in every log:
// upper case, as the workstation's name prompts take what is typed, so that
// "rot" typed at one PC and "ROT" at another, or given to kaze-data, name
// one base.
inline std::string BaseNameAsWritten(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace kaze
