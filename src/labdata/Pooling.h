#pragma once
// Answer logs of several workstations taken as one: the lab copies each PC's
// working directory (every log of it, LogFolder.h) and analyses, merges or
// exports them together. A row is one trial of one session: the same
// session_started, subject, slide_base and trial in two inputs (a folder
// copied twice) is one row, counted once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/Csv.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogAgreement.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

struct LogInput {
  std::string log;                         // the answer log, as the user named it (DIR/answers.csv for a folder)
  std::optional<std::string> sessions;     // its session record, when there is one
  std::string source;                      // what the user named: the working folder, the file (each download its own)
  bool has_rows = true;                    // false for a run that logged no answer: only its session record is read
  std::size_t columns = 0;                 // of its header row known to this version: 15, 19 or 20
  std::optional<std::size_t> session_log;  // its sessions.csv's place in PoolReport::session_logs, once read
};

// A row of a sessions.csv, with the file it came from.
struct PooledSession {
  std::string file;  // as given
  CsvRecord row;     // every column, in the order of kSessionLogColumns

  const std::string& Field(std::size_t column) const { return row.fields[column]; }
};

// What reading the inputs found, besides their rows.
struct PoolReport {
  std::vector<LogInput> inputs;
  std::size_t distinct_rows = 0;                     // each trial once
  std::size_t duplicate_rows = 0;                    // rows left out because another input has them
  std::vector<PooledSession> sessions;               // of every sessions.csv, each distinct row once
  std::vector<std::vector<CsvRecord>> session_logs;  // the rows of each sessions.csv read, every one
  std::vector<Error> notes;         // of the files read (LogTable's notes), each naming its file and line
  std::vector<std::string> checks;  // what the lab should look at, each naming its files

  // The distinct inputs the user named, as "a, b and c".
  std::string Names() const;
  // How many inputs the user named.
  std::size_t Sources() const;
};

struct PooledLog : PoolReport {
  // Every distinct row once (all the columns, as ParseAnswerLog gives them),
  // in time order: by the moment its session started, then as logged.
  std::vector<CsvRecord> rows;
  std::vector<std::size_t> row_input;  // the input of each row

  // The file and line of a row of `rows`, as an Error without its reason.
  Error Place(const CsvRecord& row) const;
};

// What a reader of StreamLogs makes of the rows of a stretch of one input.
class PooledRows {
 public:
  virtual ~PooledRows() = default;
  // Each row of the stretch in order, on a thread reading the stretch; the
  // views last for the call.
  virtual void Add(const LoggedRow& row) = 0;
  // In the inputs' order, on the calling thread, each distinct row: the
  // stretch's row `index` (of those added, from 0), of the session `session`
  // (session_started, subject and slide_base `key`) numbered from 0 in the
  // order the sessions first appear.
  virtual void Take(std::size_t index, std::size_t session, const SessionKey& key) = 0;
};
// The rows of a stretch of the input of this number.
using PooledRowsMaker = std::function<std::unique_ptr<PooledRows>(std::size_t input)>;

// Reads the inputs as PoolLogs does, in input order, each log in stretches
// read on several threads, handing each distinct row on instead of keeping it
// (a trial found again is compared with the first by a digest of its fields).
// The rows are not in time order: the sort key of a row is TimeOrderKey of
// its session_started.
constexpr std::size_t kLogStretchBytes = std::size_t{1} << 20;
Expected<PoolReport, Error> StreamLogs(std::vector<LogInput> inputs, const PooledRowsMaker& rows,
                                       std::size_t stretch_bytes = kLogStretchBytes);

using kaze::TimeOrderKey;
using kaze::TimeOrderOf;

// What each input names: a working folder, every log of it (FolderLogs; a
// name answers.csv stands for its folder's logs too), or an answer log, or
// else a folder of an online study's downloads, every *-answers.csv of it (an
// error when it has neither). A log's session record: a run's own, for a
// download NAME-answers.csv NAME-sessions.csv beside it, else the sessions.csv
// of the log's folder, when it is there.
Expected<std::vector<LogInput>, Error> ResolveInputs(const std::vector<std::string>& inputs);

// Reads the inputs. An error (naming the file and line) when one cannot be
// read or is no answer log, or when no input has a row. The checks: one
// subject name in sessions of two stations, one slide base name with two
// different slide_base_sha256, logs of different column sets, and rows of one
// trial that differ between inputs (the first is kept).
Expected<PooledLog, Error> PoolLogs(std::vector<LogInput> inputs);

// The distinct rows of every sessions.csv pooled so far.
using SeenSessionRows = std::set<std::vector<std::string>>;
// One sessions.csv's text (the file's, or a browser's download) taken into
// the pool: its rows into session_logs, each row not seen before into
// sessions, its notes. The error names the file and its line.
Expected<void, Error> PoolSessionLog(std::string_view text, const std::string& file, PoolReport& pooled,
                                     SeenSessionRows& seen);
// The checks of the pooled sessions: one subject name in sessions of two
// stations, one slide base name with two different hashes of its slides
// (slide_base_sha256 of "slides") in sessions of two stations.
void CheckSessions(PoolReport& pooled);

// The pooled rows as one answer log of the current format, header first.
std::string MergedLog(const PooledLog& pooled);

using kaze::IsoInstant;

}  // namespace kaze::labdata
