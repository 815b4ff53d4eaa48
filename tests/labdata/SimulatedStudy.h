#pragma once
// A simulated study as a paper would analyse it: ten ordinary subjects with
// known lines (slopes 13.4 to 20.6 ms/deg), one fast and error-prone subject,
// one guesser (24 of 60 correct) and one who withdrew (q after ten slides).
// Each session: two practice slides, then three same-object and three mirror
// slides at each angle 0, 20, ..., 180, shuffled from its logged seed. The
// trials are kept beside the log, so that a test can compute its figures
// from them by its own means.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Csv.h"
#include "platform/NumberFormat.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace kaze::testing {

struct SimulatedTrial {
  std::string subject;
  bool practice = false;
  bool mirror = false;
  int angle = 0;
  bool correct = true;
  double rt_ms = 0;
  char answer = 'y';  // 'q': the subject withdrew here
};

struct SimulatedSubject {
  std::string name;
  double intercept_ms, slope_ms_per_deg;
  int seed;
  bool withdraws = false;
};

struct SimulatedStudy {
  std::vector<SimulatedSubject> subjects;
  std::vector<SimulatedTrial> trials;
  std::string answers, sessions;  // the two logs' texts
};

inline std::string StartedAt(std::size_t i) {
  return "2024-05-0" + std::to_string(1 + i / 5) + "T1" + std::to_string(i % 5) + ":00:00+02:00";
}

inline SimulatedStudy MakeSimulatedStudy() {
  SimulatedStudy study;
  for (int i = 0; i < 10; ++i)
    study.subjects.push_back({"s" + std::to_string(10 + i), 600.0 + 20 * i, 13.4 + 0.8 * i, 100 + i});
  study.subjects.push_back({"fast", 450.0, 3.6, 110});
  study.subjects.push_back({"guess", 700.0, 1.0, 111});
  study.subjects.push_back({"gone", 650.0, 15.0, 112, true});
  std::string answers = AnswerLogHeader();
  std::string sessions = SessionLogHeader();
  for (std::size_t s = 0; s < study.subjects.size(); ++s) {
    const SimulatedSubject& who = study.subjects[s];
    std::vector<SimulatedTrial> session;
    for (int p = 0; p < 2; ++p) session.push_back({who.name, true, false, 40, true, 900.0, 'y'});
    for (int a = 0; a <= 180; a += 20) {
      for (int k = 0; k < 3; ++k) {
        // Three times -40, 0, +40 ms about the line: the cell's mean is on it.
        const double line = who.intercept_ms + who.slope_ms_per_deg * a;
        SimulatedTrial same{who.name, false, false, a, true, line + 40.0 * (k - 1), 'y'};
        SimulatedTrial mirror{who.name, false, true, a, true, line + 150.0 + 40.0 * (k - 1), 'n'};
        if (who.name == "fast" && k == 1 && a % 40 == 0) same.correct = mirror.correct = false;
        if (who.name == "guess") same.correct = mirror.correct = (a / 20 + k) % 5 < 2;  // 2 of 5
        if (!same.correct) same.answer = 'n';
        if (!mirror.correct) mirror.answer = 'y';
        session.push_back(same);
        session.push_back(mirror);
      }
    }
    if (who.withdraws) {
      session.resize(12);
      session.push_back({who.name, false, false, 0, false, 2000.0, 'q'});
    }
    const std::string started = StartedAt(s);
    SessionRow record;
    record.session_started = started;
    record.slide_base = "ROT";
    record.slide_base_sha256 = "aa";
    record.subject = who.name;
    record.station = "pc-1";
    record.program_version = std::string(ProgramVersion());
    record.presentation = "gpu";
    record.refresh_hz = 59.94;
    record.scale = 2;
    record.order = "shuffled";
    record.practice = 2;
    record.answer_keys = "fixed";
    record.max_run = 3;
    record.order_seed = who.seed;
    sessions += SessionLogRow(record);
    int n = 0;
    for (const SimulatedTrial& t : session) {
      ++n;
      std::vector<std::string> f(kAnswerLogColumnCount);
      const auto set = [&f](std::string_view column, std::string value) {
        f[static_cast<std::size_t>(std::ranges::find(kAnswerLogColumns, column) - std::begin(kAnswerLogColumns))] =
            std::move(value);
      };
      set("session_started", started);
      set("slide_base", "ROT");
      set("subject", who.name);
      set("slide", std::to_string(n));
      set("image1", "1");
      set("image2", t.mirror ? "41" : "2");
      set("same_object", t.mirror ? "false" : "true");
      set("angle_deg", std::to_string(t.angle));
      set("correct_key", t.mirror ? "n" : "y");
      set("answer_key", std::string(1, t.answer));
      set("is_correct", t.correct ? "true" : "false");
      set("rt_ms", FormatFixed(t.rt_ms, 0, 3));
      set("stored_time", "1.00");
      set("onset_ns", "1");
      set("key_ns", "2");
      set("phase", t.practice ? "practice" : "measured");
      set("trial", std::to_string(n));
      set("order_seed", std::to_string(who.seed));
      set("key_map", "standard");
      set("help_shown", "false");
      set("object1", "ob101");
      set("object2", t.mirror ? "ob105" : "ob101");
      set("kind", t.mirror ? "mirror" : "same");
      answers += CsvLine(f);
    }
    record.end = true;
    record.outcome = who.withdraws ? SessionOutcome::kQuit : SessionOutcome::kCompleted;
    record.trials = n;
    sessions += SessionLogRow(record);
    study.trials.insert(study.trials.end(), session.begin(), session.end());
  }
  study.answers = std::move(answers);
  study.sessions = std::move(sessions);
  return study;
}

}  // namespace kaze::testing
