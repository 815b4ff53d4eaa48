// Reading an answer log whose last record is one field of 64 MiB, handed to
// the reader in its pieces of a megabyte: closed (a whole row) and never
// closed (a write cut short, left out). The scan goes on where each piece
// stopped, so both read in about the same time; a scan begun again at the
// record for every piece would make the open one quadratic.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/AnswerLog.h"

namespace kaze {
namespace {

constexpr std::size_t kFieldBytes = 64u << 20;

std::string LogEndingInALongField(bool closed) {
  AnswerRow row;
  row.session_started = "2024-05-01T14:03:07+02:00";
  row.slide_base = "EXP";
  row.subject = "AB";
  std::string text = AnswerLogHeader();
  for (int i = 0; i < 1000; ++i) text += AnswerLogRow(row);
  row.slide_base = std::string(kFieldBytes, 'x');
  const std::string last = AnswerLogRow(row);  // the field needs no quotes: they are put in
  const std::size_t base_at = last.find(',') + 1;
  text += last.substr(0, base_at) + "\"" + row.slide_base;
  if (closed) text += "\"" + last.substr(base_at + kFieldBytes);
  return text;
}

void BM_ReadLogEndingInALongField(benchmark::State& state) {
  const bool closed = state.range(0) == 1;
  const std::string text = LogEndingInALongField(closed);
  for (auto _ : state) {
    std::size_t rows = 0;
    const auto read = ReadAnswerLog(text, [&rows](const LoggedRow&) {
      ++rows;
      return true;
    });
    if (!read) state.SkipWithError(read.error().Message().c_str());
    if (rows != (closed ? 1001u : 1000u)) state.SkipWithError("rows lost or gained");
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(closed ? "closed" : "never closed");
}
BENCHMARK(BM_ReadLogEndingInALongField)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaze
