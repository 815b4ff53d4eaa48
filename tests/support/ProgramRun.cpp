#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kaze::testing {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

ProgramResult RunHeadless(const std::filesystem::path& directory, std::string_view key_script,
                          std::string_view environment) {
  const auto script = directory / "keys.txt";
  std::ofstream(script, std::ios::binary) << key_script;
  const auto out = directory / "stdout.txt";
  const auto err = directory / "stderr.txt";
  const std::string command = "cd " + Quoted(directory) +
                              " && env -u KAZE_SUPPORT_CONTACT KAZE_VIDEO=headless KAZE_KEYS=keys.txt " +
                              std::string(environment) + " " + Quoted(KAZE_BINARY) + " >" +
                              Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  ProgramResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = FileText(out);
  result.err = FileText(err);
  return result;
}

}  // namespace kaze::testing
