#include "protocol/LogTable.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/CellText.h"
#include "platform/ListedText.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "platform/WorkThreads.h"

namespace kaze {

namespace {

using Fields = std::vector<std::string_view>;

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

std::optional<std::size_t> Find(std::span<const std::string_view> names, std::string_view name) {
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return std::nullopt;
  return static_cast<std::size_t>(at - names.begin());
}

const FilledColumn* FillOf(const LogTableSchema& schema, std::string_view name) {
  for (const FilledColumn& filled : schema.filled)
    if (filled.name == name) return &filled;
  return nullptr;
}

bool IsNeeded(const LogTableSchema& schema, std::string_view name) {
  return std::find(schema.needed.begin(), schema.needed.end(), name) != schema.needed.end();
}

// Left behind by hand or by an older writer: no row.
bool IsBlankLine(const Fields& fields) { return fields.size() == 1 && fields[0].empty(); }

// The first `count` columns of the schema.
bool IsFormHeader(const LogTableSchema& schema, const Fields& fields, std::size_t count) {
  return fields.size() == count && count <= schema.columns.size() &&
         std::equal(fields.begin(), fields.end(), schema.columns.begin());
}

}  // namespace

std::string LogTableSchema::Header() const { return CsvLine(std::vector<std::string>(columns.begin(), columns.end())); }

std::vector<Error> TableSummary::Notes() const {
  std::vector<Error> notes;
  if (!unknown_columns.empty())
    notes.push_back(Error{file, 1,
                          "columns this version does not know are left out (a file of a later version?): " +
                              ListedText(unknown_columns, ", ")});
  if (cut_short_line)
    notes.push_back(Error{file, *cut_short_line, "an unfinished last row (a write cut short) is left out"});
  return notes;
}

bool IsCutShortTableRow(const LogTableSchema& schema, const std::optional<std::string>& first_line,
                        std::string_view piece) {
  return IsCsvRecordCutShort(first_line, piece, schema.Header());
}

LogTableReader::LogTableReader(const LogTableSchema& schema, std::string file,
                               std::function<bool(const TableRow&)> take)
    : schema_(schema), take_(std::move(take)) {
  summary_.file = std::move(file);
  row_.fields.resize(schema_.columns.size());
}

Error LogTableReader::At(std::size_t line, std::string reason) const {
  return Error{summary_.file, line, std::move(reason)};
}

bool LogTableReader::IsAnyHeader(const Fields& fields) const {
  // A current file's header is one of the forms: compared once.
  if (!layouts_.front().identity && fields.size() == header_.size() &&
      std::equal(fields.begin(), fields.end(), header_.begin()))
    return true;
  return std::any_of(schema_.forms.begin(), schema_.forms.end(),
                     [&](std::size_t count) { return IsFormHeader(schema_, fields, count); });
}

void LogTableReader::ReadHeader(const Fields& fields) {
  header_.assign(fields.begin(), fields.end());
  summary_.header_columns = fields.size();
  Layout own{fields.size(), std::vector<std::size_t>(schema_.columns.size(), kFilled)};
  bool any_known = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto column = Find(schema_.columns, fields[i]);
    if (!column) {
      summary_.unknown_columns.emplace_back(fields[i]);
    } else if (own.field_of[*column] == kFilled) {
      own.field_of[*column] = i;
      any_known = true;
    }
  }
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < schema_.columns.size(); ++c)
    if (own.field_of[c] == kFilled && IsNeeded(schema_, schema_.columns[c])) missing.emplace_back(schema_.columns[c]);
  if (!missing.empty()) {
    std::string reason = "not the " + std::string(schema_.title) + "'s header row";
    if (any_known) reason += " (no " + ListedText(missing, " and ") + (missing.size() == 1 ? " column)" : " columns)");
    bad_row_ = At(1, reason);
    return;
  }
  own.identity = own.count == schema_.columns.size() && IsFormHeader(schema_, fields, own.count);
  layouts_.push_back(std::move(own));
  // A header of an older form: a later program appends rows of its own form.
  for (const std::size_t count : schema_.forms) {
    if (count <= fields.size() || !IsFormHeader(schema_, fields, fields.size())) continue;
    Layout later{count, std::vector<std::size_t>(schema_.columns.size(), kFilled)};
    for (std::size_t c = 0; c < count; ++c) later.field_of[c] = c;
    later.identity = count == schema_.columns.size();
    layouts_.push_back(std::move(later));
  }
}

