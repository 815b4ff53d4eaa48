// The answer log's rt_ms and stored_time for a slide shown at onset_ns and
// answered at key_ns, as the workstation writes them: one "onset_ns key_ns"
// pair a line on stdin, one "rt_ms,stored_time" line on stdout. The browser
// test holds the page's times against these.
#include <cstdint>
#include <iostream>

#include "protocol/AnswerLog.h"

int main() {
  std::int64_t onset = 0, key = 0;
  while (std::cin >> onset >> key) {
    kaze::AnswerRow row;
    row.onset = kaze::MonoTime(onset);
    row.key = kaze::MonoTime(key);
    row.stored_time = kaze::StoredAnswerTime(row.onset, row.key);
    const auto fields = kaze::AnswerLogFields(row);
    std::cout << fields[kaze::AnswerLogColumn("rt_ms")] << ',' << fields[kaze::AnswerLogColumn("stored_time")] << '\n';
  }
  return std::cin.eof() ? 0 : 1;
}
