/*
 * Starts the program under test inside a given directory, by two routes. RunHeadless builds a
 * shell command, blocks until it ends and reads the redirected output back from files. HeadlessRun
 * forks and executes the binary with no shell between, so pid_ is the program's own process and a
 * signal hits it directly. A positive pid_ means a child not yet reaped; Wait resets it to -1, and
 * both Kill and the destructor rely on that.
 */
#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kaze::testing {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

ProgramResult RunHeadless(const std::filesystem::path& directory, std::string_view key_script,
                          std::string_view environment, std::string_view launcher) {
  const auto script = directory / "keys.txt";
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // program starts.
  std::ofstream(script, std::ios::binary) << key_script;
  const auto out = directory / "stdout.txt";
  const auto err = directory / "stderr.txt";
  // The paths are quoted, but environment and launcher go in bare so that the shell splits them
  // into words.
  const std::string command = "cd " + Quoted(directory) +
                              " && env -u KAZE_SUPPORT_CONTACT KAZE_VIDEO=headless KAZE_KEYS=keys.txt " +
                              std::string(environment) + " " + std::string(launcher) + " " + Quoted(KAZE_BINARY) +
                              " >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  ProgramResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = FileText(out);
  result.err = FileText(err);
  return result;
}

HeadlessRun::HeadlessRun(const std::filesystem::path& directory, std::string_view key_script,
                         const std::vector<std::string>& environment, std::string_view tag) {
  const auto named = [tag](std::string_view stem) {
    return std::string(stem) + (tag.empty() ? "" : "-") + std::string(tag) + ".txt";
  };
  const std::string keys = named("keys"), out_name = named("stdout"), err_name = named("stderr");
  std::ofstream(directory / keys, std::ios::binary) << key_script;
  // Everything the child needs is built before fork: after it, only calls that
  // are safe in a child of a possibly threaded parent.
  std::vector<std::string> entries;
  // Inherited KAZE_ settings are dropped so that the tester's own shell cannot alter the run; the
  // caller's entries come in last.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("KAZE_")) entries.emplace_back(text);
  }
  entries.emplace_back("KAZE_VIDEO=headless");
  entries.emplace_back("KAZE_KEYS=" + keys);
  entries.insert(entries.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // envp points into the strings of entries, so entries must not grow or change from here on.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string binary = KAZE_BINARY;
  const std::string place = directory.string();
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The output names are relative, so the directory change has to come first. _exit skips the
    // exit handlers and stdio buffers copied from the parent.
    if (chdir(place.c_str()) != 0) _exit(127);
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Copies made by dup2 lose O_CLOEXEC: 1 and 2 survive execve while the two originals close.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(binary.c_str(), argv, envp.data());
    _exit(127);
  }
}

HeadlessRun::~HeadlessRun() {
  if (pid_ > 0) Kill();
}

void HeadlessRun::Kill() {
  // kill with -1 would signal all processes the user may signal, so a reaped run must stop here.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);  // an ended but unreaped child is still ours: no other process is hit
  Wait();
}

int HeadlessRun::Wait() {
  if (pid_ > 0) {
    // A signal handled in this process can interrupt the wait, which is then simply resumed.
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace kaze::testing
