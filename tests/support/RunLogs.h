#pragma once
// The logs the slide show's runs wrote in a working folder (LogFolder.h): for
// the tests whose library reaches protocol/.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <algorithm>

#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"
#include "support/TempWorkspace.h"

namespace kaze::testing {

// The runs' answer logs (`sessions`: session logs) of the folder, in the
// order of their names: the top answers.csv and sessions.csv left out.
inline std::vector<std::filesystem::path> RunLogsIn(const std::filesystem::path& folder, bool sessions = false) {
  std::vector<std::filesystem::path> found;
  for (const FolderLog& log : FolderLogs(folder)) {
    const std::filesystem::path file =
        sessions ? std::filesystem::path(log.sessions.value_or("")) : std::filesystem::path(log.answers);
    const bool run = sessions ? IsRunSessionLog(file.filename().string()) : IsRunAnswerLog(file.filename().string());
    if (run && std::filesystem::exists(file)) found.push_back(file);
  }
  return found;
}

// The text of the folder's one run's answer log (`sessions`: its session
// log); empty when no run wrote one, an exception when several did.
inline std::string RunLogText(const std::filesystem::path& folder = {}, bool sessions = false) {
  const auto logs = RunLogsIn(folder.empty() ? std::filesystem::path(".") : folder, sessions);
  if (logs.size() > 1) throw std::runtime_error("more than one run's log in " + folder.string());
  return logs.empty() ? std::string() : FileText(logs.front());
}

// Every row of the folder's answer logs (`sessions`: session logs) as one, in
// the order their sessions started (each file's in its order); a log that does
// not read is a test failure.
inline std::vector<std::vector<std::string>> FolderRows(const std::filesystem::path& folder = {},
                                                        bool sessions = false) {
  std::vector<std::vector<std::string>> rows;
  for (const FolderLog& log : FolderLogs(folder)) {
    if (sessions ? !log.sessions : !log.has_answers) continue;
    const auto read = sessions ? ReadSessionLogFile(*log.sessions) : ParseLogTableFile(kAnswerLogSchema, log.answers);
    if (!read) throw std::runtime_error(read.error().Message());
    for (const CsvRecord& row : read->rows) rows.push_back(row.fields);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return TimeOrderOf(a[0]) < TimeOrderOf(b[0]);  // session_started comes first in both tables
  });
  return rows;
}

}  // namespace kaze::testing
