#pragma once
// The answer log: the durable record of every session, in one place: its
// columns, the row writer, the appender and the reader. Each run of the
// program writes its own, logs/answers-RUN.csv (LogFolder.h); answers.csv is
// the one log of earlier versions, read the same way. The slide
// show keeps its answers in memory until the examiner saves the slide base;
// the log gets one row per recorded answer at once, written before the next
// slide is drawn, so a program that crashes or is killed loses none of them.
// The row's sync to disk runs beside the next slide and is complete before the
// next row is written: a power cut loses at most the one row whose sync was
// under way. After its sync each row is read back from the file; one not
// there whole counts as unwritten. Rows are
// only ever appended (RFC 4180, lines ended by CR LF), never rewritten; a new
// file starts with the header row. The lab's analysis reads it back with
// ParseAnswerLog.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Csv.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "protocol/LogTable.h"
#include "protocol/TrialKinds.h"

namespace kaze {

constexpr std::string_view kAnswerLogFile = "answers.csv";

// The columns, in order, as the header row names them. phase to key_map came
// with the experiment options; a log begun before them has the first fifteen.
// help_shown came next; a log begun before it has the first nineteen. The
// trial's description from the image manifest (object1, object2, kind) came
// next; a log begun before it has the first twenty. same_object and angle_deg
// say what kind and the description say: same_object is true for kind same,
// angle_deg is the angle between the views for same and mirror slides.
// key_pressed (the key itself, before the key map) came last; a log begun
// before it has the first twenty-three, and its rows hold it empty.
constexpr std::string_view kAnswerLogColumns[] = {
    "session_started", "slide_base", "subject",     "slide",      "image1",     "image2",
    "same_object",     "angle_deg",  "correct_key", "answer_key", "is_correct", "rt_ms",
    "stored_time",     "onset_ns",   "key_ns",      "phase",      "trial",      "order_seed",
    "key_map",         "help_shown", "object1",     "object2",    "kind",       "key_pressed"};
constexpr std::size_t kAnswerLogColumnCount = std::size(kAnswerLogColumns);
constexpr std::size_t kAnswerLogForms[] = {15, 19, 20, 23, kAnswerLogColumnCount};
// What a row written before the later columns holds there: what was true of
// every session then (the measured slides in file order with the standard
// keys, no seed; F1 during a slide went unrecorded, and false keeps it in the
// analysis as it always was). A row without a kind is described by
// LoggedTrial. A log needs the columns of the first form.
constexpr FilledColumn kAnswerLogFilledColumns[] = {
    {"phase", "measured", ""}, {"trial", "", "slide"}, {"key_map", "standard", ""}, {"help_shown", "false", ""}};
inline constexpr LogTableSchema kAnswerLogSchema{"answer log", kAnswerLogColumns, kAnswerLogForms,
                                                 std::span(kAnswerLogColumns).first(kAnswerLogForms[0]),
                                                 kAnswerLogFilledColumns};

// The position of a column; a name that is no column does not compile where a
// constant is needed.
consteval std::size_t AnswerLogColumn(std::string_view name) { return kAnswerLogSchema.Column(name); }

// ---------------------------------------------------------------------------
// Reading, by the rules of every log table (LogTable.h). Every row comes back
// with all the columns. ParseAnswerLog keeps every row; AnswerLogReader, which
// it uses, hands each on as it is read, so a log of any size is read in
// bounded memory.

using AnswerLogRows = TableRows;
using LoggedRow = TableRow;
using AnswerLogSummary = TableSummary;

// Whether the bytes after a log's last line end can only be the piece of a row
// whose write was cut short (by a kill or a full disk).
bool IsCutShortRow(const std::optional<std::string>& first_line, std::string_view piece);

// The rows of an answer log's text; `file` names it in errors and notes.
Expected<AnswerLogRows, Error> ParseAnswerLog(std::string_view text, std::string file = {});

class AnswerLogReader : public LogTableReader {
 public:
  explicit AnswerLogReader(std::function<bool(const LoggedRow&)> take, std::string file = {})
      : LogTableReader(kAnswerLogSchema, std::move(file), std::move(take)) {}
};

// The text through an AnswerLogReader.
Expected<AnswerLogSummary, Error> ReadAnswerLog(std::string_view text, std::function<bool(const LoggedRow&)> take);
// The answer log file (found ignoring case) through an AnswerLogReader. An
// error that the file cannot be read has line 0; a fault of the text names the file and its line.
Expected<AnswerLogSummary, Error> ReadAnswerLogFile(std::string_view name, std::function<bool(const LoggedRow&)> take);
// The same, read in stretches on several threads (ReadLogTableFileInStretches).
Expected<AnswerLogSummary, Error> ReadAnswerLogFileInStretches(std::string_view name, const StretchedRead& read);

// ---------------------------------------------------------------------------
// Writing.

// One recorded answer with what the analysis needs beside it.
struct AnswerRow {
  std::string session_started;  // ISO 8601 local time with offset (IsoLocalTime)
  std::string slide_base;       // the slide base's Name
  std::string subject;          // the stored Name; trailing blanks are trimmed in the row
  int slide = 0;                // 1-based position in the base
  int image1 = 0;
  int image2 = 0;
  char correct_key = 'y';
  char answer_key = 0;                     // as stored: 'y', 'n', 'q' or Esc
  char key_pressed = 0;                    // the key itself: '/', 'z', 'y', 'n', 'q' or Esc; 0: not known (empty)
  double stored_time = 0;                  // seconds, the value written to the ".SLD" file
  MonoTime onset{};                        // the slide's first presentation, monotonic clock
  MonoTime key{};                          // the key event's time stamp, same clock
  bool practice = false;                   // a practice slide: logged here only, never stored in the base
  int trial = 0;                           // 1-based position in the session's presentation order
  std::optional<std::int64_t> order_seed;  // the seed of a shuffled order (never negative); none for file order
  bool keys_swapped = false;               // "z" meant yes and "/" no for this subject
  bool help_shown = false;                 // F1 showed the help during this slide
  // What the two images show, from the manifest; none: by the image-number rule.
  std::optional<TrialDescription> trial_kind;
};

// Whether a row's answer_key is the subject's withdrawal ("q"): the session
// it ends counts for nothing, and its answers are taken out of the base.
inline bool IsWithdrawal(std::string_view answer_key) { return answer_key == "q"; }

// The answer time the slide base stores for a key at `key` after the slide's
// onset: seconds in whole hundredths, rounded by RoundedHundredthsBetween.
double StoredAnswerTime(MonoTime onset, MonoTime key);

// A subject's name as the log has it: without its trailing blanks.
std::string LoggedName(std::string_view name);

// The header row, CR LF included.
std::string AnswerLogHeader();

// The fields of one row, in column order: object1, object2, kind and
// angle_deg from the description (the image-number rule without one),
// same_object true for kind same, angle_deg empty for kind different, Esc written
// as ESC, rt_ms = key - onset in milliseconds with 3 decimals (to the nearest
// microsecond; 0 for a key that came before the onset), stored_time with two
// decimals as the ".SLD" file has it, key_pressed as typed (Esc as ESC).
std::vector<std::string> AnswerLogFields(const AnswerRow& row);
// The same_object and angle_deg fields of a trial so described: true for kind
// same; the angle for same and mirror trials, empty for different ones.
std::string SameObjectField(const TrialDescription& trial);
std::string AngleField(const TrialDescription& trial);

// The row as the log has it, CR LF included: fields are quoted when they hold
// a comma, a quote or a line break. ParseAnswerLog reads it back field for field.
std::string AnswerLogRow(const AnswerRow& row);

// The largest angle_deg a row may log.
constexpr int kMostLoggedDegrees = 180;

// The description of a logged row: as its kind, objects and angle_deg say;
// a row of an older log, without a kind, by its same_object and angle_deg for
// a same-object slide and by the image-number rule (TrialKinds.h) for the
// others, by_image_numbers set. An error (its reason alone: the caller names
// the place) for a kind or angle that is none, or an image that is no number.
Expected<TrialDescription, Error> LoggedTrial(std::span<const std::string_view> fields);

// The local time as 2024-05-01T14:03:07+02:00.
std::string IsoLocalTime(std::chrono::system_clock::time_point when);

// Appends rows to the log file. Each row is written before Append returns;
// its sync runs on a thread of its own and is waited for by the next Append,
// by Finish, or when the log goes.
class AnswerLog {
 public:
  explicit AnswerLog(std::string file_name);
  AnswerLog(AnswerLog&&) noexcept = default;
  AnswerLog& operator=(AnswerLog&&) noexcept = default;
  ~AnswerLog();

  // Waits for the previous row's sync, then writes the row (and the header
  // first into a new file). Never throws: a row that cannot be written gives
  // the error, whose message is also kept for the examiner (Failure); the caller goes
  // on. A row whose sync fails, or that is not there whole when read back
  // after it, counts as unwritten when the sync is waited for.
  Expected<void, Error> Append(const AnswerRow& row) noexcept;

  // Waits for the sync of the last row; Failure and UnwrittenRows then tell
  // about every row appended.
  void Finish() noexcept;

  // The reason of the latest failure, empty while every row was written.
  const std::string& Failure() const { return failure_; }
  // How many rows could not be written.
  std::size_t UnwrittenRows() const { return unwritten_rows_; }

 private:
  std::string file_name_;
  std::string failure_;
  std::size_t unwritten_rows_ = 0;
  std::future<Expected<void, Error>> sync_;  // the last row's, while not waited for
};

}  // namespace kaze
