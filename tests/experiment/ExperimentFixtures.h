#pragma once
// Slides and answers built by hand, and a Workstation on the headless console
// in a temporary working directory, for the experiment tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Settings.h"
#include "shell/Workstation.h"
#include "slides/SlideBase.h"
#include "support/WorkstationBench.h"

namespace kaze::testing {

inline SubjectAnswer Answer(std::string_view name, double time, char key) {
  SubjectAnswer answer;
  answer.Name = name;
  answer.Time = time;
  answer.Answer = key;
  return answer;
}

inline void AddSlide(SlideBase& base, int image1, int image2, char correct, std::vector<SubjectAnswer> answers,
                     std::string_view text = " ") {
  auto slide = std::make_unique<Slide>();
  slide->Image1 = static_cast<std::int16_t>(image1);
  slide->Image2 = static_cast<std::int16_t>(image2);
  slide->Correct = correct;
  slide->Text = text;
  slide->Answers = std::move(answers);
  base.AddSlide(std::move(slide));
}


inline bool Exists(std::string_view name) { return files::FindIgnoringCase(name).has_value(); }

// A Workstation driven by a key script, working in a fresh, empty temporary directory.
struct HeadlessWorkstation : WorkstationBench {
  explicit HeadlessWorkstation(std::string_view script) : WorkstationBench(script, Directory::kEmpty) {}
};

}  // namespace kaze::testing
