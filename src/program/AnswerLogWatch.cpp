/*
 * Waits for an answer log to grow by counting its complete lines again after each wake-up. Inotify
 * events serve only as wake-ups, their content is dropped; the file itself decides.
 */
#include "program/AnswerLogWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/ReadFile.h"
#include "program/XTestKeys.h"

namespace kaze {

AnswerLogWatch::AnswerLogWatch(const std::filesystem::path& file) : file_(file) {
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // The folder is watched, not the file, because the log may not exist yet.
  if (inotify_ >= 0 && inotify_add_watch(inotify_, file.parent_path().c_str(), IN_MODIFY | IN_CREATE) < 0) {
    close(inotify_);
    inotify_ = -1;  // then it looks every millisecond
  }
}

AnswerLogWatch::~AnswerLogWatch() {
  if (inotify_ >= 0) close(inotify_);
}

std::optional<MonoTime> AnswerLogWatch::WaitForRows(std::size_t rows, MonoTime timeout) {
  const MonoTime give_up = MonotonicNow() + timeout;
  while (Rows() < rows) {
    if (MonotonicNow() > give_up) return std::nullopt;
    if (inotify_ < 0) {
      SleepUntil(MonotonicNow() + std::chrono::milliseconds(1));
      continue;
    }
    pollfd watch{inotify_, POLLIN, 0};
    // An event that came after the last count is still queued, so poll returns at once; the 20 ms
    // bound also lets the loop test its timeout.
    if (poll(&watch, 1, 20) > 0) {
      char events[4096];
      // Emptied before the next count, so a later row raises a new event. The descriptor is
      // non-blocking, which ends this loop.
      while (read(inotify_, events, sizeof events) > 0) {
      }
    }
  }
  return MonotonicNow();
}

std::size_t AnswerLogWatch::Rows() const {
  const auto bytes = files::ReadWhole(file_.string());
  if (!bytes) return 0;
  const std::string text(bytes->begin(), bytes->end());
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  // The header is not a row: three line ends make two rows. A line still without its "\r\n" is not
  // counted.
  return lines == 0 ? 0 : lines - 1;
}

}  // namespace kaze
