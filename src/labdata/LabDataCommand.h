#pragma once
// The command line of kaze-data, the lab's companion command: export-png,
// analyse and check, each with --help, run in the working directory or in the
// one given with -C DIR. Returns the exit status: 0 done, 1 a problem with the
// data (named on err), 2 a command line that cannot be used.
#include <ostream>

namespace kaze::labdata {

int RunLabData(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
