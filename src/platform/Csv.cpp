#include "platform/Csv.h"

#include <cstdint>
#include <utility>

#include "platform/NumberFormat.h"

namespace kaze {

namespace {

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  Expected<std::vector<CsvRecord>, CsvError> Records() {
    std::vector<CsvRecord> records;
    while (at_ < text_.size()) {
      CsvRecord record{line_, {}, false};
      for (;;) {
        auto field = Field();
        if (!field) return Unexpected(field.error());
        record.fields.push_back(std::move(*field));
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ == text_.size()) break;
        LineEnd();
        record.ended = true;
        break;
      }
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  // Past a CR LF, a lone LF or a lone CR (at a field's end, one of them is next).
  void LineEnd() {
    at_ += text_.substr(at_, 2) == "\r\n" ? 2 : 1;
    ++line_;
  }

  bool AtFieldEnd() const {
    return at_ == text_.size() || text_[at_] == ',' || text_[at_] == '\n' || text_[at_] == '\r';
  }

  Expected<std::string, CsvError> Field() {
    if (at_ < text_.size() && text_[at_] == '"') return QuotedField();
    std::string field;
    while (!AtFieldEnd()) {
      if (text_[at_] == '"') return Unexpected(CsvError{{}, line_, "a quote inside an unquoted field"});
      field += text_[at_++];
    }
    return field;
  }

  Expected<std::string, CsvError> QuotedField() {
    const std::size_t opened = line_;
    std::string field;
    ++at_;  // the opening quote
    for (;;) {
      if (at_ == text_.size()) return Unexpected(CsvError{{}, opened, "a quoted field without its closing quote"});
      const char c = text_[at_++];
      if (c == '\n') ++line_;
      if (c != '"') {
        field += c;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == '"') {
        field += '"';
        ++at_;
        continue;
      }
      if (!AtFieldEnd()) return Unexpected(CsvError{{}, line_, "text after a closing quote"});
      return field;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

Expected<std::vector<CsvRecord>, CsvError> ParseCsv(std::string_view text) { return CsvReader(text).Records(); }

std::string CsvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace kaze
