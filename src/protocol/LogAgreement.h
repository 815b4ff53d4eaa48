#pragma once
// The answer log held against the session record: each session's end row
// says how many trials it presented, and each presented trial has one row in
// the answer log, so the two agree unless rows were lost, repeated or written
// to the wrong place. The readers of the logs (the analysis, the BIDS export,
// the file check) report where they do not agree.
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/SessionLog.h"

namespace kaze {

// A session as both logs name it: session_started, subject, slide_base.
using SessionKey = std::tuple<std::string, std::string, std::string>;

// What the answer logs hold of a session.
struct LoggedRows {
  std::size_t rows = 0;          // distinct trials
  bool beside_a_record = false;  // some of them are in a log that has a session record
};

// The disagreements, each naming its session, in the order of `sessions`
// and then of the keys: a session whose end row records other than as many
// trials as it has rows (fewer or more), a completed session without a row,
// rows of a session that no record names (only for rows in logs that have a
// session record; older logs had none). An interrupted session (no end row)
// is no disagreement, whatever its rows, nor is an end row without a number of
// trials (a record put together by hand).
std::vector<std::string> SessionDisagreements(const std::vector<SessionSummary>& sessions,
                                              const std::map<SessionKey, LoggedRows>& logged);

}  // namespace kaze