const LogTableReader::Layout* LogTableReader::LayoutOf(std::size_t count) const {
  for (const Layout& layout : layouts_)
    if (layout.count == count) return &layout;
  return nullptr;
}

void LogTableReader::Take(const Fields& fields, std::size_t line) {
  if (records_++ == 0) {
    ReadHeader(fields);
    return;
  }
  if (bad_row_ || IsBlankLine(fields) || IsAnyHeader(fields)) return;
  const Layout* layout = LayoutOf(fields.size());
  if (!layout) {
    std::vector<std::size_t> counts;
    for (const Layout& accepted : layouts_) counts.push_back(accepted.count);
    std::sort(counts.begin(), counts.end());
    std::vector<std::string> texts;
    texts.reserve(counts.size());
    for (const std::size_t count : counts) texts.push_back(Count(count));
    bad_row_ = At(line, Count(fields.size()) + " fields instead of " + ListedText(texts, " or "));
    return;
  }
  if (!taking_) return;
  row_.line = line;
  row_.ended = scanner_.Ended();
  if (layout->identity) {
    std::transform(fields.begin(), fields.end(), row_.fields.begin(), OriginalCell);
    taking_ = take_(row_);
    return;
  }
  // Columns in schema order; a filled column that copies another names one before it.
  for (std::size_t c = 0; c < row_.fields.size(); ++c) {
    const std::size_t from = layout->field_of[c];
    if (from != kFilled) {
      row_.fields[c] = OriginalCell(fields[from]);
      continue;
    }
    const FilledColumn* filled = FillOf(schema_, schema_.columns[c]);
    if (!filled) {
      row_.fields[c] = {};
    } else {
      row_.fields[c] = filled->same_as.empty() ? filled->fill : row_.fields[*Find(schema_.columns, filled->same_as)];
    }
  }
  taking_ = take_(row_);
}

void LogTableReader::Scan(bool whole) { pending_.erase(0, Read(pending_, whole, static_cast<std::size_t>(-1))); }

std::size_t LogTableReader::Read(std::string_view whole_text, bool whole, std::size_t most) {
  std::string_view text = whole_text;
  for (std::size_t read = 0; read < most && !fault_ && !text.empty(); ++read) {
    const CsvScanner::Step step = scanner_.Next(text, whole);
    if (step == CsvScanner::Step::kNeedMore) break;
    if (step == CsvScanner::Step::kFault) {
      fault_ = scanner_.Fault();
      fault_->file = summary_.file;
      break;
    }
    // The first record ends at or after the first line end: the whole first line is here.
    if (records_ == 0 && scanner_.Ended()) {
      summary_.first_line = FirstLine(text);
      summary_.opening = *summary_.first_line;
    }
    Take(scanner_.Fields(), scanner_.Line());
    text.remove_prefix(scanner_.Size());
  }
  return whole_text.size() - text.size();
}

bool LogTableReader::Feed(std::string_view piece) {
  if (fault_) return false;
  pending_ += piece;
  Scan(false);
  return !fault_;
}

