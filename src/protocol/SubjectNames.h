#pragma once
// Subject names that a reader of the records would take for one: a name typed
// at the start of a session is held against the names already in use.
#include <optional>
#include <string>
#include <string_view>

#include "slides/SlideBase.h"

namespace kaze {

// A name in use that differs from `subject` in letter case alone ("A01" for
// "a01"), as the slide base's answers and the answer log `log_file` have it
// (trailing blanks trimmed, as in the log); none when there is none, and the
// log is not looked at when it cannot be read. The BIDS export and the
// analyses of the log take such names for one subject.
std::optional<std::string> NameDifferingInCaseOnly(const SlideBase& slides, std::string_view log_file,
                                                   std::string_view subject);

}  // namespace kaze
