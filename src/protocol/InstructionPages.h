#pragma once
// The instructions of a session as pages of lines: the text's own line
// breaks kept, long lines wrapped at blanks, a word longer than a line cut.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaze {

using InstructionPage = std::vector<std::string>;

// The text (lines ended by LF) in lines of at most `columns` characters,
// `rows` lines a page; blank lines at the end of the text give no page of
// their own. An empty text gives one empty page, so that there is always a
// page to read before the start.
std::vector<InstructionPage> InstructionPages(std::string_view text, std::size_t columns, std::size_t rows);

// The text with every "{same}" and "{different}" replaced by the keys that
// answer yes and no under the session's key map, as "y or /" and "n or z".
std::string WithAnswerKeys(std::string_view text, bool keys_swapped);

}  // namespace kaze
