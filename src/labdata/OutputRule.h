#pragma once
// Where kaze-data may write, beyond the file layer's rule (platform/OutputTarget.h):
// never onto a log. A workstation's answer and session logs are only ever
// appended to by its sessions and cannot be made again, so an output never
// goes onto an input, onto the answer or session log of a working directory
// the command reads (whether that log is there yet or not), nor onto an
// existing file named as a workstation's log; any other existing file is
// replaced only when the user says so (--force).
#include <optional>
#include <string>
#include <vector>

#include "labdata/Pooling.h"

namespace kaze::labdata {

// A file no output may take, and what it is ("an input", ...), for the message.
struct GuardedLog {
  std::string file;
  std::string what;
};

// The logs of a working directory: its answers.csv and sessions.csv.
std::vector<GuardedLog> LogsOfFolder(const std::string& folder);

// The inputs themselves, their session logs, and the logs of each input's folder.
std::vector<GuardedLog> LogsOfInputs(const std::vector<LogInput>& inputs);

// Why an output may not be written, and the exit status to end with.
struct OutputRefusal {
  int status = 0;
  std::string reason;
};

// The refusal of writing the file `output`, or nothing: one of `logs`, no
// ordinary file, an existing log of a workstation, or (without `force`) any
// existing file.
std::optional<OutputRefusal> RefuseOutputFile(const std::string& output, const std::vector<GuardedLog>& logs,
                                              bool force);

// The refusal of writing an export's files into `folder`, or nothing: a
// folder holding a workstation's log (the working directory itself), one
// that is no folder, or (without `force`) one that is not empty.
std::optional<OutputRefusal> RefuseOutputFolder(const std::string& folder, bool force);

}  // namespace kaze::labdata
