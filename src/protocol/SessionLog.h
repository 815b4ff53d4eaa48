#pragma once
// The session log: how each session of the slide show ran, in the run's own
// logs/sessions-RUN.csv beside its answer log (LogFolder.h; sessions.csv of
// earlier versions is read the same way). One row when a session starts and
// one when it ends, appended, synced and read back like the answer log's
// rows; a start row
// without its end row is a session that was interrupted (a crash, a power
// cut, a kill). RFC 4180, lines ended by CR LF; a new file starts with the
// header row.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Csv.h"
#include "platform/Expected.h"
#include "platform/Version.h"
#include "protocol/LogTable.h"

namespace kaze {

constexpr std::string_view kSessionLogFile = "sessions.csv";

// The columns, in order. The second form added what the hash is of, the
// scale and picture size in use on screen, the subject's answers to the
// optional questions and what an online session measured of the screen; a
// log begun before it has the first 21.
constexpr std::string_view kSessionLogColumns[] = {
    "session_started", "event", "slide_base", "slide_base_sha256", "subject", "station", "program_version",
    "presentation", "refresh_hz", "scale", "fullscreen", "order", "practice", "feedback", "answer_keys", "max_run",
    "iti_ms", "break_every", "order_seed", "outcome", "trials", "slide_base_sha256_of", "scale_in_use", "picture_px",
    "age", "sex", "handedness",
    // What an online session measured of the participant's screen: empty for the workstation's.
    "px_per_cm", "view_distance_cm", "picture_deg", "fullscreen_exits", "consent_sha256"};
constexpr std::size_t kSessionLogColumnCount = std::size(kSessionLogColumns);
constexpr std::size_t kSessionLogForms[] = {21, kSessionLogColumnCount};
// What slide_base_sha256 is the hash of: "slides" (SlidesSha256, the same
// for every session of one study) or, in the rows of the first form, "file":
// the ".SLD" file as loaded, answers stored in it included, so it changed
// with every saved session and tells nothing across sessions.
constexpr std::string_view kSlidesHash = "slides";
constexpr std::string_view kFileHash = "file";
constexpr FilledColumn kSessionLogFilledColumns[] = {{"slide_base_sha256_of", kFileHash, ""}};
// The columns that tell which session a row is of; a sessions.csv put
// together by hand without one of the others reads it as empty.
constexpr std::string_view kSessionLogNeededColumns[] = {"session_started", "event", "slide_base", "subject"};
inline constexpr LogTableSchema kSessionLogSchema{"session log", kSessionLogColumns, kSessionLogForms,
                                                  kSessionLogNeededColumns, kSessionLogFilledColumns};

consteval std::size_t SessionLogColumn(std::string_view name) { return kSessionLogSchema.Column(name); }

// The event column: a session's start and end rows, and a machine's timing check.
constexpr std::string_view kSessionStartEvent = "start";
constexpr std::string_view kSessionEndEvent = "end";
constexpr std::string_view kTimingCheckEvent = "timing-check";
constexpr std::string_view kSessionEvents[] = {kSessionStartEvent, kSessionEndEvent, kTimingCheckEvent};

enum class SessionOutcome { kCompleted, kQuit, kEscape, kGoalsMet, kGoalMissed };
// The outcomes of a session's end row, and of a timing check's row.
constexpr SessionOutcome kSessionEndOutcomes[] = {SessionOutcome::kCompleted, SessionOutcome::kQuit,
                                                  SessionOutcome::kEscape};
constexpr SessionOutcome kTimingCheckOutcomes[] = {SessionOutcome::kGoalsMet, SessionOutcome::kGoalMissed};
// The outcome column's word for it.
std::string_view SessionOutcomeText(SessionOutcome outcome);

// What the subject told at the optional questions: the age in whole years,
// sex female | male | other, handedness right | left | ambidextrous (the
// words of BIDS's participants.tsv); each empty when not asked or left with Esc.
struct SubjectDetails {
  std::string age;
  std::string sex;
  std::string handedness;
};

// One row: what the session ran on and under which options; the outcome and
// the number of trials presented only on the end row.
struct SessionRow {
  std::string session_started;  // as in the session's answer rows
  bool end = false;
  // The row of a timing check (event timing-check): no session, its outcome
  // goals-met or goal-missed, and the slides it answered as its trials.
  bool timing_check = false;
  std::string slide_base;
  std::string slide_base_sha256;  // SlidesSha256 of the slides shown
  std::string subject;            // trailing blanks trimmed, as in the answer log
  std::string station;            // the host name
  std::string program_version;
  std::string presentation;  // gpu | window-surface | headless
  double refresh_hz = 0;     // 0 when unknown
  int scale = 0;             // the window's scale setting; 0: automatic
  int scale_in_use = 0;      // screen pixels per framebuffer pixel as shown (PresentationInfo)
  int picture_px = 0;        // the side of a pane's picture in screen pixels as shown
  bool fullscreen = false;
  std::string order;  // file | shuffled
  std::size_t practice = 0;
  bool feedback = false;
  std::string answer_keys;  // fixed | alternate
  std::optional<int> max_run;
  int iti_ms = 0;
  std::optional<int> break_every;
  std::optional<std::int64_t> order_seed;
  SessionOutcome outcome = SessionOutcome::kCompleted;  // end row only
  int trials = 0;                                       // end row only
  SubjectDetails details;  // the answers to the optional questions, empty where not asked or not given
  // Only an online session fills these (the page writes its rows itself).
  std::string px_per_cm;         // the screen's pixels per centimetre, calibrated
  std::string view_distance_cm;  // the participant's distance from it, estimated
  std::string picture_deg;       // each picture's side in degrees of visual angle
  std::string fullscreen_exits;  // end row: the trials during which fullscreen was left, spaced
  std::string consent_sha256;    // of the consent text the participant agreed to
};

std::string SessionLogHeader();
// The row's fields in column order: event start|end; refresh_hz with two
// decimals; fullscreen and feedback true|false and yes|no as the options
// file has them; an empty max_run, break_every or order_seed when there is
// none; outcome completed|quit|escape and trials only on the end row;
// slide_base_sha256_of "slides"; scale_in_use and picture_px empty when 0;
// the online screen's columns as the row has them.
std::vector<std::string> SessionLogFields(const SessionRow& row);
std::string SessionLogRow(const SessionRow& row);

// Appends the row (the header first into a new file, whose folder is made
// when missing), syncs it and reads it back; the error when it cannot be
// written or is not there whole.
Expected<void, Error> AppendSessionRow(const SessionRow& row, std::string_view file) noexcept;

// The rows after the header, each with every column in the order of
// kSessionLogColumns, by the rules of every log table (LogTable.h); `file`
// names the text in errors and notes.
Expected<TableRows, Error> ParseSessionLog(std::string_view text, std::string file = {});
// The session log file (found ignoring case) by the same rules.
Expected<TableRows, Error> ReadSessionLogFile(std::string_view file);

// One session as its rows tell it: its start row, and its end row's outcome
// and trials; none for a session that was interrupted (no end row).
struct SessionSummary {
  std::string session_started;
  std::string slide_base;
  std::string subject;
  std::optional<std::string> outcome;  // completed | quit | escape
  std::string trials;
};

// The sessions of the rows in the order they started: an end row belongs to
// the last start row of the same started time, base and subject before it.
// An end row without its start row is a session too (its start row lost).
std::vector<SessionSummary> SummariseSessions(const std::vector<CsvRecord>& rows);

// "5 sessions: 3 completed, 1 quit, 0 escape, 1 interrupted".
std::string SessionCounts(const std::vector<SessionSummary>& sessions);

}  // namespace kaze
