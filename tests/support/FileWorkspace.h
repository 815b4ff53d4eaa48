#pragma once
// The fixture of the file layer's tests: a fresh workspace with plain writes
// and reads beside the layer's own, and a listing that shows hidden entries,
// so that a stray temporary file shows; and a file size limit that makes a
// write fail halfway, as a full disk does.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempWorkspace.h"

namespace kaze::testing {

using Names = std::vector<std::string>;

class FileWorkspace : public ::testing::Test {
 protected:
  void Write(const std::filesystem::path& name, std::string_view content) const {
    std::ofstream out(workspace.Path() / name, std::ios::binary);
    out << content;
  }
  std::string Content(const std::filesystem::path& name) const {
    std::ifstream in(workspace.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every entry, hidden ones included.
  Names Entries(const std::filesystem::path& directory = ".") const {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(workspace.Path() / directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempWorkspace workspace;
};

// A full disk, even for root: the file size limit makes write() fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*old_handler_)(int);
  rlimit old_limit_{};
};

}  // namespace kaze::testing
