#pragma once
// The command line of kaze-data, the lab's companion command: export-png,
// analyse and check, each with --help, run in the working directory or in the
// one given with -C DIR. Returns the exit status of platform/ExitCodes.h:
// kDone, kDataProblem (named on err) or kUsage.
#include <ostream>

namespace kaze::labdata {

int RunLabData(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
