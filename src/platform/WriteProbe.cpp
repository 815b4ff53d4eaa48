/*
 * Finds out by trying whether a file can be appended to or created, and reports the system's
 * reason when it cannot. CheckAppendable opens a log that exists; for one that does not, it checks
 * the name itself and then has CheckCreatableIn make and remove a probe file in the same folder.
 */
#include "platform/WriteProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileNames.h"
#include "platform/OutputTarget.h"

namespace kaze::files {

namespace {

Error ProbeError(int code, std::string_view action, std::string_view name) {
  return Error{std::string(name), 0,
               std::string(action) + " " + std::string(name) + ": " + std::generic_category().message(code), code};
}

// Unique within the machine: the process and a counter of its own.
std::string ProbeName() {
  static std::atomic<unsigned> counter{0};
  return ".kaze-probe-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

Expected<void, Error> CheckCreatableIn(std::string_view folder) {
  const std::filesystem::path probe =
      (folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder)) / ProbeName();
  // O_EXCL makes the open fail on a name already taken, so the unlink below removes only a file
  // made here.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Saved at once: building the strings below may change errno.
    const int code = errno;
    const std::string where = folder.empty() ? std::string("the working folder") : std::string(folder);
    return Unexpected(Error{std::string(folder), 0,
                            "Cannot make a file in " + where + ": " + std::generic_category().message(code), code});
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

Expected<void, Error> CheckAppendable(std::string_view name) {
  if (const auto found = FindIgnoringCase(name)) {
    // Without O_CREAT and O_TRUNC the open neither makes a file nor shortens the one found.
    const int fd = ::open(found->c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Unexpected(ProbeError(errno, "Cannot append to", name));
    ::close(fd);
    return {};
  }
  // A directory, a pipe or a link of that very name is where the log would go.
  if (const auto target = CheckOutputTarget(name); !target) return Unexpected(target.error());
  // For "logs/a.csv" the folder is "logs"; for a bare "a.csv" it is empty, which CheckCreatableIn
  // takes as the working directory.
  if (const auto creatable = CheckCreatableIn(std::filesystem::path(name).parent_path().string()); !creatable) {
    // Only the code is kept from the probe's error, so that the message names the log and not its
    // folder.
    return Unexpected(ProbeError(creatable.error().code, "Cannot create", name));
  }
  return {};
}

}  // namespace kaze::files
