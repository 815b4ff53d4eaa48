#include "labdata/Pooling.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "labdata/WebExport.h"
#include "platform/DirectoryListing.h"
#include "platform/FileNames.h"
#include "platform/ListedText.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/ReadFile.h"
#include "platform/WorkThreads.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogAgreement.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace fs = std::filesystem;

namespace {

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The file beside `log` (or in the folder `log`) called `name`, found ignoring case.
std::optional<std::string> Beside(const fs::path& folder, std::string_view name) {
  // The path goes back with `name` as spelt by the caller, not as found on disk, so StreamLogs
  // looks it up again before it compares paths.
  const fs::path wanted = folder / name;
  if (!files::FindIgnoringCase(wanted.string())) return std::nullopt;
  return wanted.string();
}

// The session record of an answer log: an online study's BASE-ID-TIME-sessions.csv
// beside its BASE-ID-TIME-answers.csv, else the sessions.csv of the log's folder.
std::optional<std::string> SessionsOf(const fs::path& log) {
  const std::string name = log.filename().string();
  if (IsRunAnswerLog(name)) {
    const std::string own = RunPartner(log);
    if (files::FindIgnoringCase(own)) return own;
  }
  if (name.size() > kWebAnswersEnding.size() && name.ends_with(kWebAnswersEnding)) {
    const std::string stem = name.substr(0, name.size() - kWebAnswersEnding.size());
    if (auto own = Beside(log.parent_path(), stem + std::string(kWebSessionsEnding))) return own;
  }
  return Beside(log.parent_path(), kSessionLogFile);
}

// A trial as written in its session's rows: a small number as it is written
// (no sign, no leading zero: two such texts are the same exactly when their
// numbers are), none for any other text.
std::optional<std::uint32_t> TrialNumber(std::string_view text) {
  const bool plain = !text.empty() && text.size() <= 9 && (text[0] != '0' || text.size() == 1) &&
                     std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  if (!plain) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

// The fields' hashes combined in order, each with its length, without
// copying the row: a trial found again is compared with its first row by it.
std::uint64_t Digest(std::span<const std::string_view> fields) {
  std::uint64_t digest = 0x9e3779b97f4a7c15ull;
  for (const std::string_view field : fields) {
    const std::uint64_t h = std::hash<std::string_view>{}(field) ^ (field.size() * 0xff51afd7ed558ccdull);
    digest = (digest ^ h) * 0xc4ceb9fe1a85ec53ull;
    digest ^= digest >> 29;
  }
  return digest;
}

// The sessions and trials read so far. A trial is kept by its session's
// number and its own, with the input it came from and a digest of its fields,
// so that a log of millions of rows needs 8 bytes for each: a small trial
// number in its session's table, indexed by the number (the rows of a session
// number their trials 1, 2, ...), any other text in a map of its own. The rows
// of one session come one after another: a session's table is cut to its
// size when the rows move on to another.
class TrialIndex {
 public:
  // The number of a session (session_started, subject, slide_base), taking
  // its fields when it is new.
  std::size_t SessionOf(SessionKey&& session) {
    const std::uint64_t hash = HashOf(session);
    auto [at, end] = sessions_.equal_range(hash);
    for (; at != end; ++at)
      if (keys_[at->second] == session) break;
    const std::size_t number = at != end ? at->second : keys_.size();
    if (number == keys_.size()) {
      sessions_.emplace(hash, number);
      keys_.push_back(std::move(session));
    }
    if (last_session_ && *last_session_ != number && *last_session_ < tables_.size())
      tables_[*last_session_].shrink_to_fit();
    last_session_ = number;
    return number;
  }
  // The fields of each session, by its number.
  std::vector<SessionKey>& Sessions() { return keys_; }

  struct Repeat {
    std::size_t first_input = 0;
    bool differs = false;  // from the first row of the trial, in some field
  };
  // None when the row is its trial's first, now kept.
  // `number` is the trial's TrialNumber, else `text` is the trial as written.
  std::optional<Repeat> RepeatOf(std::size_t session, std::optional<std::uint32_t> number, std::string_view text,
                                 std::uint64_t digest, std::size_t input) {
    const Seen seen = Seen::Of(digest, input);
    if (number && *number < kTableTrials) {
      if (session >= tables_.size()) tables_.resize(session + 1);
      std::vector<Seen>& table = tables_[session];
      if (*number >= table.size()) table.resize(*number + 1);
      Seen& slot = table[*number];
      if (slot.Taken()) return slot.RepeatOf(seen);
      slot = seen;
      return std::nullopt;
    }
    key_.clear();
    Append(std::to_string(session));
    Append(number ? std::to_string(*number) : std::string(text));
    const auto [at, fresh] = other_.try_emplace(key_, seen);
    if (fresh) return std::nullopt;
    return at->second.RepeatOf(seen);
  }

 private:
  static constexpr std::uint32_t kTableTrials = 1u << 16;  // numbers below this are kept in a session's table

  // A trial's first row: 40 bits of its digest, its input (below 2^23) and
  // whether it was seen. Two rows of one trial that differ are told apart by
  // the digest but for one chance in 10^12.
  struct Seen {
    std::uint64_t bits = 0;
    static constexpr std::uint64_t kInputs = std::uint64_t{1} << 23;
    static Seen Of(std::uint64_t digest, std::size_t input) {
      return Seen{(digest & ~((kInputs << 1) - 1)) | (std::min<std::uint64_t>(input, kInputs - 1) << 1) | 1};
    }
    bool Taken() const { return (bits & 1) != 0; }
    std::size_t Input() const { return static_cast<std::size_t>((bits >> 1) & (kInputs - 1)); }
    Repeat RepeatOf(const Seen& again) const { return Repeat{Input(), (bits >> 24) != (again.bits >> 24)}; }
  };

  // Each part after its length, so no two lists of parts make one key.
  void Append(std::string_view part) {
    // Without the lengths, "ab" and "c" would make the same key as "a" and "bc", and two sessions
    // could become one.
    const std::uint64_t size = part.size();
    key_.append(reinterpret_cast<const char*>(&size), sizeof size);
    key_.append(part);
  }

  static std::uint64_t HashOf(const SessionKey& session) {
    const std::string_view parts[] = {std::get<0>(session), std::get<1>(session), std::get<2>(session)};
    return Digest(parts);
  }

  std::string key_;  // reused from key to key
  std::vector<SessionKey> keys_;
  std::unordered_multimap<std::uint64_t, std::size_t> sessions_;  // by their fields' digest
  std::optional<std::size_t> last_session_;
  std::vector<std::vector<Seen>> tables_;  // by session, by trial number
  std::unordered_map<std::string, Seen> other_;
};

// What StreamLogs keeps of the rows of a stretch of one input: each run of
// rows of one session with the session's fields, each row's trial and digest,
// beside the caller's rows.
class StretchRows : public TableStretchRows {
 public:
  explicit StretchRows(std::unique_ptr<PooledRows> rows) : rows_(std::move(rows)) {}

  void Add(const TableRow& row) override {
    const std::string_view started = row.fields[kStarted], subject = row.fields[kSubject],
                           base = row.fields[kSlideBase];
    if (runs_.empty() || std::get<0>(runs_.back().session) != started || std::get<1>(runs_.back().session) != subject ||
        std::get<2>(runs_.back().session) != base)
      runs_.push_back(Run{{std::string(started), std::string(subject), std::string(base)}, numbers_.size()});
    const std::string_view trial = row.fields[kTrial];
    const auto number = TrialNumber(trial);
    numbers_.push_back(number.value_or(kText));
    if (!number) texts_.emplace_back(trial);
    digests_.push_back(Digest(row.fields));
    rows_->Add(row);
  }

  std::size_t Rows() const { return numbers_.size(); }
  // The trial of each row in order: its number, or its text.
  std::optional<std::uint32_t> Number(std::size_t row) const {
    if (numbers_[row] == kText) return std::nullopt;
    return numbers_[row];
  }
  std::string_view NextText() { return texts_[next_text_++]; }

  struct Run {
    SessionKey session;
    std::size_t first = 0;  // row
  };
  std::vector<Run> runs_;
  std::vector<std::uint64_t> digests_;
  std::unique_ptr<PooledRows> rows_;

 private:
  static constexpr std::uint32_t kText = static_cast<std::uint32_t>(-1);
  std::vector<std::uint32_t> numbers_;  // kText for a trial that is no TrialNumber
  std::vector<std::string> texts_;      // of those, in order
  std::size_t next_text_ = 0;
  static constexpr std::size_t kStarted = AnswerLogColumn("session_started");
  static constexpr std::size_t kSubject = AnswerLogColumn("subject");
  static constexpr std::size_t kSlideBase = AnswerLogColumn("slide_base");
  static constexpr std::size_t kTrial = AnswerLogColumn("trial");
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// For each value of `group` the values of `field` that occur with it, and the files of each.
using Occurrences = std::map<std::string, std::map<std::string, std::set<std::string>>>;
Occurrences Collect(const std::vector<PooledSession>& sessions, std::size_t group, std::size_t field) {
  Occurrences found;
  for (const PooledSession& s : sessions) {
    if (s.Field(SessionLogColumn("event")) == kTimingCheckEvent) continue;  // a machine's self-test, no session
    if (s.Field(group).empty() || s.Field(field).empty()) continue;
    found[s.Field(group)][s.Field(field)].insert(s.file);
  }
  return found;
}

std::string Listed(const std::map<std::string, std::set<std::string>>& values) {
  std::vector<std::string> parts;
  parts.reserve(values.size());
  for (const auto& [value, where] : values)
    parts.push_back(value + " (" + ListedText(std::vector<std::string>(where.begin(), where.end())) + ")");
  return ListedText(parts);
}

}  // namespace

void CheckSessions(PoolReport& pooled) {
  for (const auto& [subject, stations] :
       Collect(pooled.sessions, SessionLogColumn("subject"), SessionLogColumn("station"))) {
    if (stations.size() < 2) continue;
    pooled.checks.push_back("subject " + Quoted(subject) + " in sessions of " + Count(stations.size()) +
                            " stations: " + Listed(stations) + ": two people, or one person twice?");
  }
  // Only hashes of the slides tell one study from another (a hash of the file
  // changed with every saved session), and only between stations: one PC
  // whose slides were edited between sessions ran one base all the same.
  std::vector<PooledSession> hashed_slides;
  for (const PooledSession& s : pooled.sessions)
    if (s.Field(SessionLogColumn("slide_base_sha256_of")) == kSlidesHash) hashed_slides.push_back(s);
  const Occurrences stations_of_base =
      Collect(hashed_slides, SessionLogColumn("slide_base"), SessionLogColumn("station"));
  for (const auto& [base, sums] :
       Collect(hashed_slides, SessionLogColumn("slide_base"), SessionLogColumn("slide_base_sha256"))) {
    if (sums.size() < 2 || stations_of_base.at(base).size() < 2) continue;
    pooled.checks.push_back("slide base " + Quoted(base) + " with " + Count(sums.size()) +
                            " different slide_base_sha256: " + Listed(sums) + ": the bases differ between PCs");
  }
}

Expected<void, Error> PoolSessionLog(std::string_view text, const std::string& file, PoolReport& pooled,
                                     SeenSessionRows& seen) {
  auto log = ParseSessionLog(text, file);
  if (!log) return Unexpected(log.error());
  for (Error& note : log->Notes()) pooled.notes.push_back(std::move(note));
  for (const CsvRecord& row : log->rows)
    if (seen.insert(row.fields).second) pooled.sessions.push_back(PooledSession{file, row});
  pooled.session_logs.push_back(std::move(log->rows));
  return {};
}

namespace {

void CheckColumnSets(PoolReport& pooled) {
  std::set<std::size_t> sets;
  for (const LogInput& input : pooled.inputs)
    if (input.has_rows) sets.insert(input.columns);
  if (sets.size() < 2) return;
  std::vector<std::string> parts;
  for (const LogInput& input : pooled.inputs)
    if (input.has_rows) parts.push_back(input.log + " " + Count(input.columns) + " columns");
  pooled.checks.push_back("logs of different column sets: " + ListedText(parts) +
                          "; an older log's rows are read as its sessions ran (measured, file order, standard keys, "
                          "no help shown)");
}

Expected<void, Error> ReadSessions(PoolReport& pooled, const std::string& file, SeenSessionRows& seen) {
  const auto bytes = files::ReadWhole(file);
  if (!bytes) return Unexpected(bytes.error());
  return PoolSessionLog(Text(*bytes), file, pooled, seen);
}

// The distinct rows of every session record, in the order read.
std::vector<CsvRecord> SessionRecords(const PoolReport& pooled) {
  std::vector<CsvRecord> rows;
  for (const PooledSession& session : pooled.sessions) rows.push_back(session.row);
  return rows;
}

// Time order: sessions by the instant they began (a time that does not parse
// after every one that does, by its text), the rows of a session as logged.
void SortByTime(PooledLog& pooled) {
  // Positions are sorted instead of rows, so that `rows` and `row_input` can be put in the same
  // new order; Place depends on the two staying in step.
  std::vector<std::size_t> order(pooled.rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<TimeOrderKey> keys;
  for (const CsvRecord& row : pooled.rows) keys.push_back(TimeOrderOf(row.fields[AnswerLogColumn("session_started")]));
  // The sort must be stable: rows of one session have equal keys, and stability alone keeps them
  // as logged.
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<CsvRecord> rows;
  std::vector<std::size_t> inputs;
  for (const std::size_t i : order) {
    // Moving is possible because each position occurs once in `order`. It empties the old rows,
    // which are then replaced as a whole.
    rows.push_back(std::move(pooled.rows[i]));
    inputs.push_back(pooled.row_input[i]);
  }
  pooled.rows = std::move(rows);
  pooled.row_input = std::move(inputs);
}

}  // namespace

Error PooledLog::Place(const CsvRecord& row) const {
  const auto index = static_cast<std::size_t>(&row - rows.data());
  const std::string file = index < rows.size() ? inputs[row_input[index]].log : std::string("?");
  return Error{file, row.line, {}};
}

std::string PoolReport::Names() const {
  std::vector<std::string> names;
  for (const LogInput& input : inputs)
    if (std::find(names.begin(), names.end(), input.source) == names.end()) names.push_back(input.source);
  return ListedText(names);
}

std::size_t PoolReport::Sources() const {
  std::set<std::string> sources;
  for (const LogInput& input : inputs) sources.insert(input.source);
  return sources.size();
}

namespace {

// Every log of a working folder; none when it has none.
std::vector<LogInput> FolderInputs(const fs::path& folder, const std::string& source) {
  std::vector<LogInput> inputs;
  for (FolderLog& log : FolderLogs(folder)) {
    LogInput input;
    input.log = std::move(log.answers);
    input.sessions = std::move(log.sessions);
    input.source = source;
    input.has_rows = log.has_answers;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

bool IsTopAnswerLog(const fs::path& name) {
  std::string file = name.filename().string();
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return file == kAnswerLogFile;
}

}  // namespace

Expected<std::vector<LogInput>, Error> ResolveInputs(const std::vector<std::string>& names) {
  std::vector<LogInput> inputs;
  for (const std::string& name : names) {
    std::error_code error;
    const bool folder = fs::is_directory(name, error);
    if (folder || IsTopAnswerLog(name)) {
      auto logs = FolderInputs(folder ? fs::path(name) : fs::path(name).parent_path(), name);
      if (!logs.empty()) {
        for (LogInput& log : logs) inputs.push_back(std::move(log));
        continue;
      }
    }
    if (folder) {
      // A folder of an online study's downloads: each participant's log.
      const auto listed = files::ListMatching((fs::path(name) / "*.csv").string());
      std::size_t found = 0;
      for (const std::string& file : listed ? *listed : std::vector<std::string>{}) {
        if (!file.ends_with(kWebAnswersEnding)) continue;
        const fs::path log = fs::path(name) / file;
        inputs.push_back(LogInput{log.string(), SessionsOf(log), log.string(), true, 0, std::nullopt});
        ++found;
      }
      if (found == 0)
        return Unexpected(Error{name, 0,
                                name + ": no " + std::string(kAnswerLogFile) + " nor " + std::string(kLogFolder) +
                                    "/ in this folder, nor an online study's *" + std::string(kWebAnswersEnding)});
      continue;
    }
    LogInput input;
    input.log = name;
    input.sessions = SessionsOf(name);
    input.source = name;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

unsigned ReadingThreads() { return WorkThreads(8); }

Expected<PoolReport, Error> StreamLogs(std::vector<LogInput> inputs, const PooledRowsMaker& rows,
                                       std::size_t stretch_bytes) {
  PoolReport pooled;
  pooled.inputs = std::move(inputs);
  TrialIndex trials;
  std::set<std::pair<std::size_t, std::size_t>> differing;
  SeenSessionRows sessions_seen;
  std::map<fs::path, std::size_t> sessions_read;      // each sessions.csv read, by its place in session_logs
  std::vector<SessionKey>& keys = trials.Sessions();  // of each session of the rows, by its number
  std::vector<LoggedRows> logged;                     // the same
  for (std::size_t i = 0; i < pooled.inputs.size(); ++i) {
    LogInput& input = pooled.inputs[i];
    const auto take = [&](std::unique_ptr<TableStretchRows> taken) {
      auto& stretch = static_cast<StretchRows&>(*taken);
      for (std::size_t r = 0; r < stretch.runs_.size(); ++r) {
        const std::size_t session = trials.SessionOf(std::move(stretch.runs_[r].session));
        if (session == logged.size()) logged.emplace_back();
        logged[session].beside_a_record = logged[session].beside_a_record || input.sessions.has_value();
        const std::size_t end = r + 1 < stretch.runs_.size() ? stretch.runs_[r + 1].first : stretch.Rows();
        for (std::size_t row = stretch.runs_[r].first; row < end; ++row) {
          const auto number = stretch.Number(row);
          const std::string_view text = number ? std::string_view() : stretch.NextText();
          if (const auto repeat = trials.RepeatOf(session, number, text, stretch.digests_[row], i)) {
            ++pooled.duplicate_rows;
            if (repeat->differs) differing.emplace(repeat->first_input, i);
            continue;
          }
          ++pooled.distinct_rows;
          ++logged[session].rows;
          stretch.rows_->Take(row, session, keys[session]);
        }
      }
      return true;
    };
    if (input.has_rows) {
      const StretchedRead read{.threads = ReadingThreads(),
                               .stretch_bytes = stretch_bytes,
                               .rows = [&rows, i] { return std::make_unique<StretchRows>(rows(i)); },
                               .take = take};
      const auto log = ReadAnswerLogFileInStretches(input.log, read);
      if (!log) return Unexpected(log.error());
      input.columns = log->header_columns - log->unknown_columns.size();
      for (Error& note : log->Notes()) pooled.notes.push_back(std::move(note));
    }
    // One folder's sessions.csv serves every log in it.
    if (input.sessions) {
      std::error_code error;
      const auto found = files::FindIgnoringCase(*input.sessions);
      const fs::path canonical = found ? fs::weakly_canonical(*found, error) : fs::path(*input.sessions);
      const auto [read, fresh] = sessions_read.try_emplace(canonical, pooled.session_logs.size());
      if (fresh) {
        if (auto taken = ReadSessions(pooled, *input.sessions, sessions_seen); !taken) return Unexpected(taken.error());
      }
      input.session_log = read->second;
    }
  }
  if (pooled.distinct_rows == 0) return Unexpected(Error{{}, 0, pooled.Names() + ": no answer rows"});
  CheckSessions(pooled);
  CheckColumnSets(pooled);
  std::map<SessionKey, LoggedRows> by_key;
  for (std::size_t s = 0; s < keys.size(); ++s) by_key.emplace(std::move(keys[s]), logged[s]);
  for (std::string& disagreement : SessionDisagreements(SummariseSessions(SessionRecords(pooled)), by_key))
    pooled.checks.push_back(std::move(disagreement));
  for (const auto& [first, second] : differing)
    pooled.checks.push_back("rows of one trial (session_started, subject, slide_base, trial) differ between " +
                            pooled.inputs[first].log + " and " + pooled.inputs[second].log + "; the first is kept");
  return pooled;
}

namespace {

// Each row kept whole.
class WholeRows : public PooledRows {
 public:
  WholeRows(PooledLog& pooled, std::size_t input) : pooled_(pooled), input_(input) {}
  void Add(const LoggedRow& row) override {
    rows_.push_back(CsvRecord{row.line, {row.fields.begin(), row.fields.end()}, row.ended});
  }
  void Take(std::size_t index, std::size_t, const SessionKey&) override {
    pooled_.rows.push_back(std::move(rows_[index]));
    pooled_.row_input.push_back(input_);
  }

 private:
  PooledLog& pooled_;
  std::size_t input_;
  std::vector<CsvRecord> rows_;
};

}  // namespace

Expected<PooledLog, Error> PoolLogs(std::vector<LogInput> inputs) {
  PooledLog pooled;
  auto report = StreamLogs(std::move(inputs),
                           [&pooled](std::size_t input) { return std::make_unique<WholeRows>(pooled, input); });
  if (!report) return Unexpected(report.error());
  static_cast<PoolReport&>(pooled) = std::move(*report);
  SortByTime(pooled);
  return pooled;
}

std::string MergedLog(const PooledLog& pooled) {
  std::string text = AnswerLogHeader();
  for (const CsvRecord& row : pooled.rows) text += CsvLine(row.fields);
  return text;
}

}  // namespace kaze::labdata
