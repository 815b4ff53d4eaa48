#pragma once
// The answer log answers.csv as a file format: its columns and how a log is
// read back, for the experiment (which writes it) and for the lab's analysis.
// Rows are RFC 4180 records ended by CR LF; a new file starts with the header.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Csv.h"
#include "platform/Expected.h"

namespace kaze {

constexpr std::string_view kAnswerLogFile = "answers.csv";

// The columns, in order, as the header row names them. The last four came
// with the experiment options; a log begun before them has the first fifteen.
constexpr std::string_view kAnswerLogColumns[] = {
    "session_started", "slide_base", "subject",    "slide",       "image1",
    "image2",          "same_object", "angle_deg", "correct_key", "answer_key",
    "is_correct",      "rt_ms",       "stored_time", "onset_ns",  "key_ns",
    "phase",           "trial",       "order_seed", "key_map"};
constexpr std::size_t kAnswerLogColumnCount = std::size(kAnswerLogColumns);
constexpr std::size_t kFirstLogColumnCount = 15;

// The position of a column; a name that is no column does not compile where a
// constant is needed.
consteval std::size_t AnswerLogColumn(std::string_view name) {
  for (std::size_t i = 0; i < kAnswerLogColumnCount; ++i)
    if (kAnswerLogColumns[i] == name) return i;
  throw "no such column";
}

struct AnswerLogRows {
  std::vector<CsvRecord> rows;  // after the header, each with all the columns
  // The line of a piece after the last CR LF, left out.
  std::optional<std::size_t> cut_short_line;
};

// The rows of an answer log after its header: an error unless the text parses,
// the first record is the header and every row has all the columns. A log
// begun before the last four columns has the first fifteen in its header; its
// rows may have fifteen fields (written before) or all of them (appended
// since). Every row comes back with all the columns: an old row gets what was
// true of every session then: phase measured, trial = slide (file order), no
// order_seed, key_map standard. Text after the last CR LF is the piece of a
// row whose write was cut short by a kill or a power cut (every row ends in
// CR LF, and no field of ours holds one); it is no row and is left out. An
// empty log has no rows.
Expected<AnswerLogRows, CsvError> ParseAnswerLog(std::string_view text);

}  // namespace kaze
