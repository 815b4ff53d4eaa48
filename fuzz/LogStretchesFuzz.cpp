// The log reader cut into stretches read on several threads: whatever the
// bytes, wherever the stretches are cut (1 to 64 bytes, the first input byte
// says) and however many threads read them (1 to 4, the second), it hands on
// the same rows with the same fields and lines and ends with the same summary
// or the same error as when it reads the text in one piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace {

std::string Told(const kaze::TableRow& row) {
  std::string told = std::to_string(row.line) + (row.ended ? "" : "unended");
  for (const std::string_view field : row.fields) told += "|" + std::string(field);
  return told + '\n';
}

std::string Ending(const kaze::Expected<kaze::TableSummary, kaze::Error>& summary) {
  if (!summary) return "error " + summary.error().Message();
  std::string told;
  for (const kaze::Error& note : summary->Notes()) told += "note " + note.Message() + '\n';
  return told + "header " + std::to_string(summary->header_columns) + " " + summary->opening;
}

class ToldRows : public kaze::TableStretchRows {
 public:
  void Add(const kaze::TableRow& row) override { told += Told(row); }
  std::string told;
};

std::string InOnePiece(const kaze::LogTableSchema& schema, std::string_view text) {
  std::string told;
  const auto summary = kaze::ReadLogTable(schema, text, "log.csv", [&told](const kaze::TableRow& row) {
    told += Told(row);
    return true;
  });
  return told + Ending(summary);
}

std::string InStretches(const kaze::LogTableSchema& schema, std::string_view text, std::size_t bytes,
                        unsigned threads) {
  std::string told;
  const kaze::StretchedRead read{.threads = threads,
                                 .stretch_bytes = bytes,
                                 .rows = [] { return std::make_unique<ToldRows>(); },
                                 .take =
                                     [&told](std::unique_ptr<kaze::TableStretchRows> rows) {
                                       told += static_cast<ToldRows&>(*rows).told;
                                       return true;
                                     }};
  return told + Ending(kaze::ReadLogTableInStretches(schema, text, "log.csv", read, bytes * threads));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t bytes = data[0] % 64 + 1;
  const unsigned threads = data[1] % 4 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (const kaze::LogTableSchema* schema : {&kaze::kAnswerLogSchema, &kaze::kSessionLogSchema}) {
    if (InStretches(*schema, text, bytes, threads) != InOnePiece(*schema, text)) std::abort();
  }
  return 0;
}
