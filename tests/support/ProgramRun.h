#pragma once
// Runs the real program in a working directory with the headless console and a
// key script, and collects its exit code and output.
#include <filesystem>
#include <string>
#include <string_view>

namespace kaze::testing {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // the text screen
  std::string err;
};

// `environment` is extra "NAME=value" words put before the command.
ProgramResult RunHeadless(const std::filesystem::path& directory, std::string_view key_script,
                          std::string_view environment = "");

}  // namespace kaze::testing
