#pragma once
// A fresh working directory for one test: created under the system's temporary
// directory, made current, and removed (after returning to the old current
// directory) when the test ends.
#include <filesystem>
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

}  // namespace kaze::testing