Expected<TableSummary, Error> LogTableReader::Finish() {
  if (!fault_ && !pending_.empty()) {
    // What is left is the last record, from its beginning to the end of the
    // text; when it can only be a row cut short, it is no row.
    if (records_ == 0) {
      summary_.first_line = FirstLine(pending_);
      summary_.opening = summary_.first_line.value_or(pending_);
    }
    CsvRecordStarts starts;
    starts.Feed(pending_);
    const bool ended = !starts.InQuotes() && starts.LastRecord() == pending_.size();
    if (!ended && IsCutShortTableRow(schema_, summary_.first_line, pending_)) {
      summary_.cut_short_line = scanner_.LineEnds() + 1;
      pending_.clear();
    }
    Scan(true);
  }
  if (fault_) return Unexpected(*fault_);
  if (bad_row_) return Unexpected(*bad_row_);
  return summary_;
}

Expected<TableSummary, Error> ReadLogTable(const LogTableSchema& schema, std::string_view text, std::string file,
                                           std::function<bool(const TableRow&)> take) {
  LogTableReader reader(schema, std::move(file), std::move(take));
  constexpr std::size_t kPiece = 1024 * 1024;  // the reader keeps no copy of the whole text
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, kPiece)); at += kPiece) {
  }
  return reader.Finish();
}

namespace {

std::function<bool(const TableRow&)> Keeper(std::vector<CsvRecord>& rows) {
  return [&rows](const TableRow& row) {
    rows.push_back(CsvRecord{row.line, {row.fields.begin(), row.fields.end()}, row.ended});
    return true;
  };
}

Expected<TableRows, Error> WithRows(Expected<TableSummary, Error> summary, std::vector<CsvRecord> rows) {
  if (!summary) return Unexpected(summary.error());
  TableRows table;
  static_cast<TableSummary&>(table) = std::move(*summary);
  table.rows = std::move(rows);
  return table;
}

}  // namespace

Expected<TableRows, Error> ParseLogTable(const LogTableSchema& schema, std::string_view text, std::string file) {
  std::vector<CsvRecord> rows;
  auto summary = ReadLogTable(schema, text, std::move(file), Keeper(rows));
  return WithRows(std::move(summary), std::move(rows));
}

Expected<TableSummary, Error> ReadLogTableFile(const LogTableSchema& schema, std::string_view file,
                                               std::function<bool(const TableRow&)> take) {
  LogTableReader reader(schema, std::string(file), std::move(take));
  if (auto read = files::ReadInPieces(file, [&reader](std::string_view piece) { return reader.Feed(piece); }); !read)
    return Unexpected(read.error());
  return reader.Finish();
}

Expected<TableRows, Error> ParseLogTableFile(const LogTableSchema& schema, std::string_view file) {
  std::vector<CsvRecord> rows;
  auto summary = ReadLogTableFile(schema, file, Keeper(rows));
  return WithRows(std::move(summary), std::move(rows));
}

// The header is read first, on the calling thread, by the reader that reads
// the text's last record at the end (its cut-short rule needs the whole
// text's line count); in between, batches of whole records are cut into
// stretches, each read on a thread of its own by a copy of that reader whose
// scanner starts on the stretch's line, and handed on in order by one more
// thread. A fault of the text makes the stretches after it no text (a stray
// quote upsets where they were cut), so the first fault is the text's fault,
// as when it is read in one piece; without one, the first row that is none.
class StretchedTableRead {
 public:
  StretchedTableRead(const LogTableSchema& schema, std::string file, const StretchedRead& read)
      : read_(read), head_(schema, std::move(file), [this](const TableRow& row) {
          if (!tail_) tail_ = read_.rows();
          tail_->Add(row);
          return true;
        }) {}
  StretchedTableRead(const StretchedTableRead&) = delete;
  StretchedTableRead& operator=(const StretchedTableRead&) = delete;
  // Without a finish (the file could not be read on), the stretches under way end all the same.
  ~StretchedTableRead() { EndHandingOn(); }

  // More of the text; false once no more of it matters.
  bool Feed(std::string_view piece) {
    const std::size_t batch = read_.stretch_bytes * Threads();
    if (buffer_.capacity() < batch) buffer_.reserve(batch + piece.size());
    buffer_ += piece;
    if (buffer_.size() >= batch) Dispatch(false);
    return !stopped_ && !Faulted() && !head_.fault_;
  }

