#pragma once
// Waiting for answer rows to reach an answer log, woken by inotify
// rather than polling: how the timing check (and the answer-time benchmark)
// know that a slide was answered and the next one is about to be shown.
#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/Clock.h"

namespace kaze {

class AnswerLogWatch {
 public:
  // The log's folder must be there; the log may be made later.
  explicit AnswerLogWatch(const std::filesystem::path& file);
  ~AnswerLogWatch();
  AnswerLogWatch(const AnswerLogWatch&) = delete;
  AnswerLogWatch& operator=(const AnswerLogWatch&) = delete;

  // Waits until the log holds `rows` complete rows after its header; the
  // time it saw them, or none when `timeout` passed first.
  std::optional<MonoTime> WaitForRows(std::size_t rows, MonoTime timeout);

 private:
  std::size_t Rows() const;

  std::filesystem::path file_;
  int inotify_ = -1;
};

}  // namespace kaze
