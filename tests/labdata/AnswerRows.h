#pragma once
// One measured, correct answer to a same-object slide as the answer log
// holds it: the row the tests of kaze-data build their logs from.
#include <string>

#include "platform/Csv.h"
#include "protocol/AnswerLog.h"

namespace kaze::testing {

struct LoggedAnswer {
  std::string started = "2024-05-01T10:00:00+02:00";
  std::string subject;
  int trial = 1;   // also the slide
  int angle = 20;  // image 2 is the view angle / 20 steps from image 1
  std::string rt_ms = "1000.000";
  std::string stored_time = "1.00";
  std::string order_seed;
  std::string key_map = "standard";
};

inline std::string AnswerRowOf(const LoggedAnswer& a) {
  const std::string trial = std::to_string(a.trial);
  return CsvLine({a.started,
                  "rot",
                  a.subject,
                  trial,
                  "1",
                  std::to_string(1 + a.angle / 20),
                  "true",
                  std::to_string(a.angle),
                  "y",
                  "y",
                  "true",
                  a.rt_ms,
                  a.stored_time,
                  "1",
                  "2",
                  "measured",
                  trial,
                  a.order_seed,
                  a.key_map,
                  "false",
                  "",
                  "",
                  "same",
                  ""});
}

}  // namespace kaze::testing
