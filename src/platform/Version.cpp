/*
 * Hands out the version text that the build defines as KAZE_VERSION.
 */
#include "platform/Version.h"

#ifndef KAZE_VERSION
#error "KAZE_VERSION is set by the build from the project's VERSION"
#endif

namespace kaze {

std::string_view ProgramVersion() { return KAZE_VERSION; }

}  // namespace kaze
