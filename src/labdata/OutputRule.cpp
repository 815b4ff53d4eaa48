/*
 * Decides whether an export may write to a given file or folder, and answers with a refusal (exit
 * status and message) or nothing. A caller builds the list of guarded logs from its inputs or
 * working directory and passes it to the file check, which runs its tests in order and returns the
 * first refusal. `force` is consulted last, so it lifts only the refusal of an ordinary existing
 * file or a folder that is not empty. Nothing is written or created here.
 */
#include "labdata/OutputRule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/DirectoryListing.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace {

namespace fs = std::filesystem;

// The sizes are compared first because std::equal reads as much of `b` as `a` is long. The casts
// keep a negative char out of std::tolower, which is undefined for it.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A bare name such as "out.csv" has an empty parent path, which names no folder on disk; "."
// stands in so the folder tests work.
fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Whether `output` names the file `log` is, or would be, there: the same file
// on disk, or the same name (ignoring case) in the same folder.
bool SamePlace(const std::string& output, const std::string& log) {
  if (files::SameFile(output, log)) return true;
  const fs::path a(output), b(log);
  // From here on a log that does not exist yet is caught: "d/Answers.csv" matches
  // "./d/answers.csv" when both folders are the same one on disk.
  if (!SameIgnoringCase(a.filename().string(), b.filename().string())) return false;
  std::error_code error;
  return fs::equivalent(FolderOf(a), FolderOf(b), error);
}

// A workstation's log by its name, answers.csv or sessions.csv in any case.
std::optional<std::string_view> LogKind(const fs::path& file) {
  const std::string name = file.filename().string();
  if (SameIgnoringCase(name, kAnswerLogFile)) return "answer log";
  if (SameIgnoringCase(name, kSessionLogFile)) return "session log";
  return std::nullopt;
}

// A folder a workstation works in: its runs write their logs into logs/ there.
bool HoldsRunLogs(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder / kLogFolder, error);
}

OutputRefusal Usage(std::string reason) { return OutputRefusal{exit_code::kUsage, std::move(reason)}; }

}  // namespace

std::vector<GuardedLog> LogsOfFolder(const std::string& folder) {
  const fs::path at(folder);
  return {{(at / kAnswerLogFile).string(), "the answer log of the working directory " + folder},
          {(at / kSessionLogFile).string(), "the session log of the working directory " + folder}};
}

std::vector<GuardedLog> LogsOfInputs(const std::vector<LogInput>& inputs) {
  std::vector<GuardedLog> logs;
  for (const LogInput& input : inputs) {
    // The input goes in before its folder's logs: d/answers.csv is listed twice, and the search
    // for the first match then reports it as an input.
    logs.push_back({input.log, "an input (the answer log itself)"});
    if (input.sessions) logs.push_back({*input.sessions, "an input (the session log beside " + input.log + ")"});
    for (GuardedLog& log : LogsOfFolder(FolderOf(input.log).string())) logs.push_back(std::move(log));
  }
  return logs;
}

std::optional<OutputRefusal> RefuseOutputFile(const std::string& output, const std::vector<GuardedLog>& logs,
                                              bool force) {
  const auto guarded =
      std::find_if(logs.begin(), logs.end(), [&output](const GuardedLog& log) { return SamePlace(output, log.file); });
  if (guarded != logs.end()) return Usage(output + " is " + guarded->what + "; it is never written over");
  const fs::path target(output);
  const std::string name = target.filename().string();
  if (IsRunAnswerLog(name) || IsRunSessionLog(name))
    return Usage(output + " is a workstation run's log; it is never written over (name a new file)");
  // Refused even when no such file exists yet, since a later run there would use the name.
  if (const auto kind = LogKind(target); kind && HoldsRunLogs(FolderOf(target)))
    return Usage(output + " is where a workstation's " + std::string(*kind) +
                 " goes in its working directory; it is never written there (name a new file)");
  // A device, a FIFO or /dev/stdout would be replaced by a file (or fed a PNG).
  if (const auto checked = files::CheckOutputTarget(output); !checked)
    return OutputRefusal{exit_code::kDataProblem, checked.error().Message()};
  // Past this point something exists under the name in some case, so a log's name is refused
  // whatever `force` says.
  if (!files::FindIgnoringCase(output)) return std::nullopt;
  if (const auto kind = LogKind(output))
    return Usage(output + " is a workstation's " + std::string(*kind) + "; it is never written over (name a new file)");
  if (!force) return Usage(output + " exists; --force replaces it");
  return std::nullopt;
}

std::optional<OutputRefusal> RefuseOutputFolder(const std::string& folder, bool force) {
  std::error_code error;
  if (fs::equivalent(folder, ".", error))
    return Usage(folder + " is the working directory itself; the export goes into a folder of its own");
  for (const std::string_view log : {kAnswerLogFile, kSessionLogFile}) {
    const std::string file = (fs::path(folder) / log).string();
    if (files::FindIgnoringCase(file))
      return Usage(folder + " holds a workstation's log (" + file + "); the export goes into a folder of its own");
  }
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    return Usage(folder + " exists and is not a folder");
  const auto listed = files::ListMatching((fs::path(folder) / "*").string());
  // On an error is_empty gives false, so a folder that cannot be read counts as holding files.
  const bool holds_files =
      (listed && !listed->empty()) || (fs::is_directory(folder, error) && !fs::is_empty(folder, error));
  if (holds_files && !force) return Usage(folder + " is not empty; --force writes the export over what is there");
  return std::nullopt;
}

}  // namespace kaze::labdata
