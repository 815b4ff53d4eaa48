#pragma once
// The program's version: the project's VERSION in CMakeLists.txt, the one
// place it is set. The screens, the session log, the exports, the man pages
// and the Debian package all take it from there.
#include <string_view>

namespace kaze {

// "1.1", as the build gives it.
std::string_view ProgramVersion();

}  // namespace kaze
