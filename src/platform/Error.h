#pragma once
// Why an operation failed, for the user: the one shape of every expected
// failure (a file that cannot be read or written, bad input in a data file, a
// malformed text), carried in Expected<T, Error> and shown by Message().
// Fatal run-time errors are RuntimeError exceptions instead.
#include <cstddef>
#include <string>

namespace kaze {

struct Error {
  std::string file;        // the file at fault as it is on disk; empty when there is none
  std::size_t line = 0;    // 1-based line of the file or text at fault; 0 for the whole of it
  std::string reason;      // what is wrong; for the whole of a file it names the file itself
  int code = 0;            // the OS error number (errno), or the run-time error code of a bad number
  std::size_t column = 0;  // 1-based column in the line, where it is known; 0 otherwise

  // One line for the user, in the words of every command: "FILE:LINE: reason"
  // ("FILE:LINE:COLUMN: reason" where the column is known), "line N: reason"
  // when no file is known ("line N, column C: reason"), and the reason alone
  // for the whole of a file.
  std::string Message() const;
  // The file at fault does not exist.
  bool Missing() const;
};

}  // namespace kaze
