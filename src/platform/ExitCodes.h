#pragma once
// Every exit code of kaze and kaze-data, in one table.
namespace kaze {

namespace exit_code {
constexpr int kDone = 0;  // a normal end, a refused display, a finished command, a timing check that met its goals

// kaze
constexpr int kDefaultBaseMissing = 1;
constexpr int kBadSetting = 2;
constexpr int kKeyScriptExhausted = 3;
constexpr int kNewStudyRefused = 2;  // kaze --new-study: nothing was made

// kaze --timing-check
constexpr int kTimingGoalMissed = 1;  // or the check could not measure
constexpr int kTimingCannotRun = 2;   // no display, no key events, a command line that cannot be used

// kaze-data
constexpr int kDataProblem = 1;  // named on stderr
constexpr int kUsage = 2;        // a command line that cannot be used
}  // namespace exit_code

// The run-time error codes that end kaze as its exit code (besides the OS
// error number of a failed file operation).
namespace runtime_error_code {
constexpr int kInvalidNumber = 106;
constexpr int kRange = 201;
constexpr int kHeap = 203;
constexpr int kUnexpected = 255;  // an exception no other handler knows: a fault of ours
}  // namespace runtime_error_code

}  // namespace kaze
