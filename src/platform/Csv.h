#pragma once
// RFC 4180 text tables such as the answer log answers.csv: fields separated by
// commas, records by CR LF (a lone LF or a lone CR, as editors and spreadsheets
// write them, is taken as well); a field in double quotes may hold commas,
// doubled quotes and line breaks.
#include <cstddef>
#include <optional>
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

// Reads records one at a time from text that may arrive in pieces: the caller
// keeps the text from the current record on and hands it to Next, with
// `whole` set once nothing more follows. After kNeedMore the next call's text
// begins with the text of that call, longer: the scan goes on where it
// stopped, so a record that arrives in many pieces is read once, not once a
// piece. The fields are views into the text, or into the scanner's own copy
// for a quoted field with doubled quotes; they stay valid until the next
// call. Line numbers run on from record to record.
class CsvScanner {
 public:
  // A scanner at a record's beginning on line `line`, after `line_ends` line
  // ends (a text read in stretches: where the stretch begins, CsvLines).
  explicit CsvScanner(std::size_t line = 1, std::size_t line_ends = 0) : line_(line), line_ends_(line_ends) {}

  enum class Step {
    kRecord,    // one record: Fields, Line, Ended and Size tell about it
    kNeedMore,  // the record (or its fault) goes on beyond the text
    kFault,     // the text is no CSV: Fault says where and why
  };
  Step Next(std::string_view text, bool whole);

  const std::vector<std::string_view>& Fields() const { return fields_; }
  std::size_t Line() const { return record_line_; }  // where the record begins
  bool Ended() const { return ended_; }
  std::size_t Size() const { return size_; }  // bytes of the record with its line end
  // Line ends in the records so far, a CR LF counted once, those within
  // quoted fields included.
  std::size_t LineEnds() const { return line_ends_; }
  // The line the next record begins on: the line ends before it but a CR
  // inside quotes that no LF follows.
  std::size_t NextLine() const { return line_; }
  const CsvError& Fault() const { return fault_; }

 private:
  struct Span {
    bool own = false;  // in copy_, not in the text
    std::size_t at = 0, size = 0;
  };
  enum class Scan { kDone, kMore, kFault };
  // Where a record's scan stopped for more text: the next byte to look at,
  // the line ends before it, and the field under way (its span so far) or a
  // fault that waits for a line end to be the text's.
  struct Stop {
    std::size_t at = 0, line = 0, ends = 0;
    std::optional<Span> field;
    bool quoted = false;
    std::size_t field_line = 0;
    std::optional<std::string> fault;  // its reason; `line` is its line
  };
  Scan Unquoted(std::string_view text, bool whole, std::size_t& at, Span& span);
  Scan Quoted(std::string_view text, bool whole, std::size_t& at, std::size_t& line, std::size_t& ends, Span& span);
  Step Faulted(std::string_view text, const Stop& where, std::string reason, bool whole);
  Step Scanned(std::string_view text, bool whole, Stop where);

  std::size_t line_ = 1;
  std::size_t line_ends_ = 0;
  std::size_t record_line_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  std::vector<Span> spans_;
  std::string copy_;
  std::vector<std::string_view> fields_;
  std::optional<Stop> stop_;  // of the record under way
  CsvError fault_;
};

// Splits the text into records. An error names the line and says what is
// wrong: a quote inside an unquoted field, text after a closing quote, a
// quoted field without its end.
// Empty text has no records.
Expected<std::vector<CsvRecord>, CsvError> ParseCsv(std::string_view text);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line break; a text a spreadsheet would take for a formula after an
// apostrophe (NeutralisedCell, CellText.h).
std::string CsvField(std::string_view value);

// The fields as one record, each by CsvField, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

// Follows a text handed over in pieces to where its last record begins: after
// its last line end outside double quotes (a quote opens or closes a quoted
// field; a doubled one inside it does both). Quotes are rare in a log, so a
// piece without one costs a search for a quote and one for its last line end.
class CsvRecordStarts {
 public:
  void Feed(std::string_view piece);
  // The offset of the last record's first byte: the text's size after a line end.
  std::size_t LastRecord() const { return last_record_; }
  // Whether the text so far ends inside a quoted field.
  bool InQuotes() const { return in_quotes_; }

 private:
  std::size_t size_ = 0;
  std::size_t last_record_ = 0;
  bool in_quotes_ = false;
};

// What a text of whole records (beginning outside quotes) adds to a
// CsvScanner's count of lines and of line ends.
struct CsvLines {
  std::size_t lines = 0;
  std::size_t line_ends = 0;
};
CsvLines CsvLinesOf(std::string_view text);

// Where a text that begins with a record (outside any quotes) may be cut into
// about `count` stretches of whole records, to be read each on its own: the
// first byte of each stretch, in order, from 0, and last the end of the last
// whole record (after its line end). The text after that end is the beginning
// of a record, to be read with what follows, unless `whole`: then the text
// ends there, and only a record without a line end is left after it. A cut is
// made after a line end outside quotes, never between a CR and its LF.
std::vector<std::size_t> CsvStretches(std::string_view text, std::size_t count, bool whole);

// Where a table's text has its last line end (LF, CR LF or a lone CR) behind
// it; 0 without one.
std::size_t AfterLastLineEnd(std::string_view text);
// The text's first line, none when it has no line end.
std::optional<std::string> FirstLine(std::string_view text);

// Whether a log table's last record (`piece`, from its beginning to the end of
// the text, its quoted fields' line breaks and all; CsvRecordStarts finds it)
// is provably the piece of a record whose write was cut short (by a kill or a
// full disk): a beginning of `header` in a file without a line end, a quoted
// field never closed, or fewer fields than the file's first line (its header)
// has. A last record that could be whole is never taken for one: one whose
// quotes close and whose fields are as many as the header's is whole.
bool IsCsvRecordCutShort(const std::optional<std::string>& first_line, std::string_view piece, std::string_view header);

}  // namespace kaze
