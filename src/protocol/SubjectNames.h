#pragma once
// Subject names that a reader of the records would take for one: a name typed
// at the start of a session is held against the names already in use.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "slides/SlideBase.h"

namespace kaze {

// A name in use that differs from `subject` in letter case alone ("A01" for
// "a01"), as the slide base's answers and the answer logs of `folder` have it
// ("" for the working folder; trailing blanks trimmed, as in the logs); none
// when there is none, and a log that cannot be read is not looked at. The BIDS export and the
// analyses of the log take such names for one subject.
std::optional<std::string> NameDifferingInCaseOnly(const SlideBase& slides, const std::filesystem::path& folder,
                                                   std::string_view subject);

}  // namespace kaze
