// What a session start with alternating answer keys reads: the check that the
// answer log in DIR reads, then the count of the base's subjects before
// SUBJECT. Prints whether the keys are swapped and the time both took.
// Usage: kaze_subject_count_bench DIR BASE SUBJECT
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/RandomSource.h"
#include "protocol/SessionPlan.h"
#include "slides/SlideBase.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kaze_subject_count_bench DIR BASE SUBJECT\n");
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  kaze::SlideBase slides;
  slides.Name = kaze::ShortName(argv[2]);
  slides.Options.answer_keys = kaze::AnswerKeys::kAlternate;
  kaze::RandomSource random(1);
  const auto start = std::chrono::steady_clock::now();
  const auto counting = kaze::CheckKeyCounting(slides);
  if (!counting) {
    std::fprintf(stderr, "%s\n", counting.error().Message().c_str());
    return 1;
  }
  const kaze::SessionPlan plan = kaze::PlanSession(slides, random, kaze::MonoTime{}, argv[3]);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("keys %s, %.3f s\n", plan.keys_swapped ? "swapped" : "standard", seconds);
  return 0;
}
