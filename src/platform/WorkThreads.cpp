/*
 * Chooses a thread count from the hardware's, or one when the address space is limited.
 */
#include "platform/WorkThreads.h"

#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace kaze {

namespace {

bool AddressSpaceLimited() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

unsigned WorkThreads(unsigned most) {
  if (AddressSpaceLimited()) return 1;
  // hardware_concurrency() may return 0 when it cannot tell; the lower bound makes that 1.
  // std::clamp needs `most` to be at least 1.
  return std::clamp(std::thread::hardware_concurrency(), 1u, most);
}

}  // namespace kaze
