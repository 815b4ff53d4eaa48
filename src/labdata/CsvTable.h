#pragma once
// RFC 4180 text tables such as the answer log answers.csv: fields separated by
// commas, a field in double quotes may hold commas, line breaks and doubled
// quotes, records end with CR LF (a lone LF is taken as well); the first
// record names the columns.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Expected.h"

namespace kaze::labdata {

struct CsvRecord {
  std::size_t line = 0;  // 1-based line of the file where the record begins
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<std::string> header;
  std::vector<CsvRecord> rows;
  // A last record without its line end and with too few or too many fields
  // (a write cut short by a crash) is left out; its line is kept here.
  std::optional<std::size_t> unfinished_row_line;

  // The position of a column named in the header.
  std::optional<std::size_t> Column(std::string_view name) const;
};

struct CsvError {
  std::size_t line = 0;
  std::string reason;
};

// A record whose field count differs from the header's is an error naming its line.
Expected<CsvTable, CsvError> ParseCsv(std::string_view text);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view value);

}  // namespace kaze::labdata
