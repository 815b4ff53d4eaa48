/*
 * Joins message parts with commas, putting `last` before the final one; an empty list gives empty
 * text.
 */
#include "platform/ListedText.h"

namespace kaze {

std::string ListedText(const std::vector<std::string>& parts, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? last : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace kaze
