#pragma once
// The session record sessions.csv beside an answer log: one row when a
// session starts and one when it ends, with the station, the slide base's
// checksum and the options in force. kaze-data reads it by the names of its
// header row, so columns added later (or missing from an older file) never
// shift the others.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Expected.h"

namespace kaze::labdata {

constexpr std::string_view kSessionRecordFile = "sessions.csv";

struct SessionRecord {
  std::string file;      // the sessions.csv it came from, as given
  std::size_t line = 0;  // its line there
  std::map<std::string, std::string, std::less<>> fields;  // by column name

  // The field of that column; empty when the file has no such column.
  const std::string& Field(std::string_view column) const;
};

// The rows after the header. The header must name session_started and
// subject; a row with another number of fields than the header is an error
// naming FILE:LINE, except an unfinished last row (a write cut short), which
// is left out. Blank lines and repeats of the header are skipped.
Expected<std::vector<SessionRecord>, std::string> ParseSessionRecords(std::string_view text, const std::string& file);

}  // namespace kaze::labdata
