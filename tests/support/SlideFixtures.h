/*
 * Lets a test fill a slide base with one AddSlide call per slide, with Answer making the elements
 * of its answer list.
 */
#pragma once
// Slides and answers built by hand.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "slides/SlideBase.h"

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
  // Image numbers come in as int so that callers need no cast; beyond 16 bits they would be
  // narrowed silently.
  slide->Image1 = static_cast<std::int16_t>(image1);
  slide->Image2 = static_cast<std::int16_t>(image2);
  slide->Correct = correct;
  slide->Text = text;
  slide->Answers = std::move(answers);
  base.AddSlide(std::move(slide));
}

}  // namespace kaze::testing
