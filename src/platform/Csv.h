#pragma once
// RFC 4180 text tables such as the answer log answers.csv: fields separated by
// commas, records by CR LF (a lone LF or a lone CR, as editors and spreadsheets
// write them, is taken as well); a field in double quotes may hold commas,
// doubled quotes and line breaks.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

struct CsvRecord {
  std::size_t line = 0;  // 1-based line of the text where the record begins
  std::vector<std::string> fields;
  bool ended = false;  // closed by a line end, not by the end of the text

  bool operator==(const CsvRecord&) const = default;
};

// A fault of the text: its line and reason ("line 3: text after a closing quote").
using CsvError = Error;

// Splits the text into records. An error names the line and says what is
// wrong: a quote inside an unquoted field, text after a closing quote, a
// quoted field without its end.
// Empty text has no records.
Expected<std::vector<CsvRecord>, CsvError> ParseCsv(std::string_view text);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view value);

// The fields as one record, each by CsvField, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace kaze
