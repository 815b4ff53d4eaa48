#pragma once
// kaze-data run in the test's own process, as the lab types it, with what it
// printed and its exit status.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/LabDataCommand.h"

namespace kaze::testing {

struct CommandRun {
  int status = 0;
  std::string out, err;
};

inline CommandRun KazeData(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "kaze-data");
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::ostringstream out, err;
  CommandRun run;
  const auto directory = std::filesystem::current_path();  // -C changes the process's directory
  run.status = labdata::RunLabData(static_cast<int>(argv.size()), argv.data(), out, err);
  std::filesystem::current_path(directory);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace kaze::testing
