/*
 * Gives a test its own current directory and helpers to fill it and read files back. The current
 * directory belongs to the whole process, so workspaces may nest but not overlap across threads.
 */
#include "support/TempWorkspace.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kaze::testing {

TempWorkspace::TempWorkspace() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kaze-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, hence the writable string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempWorkspace::~TempWorkspace() {
  // The error_code overloads report failures without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempWorkspace::CopyDefaultBase(std::string_view as_name) const {
  std::filesystem::copy_file(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR", path_ / as_name,
                             std::filesystem::copy_options::overwrite_existing);
}

void TempWorkspace::WriteFile(std::string_view name, std::string_view content) const {
  // A name such as images/IMA.1 needs its images folder made first.
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary);
  out << content;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kaze::testing
