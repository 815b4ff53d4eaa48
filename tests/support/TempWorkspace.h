#pragma once
// A fresh working directory for one test: created under the system's temporary
// directory, made current, and removed (after returning to the old current
// directory) when the test ends.
#include <filesystem>
#include <string>
#include <string_view>

namespace kaze::testing {

class TempWorkspace {
 public:
  TempWorkspace();
  ~TempWorkspace();
  TempWorkspace(const TempWorkspace&) = delete;
  TempWorkspace& operator=(const TempWorkspace&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Copies the shipped default base (workspace/DEFLT.STR) into the workspace.
  void CopyDefaultBase(std::string_view as_name = "DEFLT.STR") const;
  void WriteFile(std::string_view name, std::string_view content) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The whole content of a file as bytes in a string; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

}  // namespace kaze::testing
