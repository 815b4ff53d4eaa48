#pragma once
// The one fatal error: carries the run-time error code that becomes the exit
// code (106 malformed number, 201 range, 203 heap, or the OS error number of a
// failed file operation) and a detail line naming the file, line and token.
#include <stdexcept>
#include <string>

namespace kaze {

namespace runtime_error_code {
constexpr int kInvalidNumber = 106;
constexpr int kRange = 201;
constexpr int kHeap = 203;
constexpr int kUnexpected = 255;  // an exception no other handler knows: a fault of ours
}  // namespace runtime_error_code

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace kaze
