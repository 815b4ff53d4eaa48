#include "protocol/SessionPlan.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "protocol/AnswerLog.h"
#include "platform/Files.h"

namespace kaze {

namespace {

constexpr std::size_t kSubjectColumn = AnswerLogColumn("subject");
constexpr std::size_t kSlideBaseColumn = AnswerLogColumn("slide_base");

std::string LogText() {
  const auto bytes = files::ReadWhole(kAnswerLogFile);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

std::vector<std::size_t> PresentationOrder(std::size_t slide_count, std::size_t practice, bool shuffled,
                                           RandomSource& random) {
  std::vector<std::size_t> order(slide_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!shuffled) return order;
  // Fisher-Yates over the measured slides only.
  for (std::size_t i = slide_count; i > practice + 1; --i) {
    const auto span = static_cast<int>(i - practice);
    const std::size_t j = practice + static_cast<std::size_t>(random.Random(span));
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

std::vector<std::size_t> SessionOrder(const SlideBase& slides, std::size_t practice, RandomSource& random) {
  return PresentationOrder(slides.Slides.size(), practice, slides.Options.order == SlideOrder::kShuffled, random);
}

bool SwapsAnswerKeys(std::string_view log_text, std::string_view slide_base, std::string_view subject) {
  const auto log = ParseAnswerLog(log_text);
  if (!log) return false;
  const std::string name = LoggedName(subject);
  std::vector<std::string> subjects;  // in the order they first appear
  for (const CsvRecord& row : log->rows) {
    if (row.fields[kSlideBaseColumn] != slide_base) continue;
    if (std::find(subjects.begin(), subjects.end(), row.fields[kSubjectColumn]) == subjects.end()) {
      subjects.push_back(row.fields[kSubjectColumn]);
    }
  }
  const auto place = static_cast<std::size_t>(std::find(subjects.begin(), subjects.end(), name) - subjects.begin());
  return place % 2 == 1;
}

Expected<void, std::string> CheckKeyCounting(const SlideBase& slides) {
  if (slides.Options.answer_keys != AnswerKeys::kAlternate || !files::FindIgnoringCase(kAnswerLogFile)) return {};
  constexpr std::string_view kCannotStart =
      " Alternating answer keys count the subjects in it: the test cannot start until it is repaired or moved.";
  const auto bytes = files::ReadWhole(kAnswerLogFile);
  if (!bytes) return Unexpected(bytes.error().Message() + std::string(kCannotStart));
  const auto log = ParseAnswerLog(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!log) return Unexpected(std::string(kAnswerLogFile) + ", " + log.error().Message() + "." + std::string(kCannotStart));
  return {};
}

SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, std::string_view subject) {
  const ExperimentOptions& options = slides.Options;
  const std::size_t count = slides.Slides.size();
  SessionPlan plan;
  plan.practice = count == 0 ? 0 : std::min(options.practice, count - 1);
  const bool shuffled = options.order == SlideOrder::kShuffled;
  if (shuffled) {
    plan.seed = std::max<std::int64_t>(0, now.count());
    random.Seed(static_cast<std::uint64_t>(*plan.seed));
  }
  plan.order = SessionOrder(slides, plan.practice, random);
  plan.keys_swapped = options.answer_keys == AnswerKeys::kAlternate &&
                      SwapsAnswerKeys(LogText(), slides.Name.str(), subject);
  return plan;
}

}  // namespace kaze