  Expected<TableSummary, Error> Finish() {
    if (!stopped_ && !Faulted()) Dispatch(true);
    EndHandingOn();
    if (failed_) std::rethrow_exception(failed_);
    if (fault_) return Unexpected(*fault_);
    // The text after the last whole record, read on where the stretches ended.
    head_.scanner_ = CsvScanner(lines_.lines, lines_.line_ends);
    head_.pending_ = std::move(buffer_);
    head_.Scan(false);  // whole records left uncut: a stray quote hides where records end
    auto finished = head_.Finish();
    if (!finished && head_.fault_) return finished;
    if (header_fault_) return Unexpected(*header_fault_);
    if (bad_row_) return Unexpected(*bad_row_);
    if (finished && tail_ && taking_) taking_ = read_.take(std::move(tail_));
    return finished;
  }

 private:
  struct Stretch {
    std::unique_ptr<LogTableReader> reader;
    std::unique_ptr<TableStretchRows> rows;
    std::future<void> read;
  };

  unsigned Threads() const { return std::max(read_.threads, 1u); }
  // One thread reads it all: no thread of its own for a stretch, nor for handing on.
  bool OnThreads() const { return read_.threads > 1; }

  // Once every stretch queued is handed on.
  void EndHandingOn() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    if (handing_on_.joinable()) handing_on_.join();
  }

  // A stretch to be read by a copy of the head from where the buffer begins.
  Stretch NewStretch() {
    Stretch stretch{std::make_unique<LogTableReader>(head_), read_.rows(), {}};
    stretch.reader->scanner_ = CsvScanner(lines_.lines, lines_.line_ends);
    stretch.reader->take_ = [rows = stretch.rows.get()](const TableRow& row) {
      rows->Add(row);
      return true;
    };
    return stretch;
  }

  bool Faulted() {
    const std::lock_guard lock(mutex_);
    return fault_.has_value() || failed_;
  }

  // The whole records of the text so far, each stretch on a thread of its
  // own, queued to be handed on; waits while two batches are queued.
  void Dispatch(bool whole) {
    if (head_.records_ == 0) {
      // A header without its line end is read at the finish, where it may be one cut short.
      const std::size_t header = head_.Read(buffer_, false, 1);
      if (head_.records_ == 0 || head_.fault_) return;  // the rest goes to the head at the finish
      header_fault_ = head_.bad_row_;
      lines_ = {head_.scanner_.NextLine(), head_.scanner_.LineEnds()};
      buffer_.erase(0, header);
    }
    const std::vector<std::size_t> starts = CsvStretches(buffer_, Threads(), whole);
    if (starts.size() < 2) {
      if (buffer_.size() > 2 * read_.stretch_bytes * Threads()) ReadUncut();
      return;
    }
    const auto text = std::make_shared<const std::string>(std::move(buffer_));
    buffer_ = text->substr(starts.back());
    const std::string_view all(*text);
    const auto piece = [&](std::size_t k) { return all.substr(starts[k], starts[k + 1] - starts[k]); };
    std::vector<std::future<CsvLines>> counted;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
      counted.push_back(Soon(OnThreads(), [text = piece(k)] { return CsvLinesOf(text); }));
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
      Stretch stretch = NewStretch();
      stretch.read = Soon(OnThreads(), [text, stretch_text = piece(k), reader = stretch.reader.get()] {
        reader->Read(stretch_text, true, static_cast<std::size_t>(-1));
      });
      const CsvLines more = counted[k].get();
      lines_.lines += more.lines;
      lines_.line_ends += more.line_ends;
      Queue(std::move(stretch));
    }
  }

  // The buffer read here, as far as its records are whole, when no cut can
  // be made in it: only a stray quote keeps a text of many lines from having
  // a line end outside quotes, and the record of that quote is a fault.
  void ReadUncut() {
    Stretch stretch = NewStretch();
    stretch.read = std::async(std::launch::deferred, [] {});
    buffer_.erase(0, stretch.reader->Read(buffer_, false, static_cast<std::size_t>(-1)));
    lines_ = {stretch.reader->scanner_.NextLine(), stretch.reader->scanner_.LineEnds()};
    stopped_ = stretch.reader->fault_.has_value();
    Queue(std::move(stretch));
  }

  void Queue(Stretch stretch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_.size() < 2 * Threads() || fault_ || failed_; });
    if (failed_) return;
    queued_.push_back(std::move(stretch));
    if (!OnThreads()) on_this_thread_ = true;
    if (!handing_on_.joinable() && !on_this_thread_) {
      try {
        handing_on_ = std::jthread([this] { HandOn(); });
      } catch (const std::system_error&) {  // no thread to be had: handed on here, as queued
        on_this_thread_ = true;
      }
    }
    if (on_this_thread_) {
      std::deque<Stretch> queued = std::exchange(queued_, {});
      lock.unlock();
      for (Stretch& each : queued) HandOnOne(each);
      return;
    }
    lock.unlock();
    changed_.notify_all();
  }

  // On a thread of its own: each stretch queued, in order, once read.
  void HandOn() {
    try {
      for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !queued_.empty() || finished_; });
        if (queued_.empty()) return;
        Stretch stretch = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        changed_.notify_all();
        HandOnOne(stretch);
      }
    } catch (...) {  // out of memory, most likely: the calling thread reports it
      const std::lock_guard lock(mutex_);
      failed_ = std::current_exception();
    }
    changed_.notify_all();
  }

  void HandOnOne(Stretch& stretch) {
    stretch.read.get();
    std::unique_lock lock(mutex_);
    if (fault_) return;
    fault_ = stretch.reader->fault_;
    lock.unlock();
    changed_.notify_all();
    // The rows before a fault are handed on, none after a row that is none, as when read in one piece.
    const bool bad_before = bad_row_.has_value();
    if (!bad_row_) bad_row_ = stretch.reader->bad_row_;
    if (taking_ && !bad_before) taking_ = read_.take(std::move(stretch.rows));
  }

  const StretchedRead& read_;
  LogTableReader head_;
  std::unique_ptr<TableStretchRows> tail_;  // the last record's row, read by the head
  std::string buffer_;                      // from a record's beginning (after the header, once read)
  CsvLines lines_{1, 0};                    // the buffer's first line, and the line ends before it
  std::optional<Error> header_fault_;       // the header is no header
  bool stopped_ = false;                    // a fault read here: the rest does not matter
  bool on_this_thread_ = false;             // no hand-on thread could be had
  // The stretches to hand on, and what handing them on found: the first fault and the first row that is none.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Stretch> queued_;
  bool finished_ = false;
  std::optional<Error> fault_;
  std::exception_ptr failed_;     // what ended the hand-on thread
  std::optional<Error> bad_row_;  // only the hand-on thread's until it is joined
  bool taking_ = true;            // the same
  std::jthread handing_on_;       // last: joined before the rest goes
};

Expected<TableSummary, Error> ReadLogTableFileInStretches(const LogTableSchema& schema, std::string_view file,
                                                          const StretchedRead& read) {
  StretchedTableRead reader(schema, std::string(file), read);
  if (auto done = files::ReadInPieces(file, [&reader](std::string_view piece) { return reader.Feed(piece); }); !done)
    return Unexpected(done.error());
  return reader.Finish();
}

Expected<TableSummary, Error> ReadLogTableInStretches(const LogTableSchema& schema, std::string_view text,
                                                      std::string file, const StretchedRead& read,
                                                      std::size_t piece_bytes) {
  StretchedTableRead reader(schema, std::move(file), read);
  const std::size_t piece = std::max<std::size_t>(piece_bytes, 1);
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, piece)); at += piece) {
  }
  return reader.Finish();
}

}  // namespace kaze
