/*
 * Finds a name already in use that matches the typed one except for letter case, looking through
 * the slides' answers first and the folder's logs after them. The first match is returned, even if
 * the exact typed name is in use as well.
 */
#include "protocol/SubjectNames.h"

#include <algorithm>
#include <cctype>

#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"

namespace kaze {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool DiffersInCaseOnly(std::string_view name, std::string_view subject) {
  return name != subject && SameIgnoringCase(name, subject);
}

}  // namespace

std::optional<std::string> NameDifferingInCaseOnly(const SlideBase& slides, const std::filesystem::path& folder,
                                                   std::string_view subject) {
  const std::string typed = LoggedName(subject);
  if (typed.empty()) return std::nullopt;
  for (const auto& slide : slides.Slides) {
    for (const SubjectAnswer& answer : slide->Answers) {
      if (std::string name = LoggedName(answer.Name.str()); DiffersInCaseOnly(name, typed)) return name;
    }
  }
  std::optional<std::string> found;
  constexpr std::size_t kSubject = AnswerLogColumn("subject");
  for (const FolderLog& log : FolderLogs(folder)) {
    // Once a name is found no further log is opened; a log that fails to read does not end the
    // search.
    if (found) break;
    if (!log.has_answers) continue;
    (void)ReadAnswerLogFile(log.answers, [&](const LoggedRow& row) {
      if (DiffersInCaseOnly(row.fields[kSubject], typed)) found = std::string(row.fields[kSubject]);
      return !found;
    });
  }
  return found;
}

}  // namespace kaze
