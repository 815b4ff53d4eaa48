#pragma once
// The one fatal error: carries the run-time error code that becomes the exit
// code (106 malformed number, 201 range, 203 heap, or the OS error number of a
// failed file operation) and a detail line naming the file, line and token.
#include <stdexcept>
#include <string>

#include "platform/ExitCodes.h"

namespace kaze {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace kaze
