#pragma once
// kaze --new-study DIR: a study folder made from the shipped workspace, so a
// research assistant needs to know nothing of where the package put it.
#include <ostream>
#include <string_view>

namespace kaze {

// Copies the shipped workspace into `folder` (made when missing), never over
// an existing file; says what to type next. 0 when made, 2 when refused.
int RunNewStudy(std::string_view folder, std::ostream& out, std::ostream& err);

// The lines that tell how to make a study folder, for a start without DEFLT.STR.
std::string_view NewStudyHint();

}  // namespace kaze
