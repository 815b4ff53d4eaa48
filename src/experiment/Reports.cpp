#include "experiment/Reports.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "experiment/ReportFiles.h"
#include "shell/TypedInput.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTab = '\t';
constexpr std::size_t kReportNameLength = 5;

// Two decimals, at least 3 characters: 0.5 gives 0.50.
std::string TwoDecimals(double value) { return FormatFixed(value, 3, 2); }

// ---------------------------------------------------------------------------
// The slide report.

std::string SlideReportHeader(const SlideBase& slides) {
  std::string line = "Subjects:";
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
    line += kTab;
    line += right ? 'C' : 'I';
    line += "(" + TwoDecimals(answer.Time) + "s)";
    (right ? correct : incorrect) += 1;
    all_times += answer.Time;
    if (right) correct_times += answer.Time;
  }
  // A slide nobody answered has no mean; it is written as 0.00, like the
  // correct time of a slide without a correct answer.
  const int answered = correct + incorrect;
  line += "\tC=" + FormatInteger(correct, 2) + ",I=" + FormatInteger(incorrect, 2);
  line += kTab + TwoDecimals(answered == 0 ? 0.0 : all_times / answered);
  line += kTab + TwoDecimals(correct_times / (correct == 0 ? 1 : correct));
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
  if (!(hundredths >= 0.0)) hundredths = 0.0;
  return FormatDigits(std::min(static_cast<std::int64_t>(std::min(hundredths, 1e9)), kMaxHundredths), 4);
}

// The experiment slides of one class, in slide order.
template <class Passes>
std::vector<const Slide*> SlidesOfClass(const SlideBase& slides, int angle_class, Passes passes) {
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

// ---------------------------------------------------------------------------
// The one-subject report's screen.

void ShowSummary(Workstation& ws, const OneGuySummary& summary) {
  Screen& screen = ws.screen;
  screen.SelectWindow('m', true);
  screen.ClearWindow();
  for (int k = 0; k < kAngleClasses; ++k) {
    const int x = k * 6 * screen.CellWidth;
    screen.Graphics().OutTextXY(x, 1, FormatInteger(k * kDegreesPerClass));
    screen.Graphics().OutTextXY(x, screen.CellHeight, TwoDecimals(summary.Mean[static_cast<std::size_t>(k)]));
  }
  // Any key goes on; an extended key is taken whole, so that its second byte
  // does not answer the question that follows.
  Console& keyboard = screen.Keyboard();
  keyboard.WaitForKey();
  if (keyboard.ReadKey() == keys::kExtended) keyboard.ReadKey();
}

// The old file with the new line after it, or the header and the line for a
// new file; an old file that cannot be read is an error, never replaced.
Expected<std::string, files::FileError> OneGuyFileText(std::string_view file_name, const OneGuySummary& summary) {
  if (!files::FindIgnoringCase(file_name)) return OneGuyHeaderLine() + OneGuyLine(summary);
  auto old = files::ReadWhole(file_name);
  if (!old) return Unexpected(old.error());
  return std::string(old->begin(), old->end()) + OneGuyLine(summary);
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts.

std::string SlideReportText(const SlideBase& slides) {
  std::string text = SlideReportHeader(slides);
  std::size_t number = 0;
  for (const auto& slide : slides.Slides) text += SlideReportLine(*slide, ++number);
  return text;
}

bool PassesOneGuyTextTest(const Slide& slide) {
  const std::string_view text = slide.Text;
  const std::string_view nine_blanks = "         ";
  return std::lexicographical_compare(text.begin(), text.end(), nine_blanks.begin(), nine_blanks.end(),
                                      [](char a, char b) {
                                        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                      });
}

bool PassesAllGuysTextTest(const Slide& slide) { return slide.Text.size() < 7; }

OneGuySummary SummariseLastSubject(const SlideBase& slides) {
  OneGuySummary summary;
  summary.Name = "     ";
  if (const Slide* first = slides.FirstMeasuredSlide(); first != nullptr && !first->Answers.empty()) {
    summary.Name = first->Answers.back().Name;
  }
  for (int k = 0; k < kAngleClasses; ++k) {
    double sum = 0.0;
    int count = 0;
    for (const Slide* slide : SlidesOfClass(slides, k, PassesOneGuyTextTest)) {
      if (slide->Answers.empty()) continue;
      const SubjectAnswer& last = slide->Answers.back();
      summary.Name = last.Name;
      if (IsCorrect(*slide, last)) {
        sum += last.Time;
        ++count;
      }
    }
    summary.Mean[static_cast<std::size_t>(k)] = count == 0 ? 0.0 : sum / count;
  }
  return summary;
}

std::string OneGuyHeaderLine() {
  std::string line = "Name";
  for (int k = 0; k < kAngleClasses; ++k) line += kTab + FormatInteger(k * kDegreesPerClass);
  return line + std::string(kLineEnd);
}

std::string OneGuyLine(const OneGuySummary& summary) {
  std::string line = summary.Name.str();
  line.resize(ShortName::kMaxLength, ' ');  // a name read from a file may be shorter
  for (const double mean : summary.Mean) line += kTab + TwoDecimals(mean);
  return line + std::string(kLineEnd);
}

std::string AllGuysReportText(const SlideBase& slides) {
  if (slides.Slides.empty()) return {};
  const std::size_t subjects = std::min(slides.FirstMeasuredSlide()->Answers.size(), kMaxSubjects);
  std::string text;
  for (std::size_t j = 1; j <= subjects; ++j) text += SubjectBlock(slides, j);
  return text;
}

// ---------------------------------------------------------------------------
// Screens.

void WriteSlideReport(Workstation& ws) {
  const std::string name =
      AskFileName(ws, "?????.REP", "Give a name for the report file (max5chrs):  ", kReportNameLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".REP", SlideReportText(ws.slides));
  ws.screen.LastKey = '8';
}

void OneGuyReport(Workstation& ws, std::string name) {
  const OneGuySummary summary = SummariseLastSubject(ws.slides);
  ShowSummary(ws, summary);
  ws.screen.Ask("Do you want to save 1guy? ");
  if (ws.screen.LastKey != 'y') return;
  if (name.empty()) {
    name = AskFileName(ws, "?????.1gr", "Give a (max 5 char) name for the 1guy report: ", kReportNameLength);
    if (name.empty()) return;
  }
  // Appending is a rewrite of old + new, so a failure leaves the old lines whole.
  const std::string file_name = name + ".1gr";
  const auto text = OneGuyFileText(file_name, summary);
  if (!text) {
    ShowFailure(ws, text.error());
    return;
  }
  WriteFileOrShowFailure(ws, file_name, *text);
}

void AllGuysReport(Workstation& ws) {
  const std::string name =
      AskFileName(ws, "?????.agr", "Give a (max 5 char) name for the All guys report: ", kReportNameLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".agr", AllGuysReportText(ws.slides));
}

}  // namespace kaze
