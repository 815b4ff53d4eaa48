/*
 * Wraps instruction text to a width and cuts the lines into pages, and fills the answer keys into
 * a text's placeholders. Keys and placeholders differ in length, so a text must be filled before
 * it is paged for its lines to fit.
 */
#include "protocol/InstructionPages.h"

#include <algorithm>
#include <utility>

#include "protocol/SessionPlan.h"

namespace kaze {

namespace {

// One line of the text wrapped: a break at the last blank that fits, the
// blank dropped; a word without one cut at the width.
void Wrap(std::string_view line, std::size_t columns, std::vector<std::string>& lines) {
  while (line.size() > columns) {
    // Looks one character past the width, so a word that exactly fills the line stays whole:
    // "hello world" at 5 columns breaks at the blank at index 5. A blank at index 0 does not
    // count, as it would yield an empty line.
    std::size_t cut = line.substr(0, columns + 1).find_last_of(' ');
    const bool at_blank = cut != std::string_view::npos && cut > 0;
    if (!at_blank) cut = columns;
    lines.emplace_back(line.substr(0, cut));
    line.remove_prefix(at_blank ? cut + 1 : cut);
  }
  lines.emplace_back(line);
}

}  // namespace

std::vector<InstructionPage> InstructionPages(std::string_view text, std::size_t columns, std::size_t rows) {
  // At least 1 each: with 0 columns Wrap would remove nothing per turn, and with 0 rows the page
  // loop would never advance.
  columns = std::max<std::size_t>(columns, 1);
  rows = std::max<std::size_t>(rows, 1);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Wrap(text.substr(0, end), columns, lines);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  std::vector<InstructionPage> pages;
  for (std::size_t first = 0; first < lines.size(); first += rows) {
    const auto from = lines.begin() + static_cast<std::ptrdiff_t>(first);
    pages.emplace_back(from, from + static_cast<std::ptrdiff_t>(std::min(rows, lines.size() - first)));
  }
  // Empty or all-blank text still gives one page, without lines.
  if (pages.empty()) pages.emplace_back();
  return pages;
}

std::string WithAnswerKeys(std::string_view text, bool keys_swapped) {
  const auto spoken = [keys_swapped](char answer) {
    const std::string keys = KeysAnswering(answer, keys_swapped);
    std::string words;
    for (const char key : keys) words += (words.empty() ? "" : " or ") + std::string(1, key);
    return words;
  };
  const std::pair<std::string_view, std::string> placeholders[] = {{"{same}", spoken('y')},
                                                                   {"{different}", spoken('n')}};
  // One pass from left to right: inserted keys are not searched again, and braces that start no
  // placeholder are copied as they are.
  std::string filled;
  while (!text.empty()) {
    bool replaced = false;
    for (const auto& [placeholder, keys] : placeholders) {
      if (text.starts_with(placeholder)) {
        filled += keys;
        text.remove_prefix(placeholder.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      filled += text.front();
      text.remove_prefix(1);
    }
  }
  return filled;
}

}  // namespace kaze
