// Answer logs (answers.csv): any bytes either parse into records or fail with
// a message, never crash or hang; and a row built from the bytes, as the
// program writes it, reads back with the same fields, also in a log begun
// before help_shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Csv.h"
#include "protocol/AnswerLog.h"

namespace {

// Takes the bytes of the input piece by piece; past its end, zeros and empty texts.
class Pieces {
 public:
  explicit Pieces(std::string_view data) : data_(data) {}
  std::string Text(std::size_t longest) {
    const std::size_t length = Number<std::uint8_t>() % (longest + 1);
    const std::string_view piece = data_.substr(0, length);
    data_.remove_prefix(piece.size());
    return std::string(piece);
  }
  template <class T>
  T Number() {
    T value{};
    const std::size_t length = std::min(sizeof value, data_.size());
    std::memcpy(&value, data_.data(), length);
    data_.remove_prefix(length);
    return value;
  }

 private:
  std::string_view data_;
};

void CheckRoundTrip(std::string_view data) {
  Pieces pieces(data);
  kaze::AnswerRow row;
  row.session_started = pieces.Text(40);
  row.slide_base = pieces.Text(8);
  row.subject = pieces.Text(8);
  row.slide = pieces.Number<std::int16_t>();
  row.image1 = pieces.Number<std::int16_t>();
  row.image2 = pieces.Number<std::int16_t>();
  row.correct_key = pieces.Number<char>();
  row.answer_key = pieces.Number<char>();
  row.stored_time = static_cast<double>(pieces.Number<std::uint32_t>()) / 100.0;
  row.onset = std::chrono::nanoseconds(pieces.Number<std::int64_t>() & 0x3fff'ffff'ffff'ffff);
  row.key = std::chrono::nanoseconds(pieces.Number<std::int64_t>() & 0x3fff'ffff'ffff'ffff);
  const auto flags = pieces.Number<std::uint8_t>();
  row.practice = (flags & 1) != 0;
  row.keys_swapped = (flags & 2) != 0;
  row.help_shown = (flags & 8) != 0;
  if ((flags & 4) != 0) row.order_seed = pieces.Number<std::int64_t>() & 0x7fff'ffff'ffff'ffff;
  row.trial = pieces.Number<std::uint16_t>();
  const auto log = kaze::ParseAnswerLog(kaze::AnswerLogHeader() + kaze::AnswerLogRow(row));
  if (!log || log->rows.size() != 1 || log->rows[0].fields != kaze::AnswerLogFields(row)) std::abort();
  // The same row as a log begun before help_shown had it (its first 19
  // columns) reads back with help_shown false and the columns before it as written.
  if (!row.help_shown) {
    constexpr std::size_t kBeforeHelp = 19;
    const std::vector<std::string> columns(std::begin(kaze::kAnswerLogColumns),
                                           std::begin(kaze::kAnswerLogColumns) + kBeforeHelp);
    const std::vector<std::string> fields = kaze::AnswerLogFields(row);
    const std::vector<std::string> first(fields.begin(), fields.begin() + kBeforeHelp);
    const auto older = kaze::ParseAnswerLog(kaze::CsvLine(columns) + kaze::CsvLine(first));
    if (!older || older->rows.size() != 1) std::abort();
    const std::vector<std::string>& read = older->rows[0].fields;
    if (!std::equal(first.begin(), first.end(), read.begin()) || read[kBeforeHelp] != "false") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kaze::ParseCsv(text);
  (void)kaze::ParseAnswerLog(text);
  CheckRoundTrip(text);
  return 0;
}
