/*
 * Turns the answers held by a slide base into report texts, built up as strings and handed back to
 * the caller. The slide report walks every slide in stored order, while both subject reports go
 * through SlidesOfClass, which regroups the same-object slides by angle class. The one-subject
 * report is first reduced to a OneGuySummary and only then formatted, so one summary line can
 * start a new text or extend an old one. Nothing is kept between calls. The all-subjects report
 * knows a subject only by position in each slide's answers, so its rows rely on the same answer
 * order on every slide.
 */
#include "protocol/ReportTexts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTab = '\t';

// ---------------------------------------------------------------------------
// The slide report.

std::string SlideReportHeader(const SlideBase& slides) {
  std::string line = "Subjects:";
  // A base without slides has no names to give; the header then goes straight from the first label
  // to the totals.
  if (!slides.Slides.empty()) {
    for (const SubjectAnswer& answer : slides.FirstMeasuredSlide()->Answers) line += kTab + answer.Name.str();
  }
  return line + "\tTotals\tMean time\tCorrect time" + std::string(kLineEnd);
}

std::string SlideReportLine(const Slide& slide, std::size_t number) {
  std::string line = "Slide#" + FormatInteger(static_cast<std::int64_t>(number), 2);
  int correct = 0;
  int incorrect = 0;
  double all_times = 0.0;
  double correct_times = 0.0;
  for (const SubjectAnswer& answer : slide.Answers) {
    const bool right = IsCorrect(slide, answer);
    // A correct answer after 1.5 s becomes C(1.50s), a wrong one I(1.50s).
    line += kTab;
    line += right ? 'C' : 'I';
    line += "(" + ReportTime(answer.Time) + "s)";
    (right ? correct : incorrect) += 1;
    all_times += answer.Time;
    if (right) correct_times += answer.Time;
  }
  // A slide nobody answered has no mean; it is written as 0.00, like the
  // correct time of a slide without a correct answer.
  const int answered = correct + incorrect;
  line += "\tC=" + FormatInteger(correct, 2) + ",I=" + FormatInteger(incorrect, 2);
  line += kTab + ReportTime(answered == 0 ? 0.0 : all_times / answered);
  // Without a correct answer the sum is still 0.0, so the divisor 1 yields 0.00 where 0 / 0 would
  // yield NaN. With 1 s right and 2 s wrong, the two means are 1.50 and 1.00.
  line += kTab + ReportTime(correct_times / (correct == 0 ? 1 : correct));
  return line + std::string(kLineEnd);
}

// ---------------------------------------------------------------------------
// The all-subjects report.

constexpr std::size_t kMaxSubjects = 255;
constexpr int kFieldsPerLine = 19;
constexpr std::int64_t kMaxHundredths = 9999;

// Hundredths as exactly four digits; times of 100 s or more do not fit and
// are written as 9999.
std::string FourDigitHundredths(double seconds) {
  double hundredths = std::nearbyint(seconds * 100.0);  // to nearest, ties to even
  // Written as a negated comparison so that NaN, which fails every ordering test, also becomes 0.
  if (!(hundredths >= 0.0)) hundredths = 0.0;
  // The cap at 1e9 comes before the cast because converting a double beyond the integer's range is
  // undefined; the second cap sets the printed limit. 1.234 s gives 123 and is written as 0123.
  return FormatDigits(std::min(static_cast<std::int64_t>(std::min(hundredths, 1e9)), kMaxHundredths), 4);
}

// The experiment slides of one class, in slide order.
template <class Passes>
std::vector<const Slide*> SlidesOfClass(const SlideBase& slides, int angle_class, Passes passes) {
  // The pointers are borrowed from the slide base and hold only as long as its slides live.
  std::vector<const Slide*> found;
  for (std::size_t position = 0; position < slides.Slides.size(); ++position) {
    const Slide& slide = *slides.Slides[position];
    if (slides.IsPracticeSlide(position)) continue;  // their answers are never recorded
    if (IsSameObjectSlide(slide) && AngleClass(slide) == angle_class && passes(slide)) found.push_back(&slide);
  }
  return found;
}

std::string SubjectBlock(const SlideBase& slides, std::size_t subject) {
  std::string block = FormatDigits(static_cast<std::int64_t>(subject), 2);
  // The subject number takes the first field, so the first line has room for 18 times and later
  // lines for 19. A subject with exactly 18 fields gets the wrap's line end and the closing one,
  // which leaves an empty line.
  int field = 1;
  for (int k = 0; k < kAngleClasses; ++k) {
    for (const Slide* slide : SlidesOfClass(slides, k, PassesAllGuysTextTest)) {
      // A slide the subject did not answer gives a blank field, like a wrong answer.
      const bool answered = subject <= slide->Answers.size();
      const SubjectAnswer* answer = answered ? &slide->Answers[subject - 1] : nullptr;
      block += answer != nullptr && IsCorrect(*slide, *answer) ? FourDigitHundredths(answer->Time) : "    ";
      if (++field == kFieldsPerLine) {
        block += kLineEnd;
        field = 0;
      }
    }
  }
  return block + std::string(kLineEnd);
}

// Lets the counting functions see slides that fail a text test, which they must tally as left out.
bool AnySlide(const Slide&) { return true; }

// The one-subject report's means: class by class, over the same-object
// experiment slides in slide order, the answer `pick` gives on each; a slide
// without one adds nothing, one that fails the text test is counted as left
// out. The name is that of the last answer taken (`name` when none is).
OneGuySummary ClassMeans(const SlideBase& slides, const ShortName& name, const AnswerPick& pick) {
  OneGuySummary summary;
  summary.Name = name;
  for (int k = 0; k < kAngleClasses; ++k) {
    double sum = 0.0;
    int count = 0;
    for (const Slide* slide : SlidesOfClass(slides, k, AnySlide)) {
      // The answer is asked for before the text is tested, so a slide without one enters neither
      // tally.
      const SubjectAnswer* answer = pick(*slide);
      if (answer == nullptr) continue;
      if (!PassesOneGuyTextTest(*slide)) {
        ++summary.slides.left_out;
        continue;
      }
      ++summary.slides.counted;
      summary.Name = answer->Name;
      // A wrong answer has already been counted and has set the name, but stays out of the mean: 1
      // s right, 3 s wrong and 2 s right give 3 slides counted and a mean of 1.5.
      if (IsCorrect(*slide, *answer)) {
        sum += answer->Time;
        ++count;
      }
    }
    summary.Mean[static_cast<std::size_t>(k)] = count == 0 ? 0.0 : sum / count;
  }
  return summary;
}

}  // namespace

std::string ReportTime(double seconds) { return FormatFixed(seconds, 3, 2); }

std::string SlideReportText(const SlideBase& slides) {
  std::string text = SlideReportHeader(slides);
  std::size_t number = 0;
  // Practice slides are listed too, and numbers start at 1.
  for (const auto& slide : slides.Slides) text += SlideReportLine(*slide, ++number);
  return text;
}

bool PassesOneGuyTextTest(const Slide& slide) {
  const std::string_view text = slide.Text;
  const std::string_view nine_blanks = "         ";
  // A prefix sorts below the longer text, so an empty text and up to eight blanks pass, while nine
  // blanks or any text starting with a letter fail. The unsigned comparison keeps characters from
  // 0x80 up above the blank even where char is signed.
  return std::lexicographical_compare(
      text.begin(), text.end(), nine_blanks.begin(), nine_blanks.end(),
      [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
}

// Only the length matters here: "abcdef" passes this test but not the one-subject test, and eight
// blanks do the reverse. The two reports can therefore count different slides.
bool PassesAllGuysTextTest(const Slide& slide) { return slide.Text.size() < 7; }

bool LeftOutForItsText(const Slide& slide) {
  return IsSameObjectSlide(slide) && !(PassesOneGuyTextTest(slide) && PassesAllGuysTextTest(slide));
}

OneGuySummary SummariseLastSubject(const SlideBase& slides) {
  ShortName name = "     ";
  if (const Slide* first = slides.FirstMeasuredSlide(); first != nullptr && !first->Answers.empty()) {
    name = first->Answers.back().Name;
  }
  return ClassMeans(slides, name,
                    [](const Slide& slide) { return slide.Answers.empty() ? nullptr : &slide.Answers.back(); });
}

OneGuySummary SummariseSubject(const SlideBase& slides, const ShortName& subject, const AnswerPick& pick) {
  OneGuySummary summary = ClassMeans(slides, subject, pick);
  // ClassMeans has put the name of the last picked answer here, so the requested one is set again
  // afterwards.
  summary.Name = subject;
  return summary;
}

SlidesCounted AllGuysSlidesCounted(const SlideBase& slides) {
  SlidesCounted count;
  for (int k = 0; k < kAngleClasses; ++k) {
    // Selects by class as SubjectBlock does, but needs no answers: an unanswered slide is counted
    // too, unlike in ClassMeans.
    for (const Slide* slide : SlidesOfClass(slides, k, AnySlide)) {
      (PassesAllGuysTextTest(*slide) ? count.counted : count.left_out) += 1;
    }
  }
  return count;
}

std::string SlidesCountedText(const SlidesCounted& slides) {
  std::string text = FormatInteger(slides.counted) + (slides.counted == 1 ? " slide" : " slides") +
                     " counted: the same-object slides without a text.";
  if (slides.left_out > 0) {
    // The break is a bare CR, unlike the CR LF of the report files.
    text += "\r" + FormatInteger(slides.left_out) + " same-object" + (slides.left_out == 1 ? " slide" : " slides") +
            " with a text " + (slides.left_out == 1 ? "is" : "are") + " left out.";
  }
  return text;
}

std::string OneGuyHeaderLine() {
  std::string line = "Name";
  for (int k = 0; k < kAngleClasses; ++k) line += kTab + FormatInteger(k * kDegreesPerClass);
  return line + std::string(kLineEnd);
}

std::string OneGuyLine(const OneGuySummary& summary) {
  std::string line = summary.Name.str();
  line.resize(ShortName::kMaxLength, ' ');  // a name read from a file may be shorter
  for (const double mean : summary.Mean) line += kTab + ReportTime(mean);
  return line + std::string(kLineEnd);
}

std::string AllGuysReportText(const SlideBase& slides) {
  if (slides.Slides.empty()) return {};
  // The first measured slide decides how many subjects there are. Extra answers on other slides
  // are ignored, and missing ones become blank fields.
  const std::size_t subjects = std::min(slides.FirstMeasuredSlide()->Answers.size(), kMaxSubjects);
  std::string text;
  for (std::size_t j = 1; j <= subjects; ++j) text += SubjectBlock(slides, j);
  return text;
}

std::string OneGuyAppendedText(const std::optional<std::string>& old_text, const OneGuySummary& summary) {
  if (!old_text) return OneGuyHeaderLine() + OneGuyLine(summary);
  // An old text that is present but empty gets no header, and nothing is inserted before the new
  // line, so the old text must bring its own final line end.
  return *old_text + OneGuyLine(summary);
}

}  // namespace kaze
