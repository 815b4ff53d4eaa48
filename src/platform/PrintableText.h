#pragma once
// Text from outside (a setting, a token of a file) shown in a one-line message.
#include <string>
#include <string_view>

namespace kaze {

// The text with every byte outside printable ASCII written as \xNN, so that a
// stray control character cannot garble the terminal.
std::string Printable(std::string_view text);

}  // namespace kaze
