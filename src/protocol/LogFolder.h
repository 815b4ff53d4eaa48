#pragma once
// Where the answer and session logs of a working folder are. Every run of the
// program writes its answer rows and its session rows to a pair of files of
// its own in the folder's logs/:
//
//   logs/answers-RUN.csv   logs/sessions-RUN.csv   (RUN: RunName, HOST-YYYYMMDDTHHMMSSZ-PID)
//
// so no two writers (processes, machines) ever share a file, and what lands
// in a file does not depend on the folder's locks or caches reaching every
// machine. answers.csv and sessions.csv at the top of the folder, the logs of
// earlier versions, are read beside them. Readers take every log of a folder
// as one: rows and sessions in the order their sessions started.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

constexpr std::string_view kLogFolder = "logs";

// The two files of one run, as names in the working folder.
struct RunLogs {
  std::string answers;
  std::string sessions;
};
RunLogs RunLogFiles(std::string_view run_name);

// One answer log of a folder with its session record: the top answers.csv
// and sessions.csv, or a run's pair. Either file of a run may be missing (a
// run that recorded no answer, a timing check), never both.
struct FolderLog {
  std::string answers;                  // the answer log's name, whether it is there or not
  bool has_answers = false;             // whether it is there
  std::optional<std::string> sessions;  // the session record, when it is there
};

// The logs of `folder` ("" for the working folder): the top pair first, then
// each run's in the order of their names. Names are the folder's joined with
// the file's; files are found ignoring case.
std::vector<FolderLog> FolderLogs(const std::filesystem::path& folder);

// Whether `name` is a run's answer log or session log by its file name.
bool IsRunAnswerLog(std::string_view file_name);
bool IsRunSessionLog(std::string_view file_name);
// The session log of a run's answer log, the answer log of a run's session
// log, in the same folder.
std::string RunPartner(const std::filesystem::path& file);

// The order of sessions in time: by the instant they began, a time that does
// not parse after every one that does, by its text.
using TimeOrderKey = std::tuple<bool, std::int64_t, std::string>;
TimeOrderKey TimeOrderOf(std::string_view session_started);

// The instant of an ISO 8601 time with an offset (2024-05-01T14:03:07+02:00)
// in seconds since the epoch; none for any other text.
std::optional<std::int64_t> IsoInstant(std::string_view text);

}  // namespace kaze
