#pragma once
// How many threads share a piece of work that splits into independent parts.
#include <algorithm>
#include <thread>

namespace kaze {

// As many as the machine runs at once, at least one and at most `most`.
inline unsigned WorkThreads(unsigned most) { return std::clamp(std::thread::hardware_concurrency(), 1u, most); }

}  // namespace kaze
