#pragma once
// Several names in one sentence of a message.
#include <string>
#include <string_view>
#include <vector>

namespace kaze {

// "a", "a and b", "a, b and c" (`last` in place of " and ").
std::string ListedText(const std::vector<std::string>& parts, std::string_view last = " and ");

}  // namespace kaze
