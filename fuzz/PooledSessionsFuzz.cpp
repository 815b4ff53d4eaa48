// Session logs of pooled inputs (sessions.csv of the lab's PCs and of
// participants' browsers): any bytes, taken into the pool twice as two
// files, either fail with an error naming the file and a line, or give rows
// of every column, each distinct row once, with notes naming their file; the
// checks of the pooled sessions never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "labdata/Pooling.h"
#include "protocol/SessionLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kaze::labdata::PoolReport pooled;
  kaze::labdata::SeenSessionRows seen;
  const std::string files[] = {"pc1/sessions.csv", "online/p-sessions.csv"};
  for (const std::string& file : files) {
    const auto taken = kaze::labdata::PoolSessionLog(text, file, pooled, seen);
    if (!taken) {
      if (taken.error().file != file || taken.error().line == 0 || taken.error().reason.empty()) std::abort();
      return 0;
    }
  }
  if (pooled.session_logs.size() != 2 || pooled.session_logs[0].size() != pooled.session_logs[1].size()) std::abort();
  if (pooled.sessions.size() > pooled.session_logs[0].size()) std::abort();  // the second file's rows are repeats
  for (const auto& session : pooled.sessions)
    if (session.file != files[0] || session.row.fields.size() != kaze::kSessionLogColumnCount) std::abort();
  for (const auto& note : pooled.notes)
    if (note.line == 0 || note.Message().rfind(note.file + ":", 0) != 0) std::abort();
  kaze::labdata::CheckSessions(pooled);
  return 0;
}
