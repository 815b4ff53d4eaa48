/*
 * Builds and recognises the file names of run logs, pairs the files found in a folder by their
 * run, and turns session start times into sortable keys. A name is tested by prefix and ending
 * first, and only then is the run cut out of it; that run is what joins an answer log to its
 * session log. Time texts are parsed by fixed positions, and one that fails still gets a key.
 */
#include "protocol/LogFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

#include "platform/DirectoryListing.h"
#include "platform/FileNames.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace kaze {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAnswersPrefix = "answers-";
constexpr std::string_view kSessionsPrefix = "sessions-";
constexpr std::string_view kEnding = ".csv";

// The size test comes first because std::equal reads as many characters of text as start has. The
// casts are needed since std::tolower is undefined for negative char values.
bool StartsIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool EndsIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && StartsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// Strictly longer, so the run is never empty: "answers-.csv" has 12 characters, 8 + 4, and is
// refused.
bool IsRunLog(std::string_view file_name, std::string_view prefix) {
  return file_name.size() > prefix.size() + kEnding.size() && StartsIgnoringCase(file_name, prefix) &&
         EndsIgnoringCase(file_name, kEnding);
}

// RUN of a run's file name.
std::string RunOf(std::string_view file_name) {
  // Expects a name that IsRunLog accepts for one of the prefixes; whatever is not an answer log is
  // cut as a session log. "answers-A.csv" leaves 13 - 8 - 4 = 1 character, "A".
  const std::size_t prefix = IsRunLog(file_name, kAnswersPrefix) ? kAnswersPrefix.size() : kSessionsPrefix.size();
  return std::string(file_name.substr(prefix, file_name.size() - prefix - kEnding.size()));
}

// Gives back the name as asked for, not the spelling found on disk.
std::optional<std::string> Present(const fs::path& name) {
  if (!files::FindIgnoringCase(name.string())) return std::nullopt;
  return name.string();
}

}  // namespace

RunLogs RunLogFiles(std::string_view run_name) {
  const fs::path folder(kLogFolder);
  const std::string run(run_name);
  return {(folder / (std::string(kAnswersPrefix) + run + std::string(kEnding))).string(),
          (folder / (std::string(kSessionsPrefix) + run + std::string(kEnding))).string()};
}

bool IsRunAnswerLog(std::string_view file_name) { return IsRunLog(file_name, kAnswersPrefix); }
bool IsRunSessionLog(std::string_view file_name) { return IsRunLog(file_name, kSessionsPrefix); }

std::string RunPartner(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string_view other = IsRunAnswerLog(name) ? kSessionsPrefix : kAnswersPrefix;
  return (file.parent_path() / (std::string(other) + RunOf(name) + std::string(kEnding))).string();
}

std::vector<FolderLog> FolderLogs(const fs::path& folder) {
  std::vector<FolderLog> logs;
  const fs::path top = folder / kAnswerLogFile;
  FolderLog first{top.string(), files::FindIgnoringCase(top.string()).has_value(), Present(folder / kSessionLogFile)};
  if (first.has_answers || first.sessions) logs.push_back(std::move(first));
  const fs::path runs = folder / kLogFolder;
  const auto listed = files::ListMatching((runs / "*.csv").string());
  // When the listing fails, the top pair found so far is still returned.
  if (!listed) return logs;
  std::map<std::string, FolderLog> by_run;  // in the order of the names
  for (const std::string& name : *listed) {
    const bool answers = IsRunAnswerLog(name);
    if (!answers && !IsRunSessionLog(name)) continue;
    const std::string run = RunOf(name);
    // Creates the entry at the run's first file and finds it again at the second, so the listing
    // order does not matter.
    FolderLog& log = by_run[run];
    if (answers) {
      log.answers = (runs / name).string();
      log.has_answers = true;
    } else {
      log.sessions = (runs / name).string();
      // Keeps the answer log named even if it is absent; should it be listed later, its listed
      // name replaces this one.
      if (log.answers.empty()) log.answers = RunPartner(runs / name);
    }
  }
  for (auto& [run, log] : by_run) logs.push_back(std::move(log));
  return logs;
}

std::optional<std::int64_t> IsoInstant(std::string_view text) {
  // 2024-05-01T14:03:07+02:00: 25 characters, the offset Z or +HH:MM / -HH:MM.
  const auto digits = [&text](std::size_t at, std::size_t count) -> std::optional<int> {
    // This bound lets the offset below be read before the text's full length is checked.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  // 20 characters is the shortest form, ending in Z; the length is tested first so that the
  // indexing stays within the text.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  int offset_minutes = 0;
  if (text.substr(19) != "Z") {
    const auto offset_hours = digits(20, 2), offset_rest = digits(23, 2);
    if (text.size() != 25 || (text[19] != '+' && text[19] != '-') || text[22] != ':' || !offset_hours || !offset_rest)
      return std::nullopt;
    // Signed minutes east of UTC: "-05:30" gives -(5 * 60 + 30) = -330.
    offset_minutes = (text[19] == '-' ? -1 : 1) * (*offset_hours * 60 + *offset_rest);
  }
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Rejects days the calendar lacks, such as 30 February. Second 60 is let through for leap
  // seconds and counts as second 0 of the next minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  // The offset is subtracted to reach UTC: 1970-01-02T01:00:00+02:00 gives 86400 + 3600 - 7200 =
  // 82800.
  return days * 86400 + *hour * 3600 + *minute * 60 + *second - offset_minutes * 60;
}

TimeOrderKey TimeOrderOf(std::string_view session_started) {
  const auto instant = IsoInstant(session_started);
  // False sorts before true, which puts parsed times first. Their text stays empty, so one instant
  // written with two offsets gives equal keys.
  return {!instant, instant.value_or(0), instant ? std::string() : std::string(session_started)};
}

}  // namespace kaze
