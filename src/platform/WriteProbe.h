#pragma once
// Whether a file could be written now, found out without writing it: a session
// asks before its first slide, so that a folder that takes nothing is known
// before the subject sits down rather than after the test.
#include <string_view>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// Whether a record could be appended to the log `name`: the file found
// ignoring case opened for appending (and closed again), or, when there is
// none yet, nothing in the way of the name and a new file possible beside it.
// Nothing is written.
Expected<void, Error> CheckAppendable(std::string_view name);

// Whether a new file can be made in `folder` (empty: the working directory),
// as a save's temporary file is made: one is made there and removed at once.
Expected<void, Error> CheckCreatableIn(std::string_view folder);

}  // namespace kaze::files
