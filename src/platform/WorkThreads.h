#pragma once
// How many threads share a piece of work that splits into independent parts.
#include <future>
#include <system_error>
#include <utility>

namespace kaze {

// As many as the machine runs at once, at least one and at most `most`; one
// under a limit on address space (as batch systems set), which each thread's
// stack and heap would spend.
unsigned WorkThreads(unsigned most);

// `work` on a thread of its own when `threaded`; else, or when no thread can
// be had (a limit on threads), on the thread that asks for its result.
template <typename Work>
auto Soon(bool threaded, Work work) {
  if (threaded) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, std::move(work));
}

}  // namespace kaze
