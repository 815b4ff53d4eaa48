#pragma once
// The log tables beside a slide base, answers.csv and sessions.csv, read by
// one set of rules from what each table's schema says: its columns in order,
// the forms it had over time and what a row of an older form holds in the
// columns that came later.
//
// The first record is the header: it names the columns, and a column is read
// by its name wherever it stands. A header naming a column this version does
// not know (a file of a later version) is read all the same, that column left
// out, with one note; a header without a column the table cannot do without is
// refused, naming it. A row has as many fields as the header; a file whose
// header is an older form may also hold rows of the later forms (appended by a
// later program since). A field comes back as its writer had it, without the
// apostrophe CsvField puts before a text a spreadsheet would take for a
// formula (OriginalCell). Blank lines and repeats of a header are no rows. The
// bytes after the last line end, when they can only be the piece of a row
// whose write was cut short (IsCsvRecordCutShort), are left out with a note.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Csv.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// What a row of a file whose header lacks the column holds there: the field
// of the column `same_as` (one before it) when that is named, else `fill`. A
// column the header may lack without an entry holds the empty field.
struct FilledColumn {
  std::string_view name;
  std::string_view fill;
  std::string_view same_as;
};

struct LogTableSchema {
  std::string_view title;                     // "answer log": "not the answer log's header row"
  std::span<const std::string_view> columns;  // as the header row of the current form names them
  std::span<const std::size_t> forms;         // the column count of each form, oldest first: prefixes of `columns`
  std::span<const std::string_view> needed;   // the columns no header may lack
  std::span<const FilledColumn> filled;       // what a row holds in a column its header lacks, where not empty

  // The position of a column; a name that is no column does not compile where
  // a constant is needed.
  consteval std::size_t Column(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == name) return i;
    throw "no such column";
  }
  // The header row of the current form, CR LF included.
  std::string Header() const;
};

// One row as the reader hands it on: a field for every column of the schema,
// in the schema's order, completed where the row's form lacks the column. The
// views last for the call.
struct TableRow {
  std::size_t line = 0;  // where the row begins
  bool ended = true;     // closed by a line end, not by the end of the text
  std::vector<std::string_view> fields;
};

// What reading a table found besides its rows.
struct TableSummary {
  std::string file;                           // as named to the reader; empty for a text
  std::optional<std::string> first_line;      // up to the first line end, when there is one
  std::string opening;                        // the first line, or the whole text when it has no line end
  std::size_t header_columns = 0;             // the number of columns the header names
  std::vector<std::string> unknown_columns;   // named by the header, not known to this version
  std::optional<std::size_t> cut_short_line;  // the line of a piece of a row cut short, left out

  // What the user should know of the file, each naming it and its line: the
  // columns left out, the row left out.
  std::vector<Error> Notes() const;
};

// Every row kept, each as a record with all the schema's columns.
struct TableRows : TableSummary {
  std::vector<CsvRecord> rows;
};

// Reads a table from its text in pieces, so a file of any size is read in
// bounded memory. A fault of the text, or a row that is not one, is the
// table's error only once the text is found to have no earlier fault (the
// first CSV fault comes before any row's), so rows handed on before it count
// for nothing then. Every error names the file (when known) and the line.
class LogTableReader {
 public:
  // `take` gets the rows in order; once it returns false it gets no more,
  // but the rest of the text is still checked.
  LogTableReader(const LogTableSchema& schema, std::string file, std::function<bool(const TableRow&)> take);

  // The next piece of the text. False once the text has a fault: no piece after it matters.
  bool Feed(std::string_view piece);
  // No more text: the last row, the summary or the first fault.
  Expected<TableSummary, Error> Finish();

 private:
  friend class StretchedTableRead;
  // Where each schema column of a row with `count` fields comes from: a field
  // of the record, or (kFilled) the schema's completion.
  struct Layout {
    std::size_t count = 0;
    std::vector<std::size_t> field_of;
    bool identity = false;  // every column from its own place: the rows of a current file
  };
  static constexpr std::size_t kFilled = static_cast<std::size_t>(-1);

  void Scan(bool whole);
  // Reads records of `text` (from a record's beginning) until it needs more
  // text, or after `most` records: the bytes read.
  std::size_t Read(std::string_view text, bool whole, std::size_t most);
  void Take(const std::vector<std::string_view>& fields, std::size_t line);
  void ReadHeader(const std::vector<std::string_view>& fields);
  bool IsAnyHeader(const std::vector<std::string_view>& fields) const;
  const Layout* LayoutOf(std::size_t count) const;
  Error At(std::size_t line, std::string reason) const;

  const LogTableSchema& schema_;
  std::function<bool(const TableRow&)> take_;
  bool taking_ = true;
  CsvScanner scanner_;
  std::string pending_;  // the text from the first record not yet read
  std::size_t records_ = 0;
  std::vector<std::string> header_;
  std::vector<Layout> layouts_;   // by the field counts a row may have
  std::optional<Error> fault_;    // of the text, final
  std::optional<Error> bad_row_;  // the first row that is not one: the error unless the text has a fault
  TableSummary summary_;
  TableRow row_;
};

// The text through a LogTableReader; `file` names it in errors and notes.
Expected<TableSummary, Error> ReadLogTable(const LogTableSchema& schema, std::string_view text, std::string file,
                                           std::function<bool(const TableRow&)> take);
// Every row of the text.
Expected<TableRows, Error> ParseLogTable(const LogTableSchema& schema, std::string_view text, std::string file = {});
// The file (found ignoring case) through a LogTableReader. An error that the
// file cannot be read has line 0; a fault of the text names the file and its line.
Expected<TableSummary, Error> ReadLogTableFile(const LogTableSchema& schema, std::string_view file,
                                               std::function<bool(const TableRow&)> take);
// Every row of the file.
Expected<TableRows, Error> ParseLogTableFile(const LogTableSchema& schema, std::string_view file);

// What is made of the rows of one stretch of a table's text, on a thread of its own.
class TableStretchRows {
 public:
  virtual ~TableStretchRows() = default;
  // Each row of the stretch, in order, on the stretch's thread. The views last for the call.
  virtual void Add(const TableRow& row) = 0;
};

struct StretchedRead {
  unsigned threads = 1;                              // stretches read at once
  std::size_t stretch_bytes = std::size_t{1} << 20;  // about
  // A new stretch's rows, made on the calling thread.
  std::function<std::unique_ptr<TableStretchRows>()> rows;
  // Each stretch's rows once read, in the text's order, one at a time (on a
  // thread of the reader's, while the call lasts). Once it returns false it
  // gets no more, but the rest of the text is still checked.
  std::function<bool(std::unique_ptr<TableStretchRows>)> take;
};

// The file read as ReadLogTableFile reads it (the same rows, notes and
// errors), its text cut into stretches of whole records after the header,
// several read at once: a file of millions of rows is read in a fraction of
// the time, in memory bounded by a few stretches.
Expected<TableSummary, Error> ReadLogTableFileInStretches(const LogTableSchema& schema, std::string_view file,
                                                          const StretchedRead& read);
// The same of a text, handed over in pieces of `piece_bytes`.
Expected<TableSummary, Error> ReadLogTableInStretches(const LogTableSchema& schema, std::string_view text,
                                                      std::string file, const StretchedRead& read,
                                                      std::size_t piece_bytes = std::size_t{1} << 20);

// Whether the bytes after a table's last line end are the piece of a row cut
// short, by IsCsvRecordCutShort with the schema's header.
bool IsCutShortTableRow(const LogTableSchema& schema, const std::optional<std::string>& first_line,
                        std::string_view piece);

}  // namespace kaze
