// The log reader fed in pieces: whatever the bytes and wherever the pieces
// end (1 to 64 bytes, the first input byte says), it hands on the same rows
// with the same fields and lines and ends with the same summary or the same
// error as when it gets the text in one piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace {

// Everything the reader tells, as one text.
std::string ReadInPieces(const kaze::LogTableSchema& schema, std::string_view text, std::size_t piece) {
  std::string told;
  kaze::LogTableReader reader(schema, "log.csv", [&told](const kaze::TableRow& row) {
    told += std::to_string(row.line) + (row.ended ? "" : "unended");
    for (const std::string_view field : row.fields) told += "|" + std::string(field);
    told += '\n';
    return true;
  });
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, piece)); at += piece) {
  }
  const auto summary = reader.Finish();
  if (!summary) return told + "error " + summary.error().Message();
  for (const kaze::Error& note : summary->Notes()) told += "note " + note.Message() + '\n';
  return told + "header " + std::to_string(summary->header_columns) + " " + summary->opening;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const kaze::LogTableSchema* schema : {&kaze::kAnswerLogSchema, &kaze::kSessionLogSchema}) {
    if (ReadInPieces(*schema, text, piece) != ReadInPieces(*schema, text, text.size() + 1)) std::abort();
  }
  return 0;
}
