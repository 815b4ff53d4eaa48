#pragma once
// Runs the real program in a working directory with the headless console and a
// key script, and collects its exit code and output.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kaze::testing {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // the text screen
  std::string err;
};

// `environment` is extra "NAME=value" words put before the command;
// `launcher`, when given, the command (with its arguments) that runs the
// program, such as one that runs it as another user.
ProgramResult RunHeadless(const std::filesystem::path& directory, std::string_view key_script,
                          std::string_view environment = "", std::string_view launcher = "");

// The program started headless in `directory` with `key_script` (written to
// keys.txt there), its output in stdout.txt and stderr.txt, for a test that
// ends it at a moment of its choosing. `environment` holds extra "NAME=value"
// entries. `tag`, for runs that share one directory, goes into those three
// names ("keys-TAG.txt", "stdout-TAG.txt", "stderr-TAG.txt"). The destructor
// kills a run that is still going and reaps it.
class HeadlessRun {
 public:
  HeadlessRun(const std::filesystem::path& directory, std::string_view key_script,
              const std::vector<std::string>& environment = {}, std::string_view tag = {});
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // SIGKILL now (harmless when the program has ended already), then reaps it.
  void Kill();
  // Waits for the end; the exit code, or -1 when a signal ended it.
  int Wait();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace kaze::testing
