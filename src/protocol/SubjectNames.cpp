#include "protocol/SubjectNames.h"

#include <algorithm>
#include <cctype>

#include "platform/FileNames.h"
#include "protocol/AnswerLog.h"

namespace kaze {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool DiffersInCaseOnly(std::string_view name, std::string_view subject) {
  return name != subject && SameIgnoringCase(name, subject);
}

}  // namespace

std::optional<std::string> NameDifferingInCaseOnly(const SlideBase& slides, std::string_view log_file,
                                                   std::string_view subject) {
  const std::string typed = LoggedName(subject);
  if (typed.empty()) return std::nullopt;
  for (const auto& slide : slides.Slides) {
    for (const SubjectAnswer& answer : slide->Answers) {
      if (std::string name = LoggedName(answer.Name.str()); DiffersInCaseOnly(name, typed)) return name;
    }
  }
  if (!files::FindIgnoringCase(log_file)) return std::nullopt;
  std::optional<std::string> found;
  constexpr std::size_t kSubject = AnswerLogColumn("subject");
  const auto read = ReadAnswerLogFile(log_file, [&](const LoggedRow& row) {
    if (DiffersInCaseOnly(row.fields[kSubject], typed)) found = std::string(row.fields[kSubject]);
    return !found;
  });
  return read ? found : std::nullopt;
}

}  // namespace kaze
