#include "labdata/WebExport.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "labdata/ImageExport.h"
#include "labdata/SlideStats.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"
#include "protocol/AnswerLog.h"
#include "protocol/ExperimentImages.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"

#ifndef KAZE_WEB_DIR
#define KAZE_WEB_DIR "web"
#endif

namespace kaze::labdata {

namespace {

constexpr int kDone = 0;
constexpr int kDataProblem = 1;
constexpr int kUsage = 2;
constexpr std::string_view kName = "kaze-data export-web: ";
constexpr std::string_view kStudyMark = "<!-- study -->";

// What the page needs, from web/ (its own files) and from the packages that
// npm ci installed there, and where each goes in the study folder.
struct CopiedFile {
  std::string_view from;
  std::string_view to;
};
constexpr CopiedFile kEngineFiles[] = {
    {"node_modules/jspsych/dist/index.browser.min.js", "jspsych/jspsych.js"},
    {"node_modules/jspsych/css/jspsych.css", "jspsych/jspsych.css"},
    {"node_modules/@jspsych/plugin-html-keyboard-response/dist/index.browser.min.js",
     "jspsych/plugin-html-keyboard-response.js"},
    {"node_modules/@jspsych/plugin-survey-text/dist/index.browser.min.js", "jspsych/plugin-survey-text.js"},
};
constexpr CopiedFile kStudyFiles[] = {
    {"study/kaze-slide.js", "kaze/kaze-slide.js"},
    {"study/study.js", "kaze/study.js"},
    {"study/study.css", "kaze/study.css"},
};
constexpr std::string_view kPageTemplate = "study/index.html";

std::string Quoted(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n':
      case '\r': json += "\\n"; break;  // '\r' is a slide text's line break
      case '<': json += "\\u003c"; break;  // never "</script>" inside the page's script element
      case '>': json += "\\u003e"; break;
      case '&': json += "\\u0026"; break;
      default:
        if (byte < 0x20 || byte >= 0x7f) {
          json += "\\u00" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string Field(std::string_view name, const std::string& value) { return Quoted(name) + ":" + value; }

std::string Object(const std::vector<std::string>& fields) {
  std::string json = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) json += (i ? "," : "") + fields[i];
  return json + "}";
}

std::string Array(const std::vector<std::string>& items) {
  std::string json = "[";
  for (std::size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + items[i];
  return json + "]";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Optional(const std::optional<int>& value) { return value ? FormatInteger(*value) : "null"; }

// The options as the options file names them (the instructions as their text).
std::string OptionsJson(const ExperimentOptions& options) {
  return Object({
      Field("order", Quoted(options.order == SlideOrder::kShuffled ? "shuffled" : "file")),
      Field("practice", FormatInteger(static_cast<std::int64_t>(options.practice))),
      Field("feedback", Bool(options.feedback)),
      Field("answer_keys", Quoted(options.answer_keys == AnswerKeys::kAlternate ? "alternate" : "fixed")),
      Field("max_run", Optional(options.max_run)),
      Field("iti_ms", FormatInteger(options.iti_ms)),
      Field("fixation", Bool(options.fixation)),
      Field("break_every", Optional(options.break_every)),
      Field("instructions_text", Quoted(options.instructions_text)),
  });
}

std::string ImagePath(std::int16_t number) { return "images/" + ExportedImageName(number); }

std::string SlideJson(const Slide& slide, std::size_t position) {
  const bool same = IsSameObjectPair(slide.Image1, slide.Image2);
  return Object({
      Field("slide", FormatInteger(static_cast<std::int64_t>(position + 1))),
      Field("image1", FormatInteger(slide.Image1)),
      Field("image2", FormatInteger(slide.Image2)),
      Field("image1_file", Quoted(ImagePath(slide.Image1))),
      Field("image2_file", Quoted(ImagePath(slide.Image2))),
      Field("text", Quoted(slide.Text.str())),
      Field("correct_key", Quoted(std::string(1, slide.Correct))),
      Field("same_object", Quoted(same ? "true" : "false")),
      Field("angle_deg", Quoted(same ? FormatInteger(kDegreesPerClass * AngleClass(slide.Image1, slide.Image2)) : "")),
  });
}

std::string OrderJson(const StudyOrder& order) {
  std::vector<std::string> positions;
  positions.reserve(order.order.size());
  for (const std::size_t p : order.order) positions.push_back(FormatInteger(static_cast<std::int64_t>(p)));
  // Seeds are strings so that they are copied into the log digit for digit.
  return Object({Field("seed", order.seed ? Quoted(FormatInteger(*order.seed)) : "null"),
                 Field("order", Array(positions))});
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

Expected<void, std::string> CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto bytes = files::ReadWhole(from.string());
  if (!bytes) return Unexpected(bytes.error().Message());
  if (auto written = files::WriteAtomically(to.string(), bytes->data(), bytes->size()); !written)
    return Unexpected(written.error().Message());
  return {};
}

// The first engine file that npm ci has not installed, as the message that says what to do.
std::optional<std::string> MissingPackages(const std::filesystem::path& web) {
  for (const CopiedFile& file : kEngineFiles) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(web / file.from, error)) {
      return "the browser packages are not installed: " + (web / file.from).string() +
             " is missing. Run \"npm ci\" in " + web.string() +
             " (./run and ./test do), or set KAZE_WEB_DIR to a folder where it has run.";
    }
  }
  return std::nullopt;
}

Expected<void, std::string> WritePage(const std::filesystem::path& web, const std::filesystem::path& out,
                                      const std::string& study_json) {
  for (const std::string_view folder : {"jspsych", "kaze"}) {
    if (auto made = files::MakeDirectory((out / folder).string()); !made) return Unexpected(made.error().Message());
  }
  using Files = std::span<const CopiedFile>;
  for (const Files list : {Files(kEngineFiles), Files(kStudyFiles)}) {
    for (const CopiedFile& file : list) {
      if (auto copied = CopyFile(web / file.from, out / file.to); !copied) return copied;
    }
  }
  const auto page = files::ReadWhole((web / kPageTemplate).string());
  if (!page) return Unexpected(page.error().Message());
  std::string html = TextOf(*page);
  const auto mark = html.find(kStudyMark);
  if (mark == std::string::npos)
    return Unexpected((web / kPageTemplate).string() + " has no " + std::string(kStudyMark) + " line");
  html.replace(mark, kStudyMark.size(),
               "<script id=\"kaze-study\" type=\"application/json\">" + study_json + "</script>");
  if (auto written = files::WriteAtomically((out / "index.html").string(), html); !written)
    return Unexpected(written.error().Message());
  return {};
}

// The practice slides a session has: as in the session plan, at least one slide stays measured.
std::size_t PracticeCount(const SlideBase& slides) {
  const std::size_t count = slides.Slides.size();
  return count == 0 ? 0 : std::min(slides.Options.practice, count - 1);
}

}  // namespace

std::vector<std::int64_t> DrawOrderSeeds(std::size_t count, RandomSource& random) {
  constexpr int kLow = 1 << 27, kHigh = 1 << 26;  // 53 bits in all
  std::set<std::int64_t> drawn;
  std::vector<std::int64_t> seeds;
  seeds.reserve(count);
  while (seeds.size() < count) {
    const std::int64_t seed = std::int64_t{random.Random(kHigh)} * kLow + random.Random(kLow);
    if (drawn.insert(seed).second) seeds.push_back(seed);
  }
  return seeds;
}

std::vector<StudyOrder> StudyOrders(const SlideBase& slides, const std::vector<std::int64_t>& seeds) {
  const std::size_t practice = PracticeCount(slides);
  RandomSource random(0);
  if (slides.Options.order != SlideOrder::kShuffled)
    return {StudyOrder{std::nullopt, SessionOrder(slides, practice, random)}};
  std::vector<StudyOrder> orders;
  orders.reserve(seeds.size());
  for (const std::int64_t seed : seeds) {
    random.Seed(static_cast<std::uint64_t>(seed));  // as a session seeds it from its clock
    orders.push_back(StudyOrder{seed, SessionOrder(slides, practice, random)});
  }
  return orders;
}

std::string StudyJson(const SlideBase& slides, const std::vector<StudyOrder>& orders, int scale,
                      const std::optional<std::string>& post_url) {
  std::vector<std::string> slide_items, order_items, columns;
  for (std::size_t i = 0; i < slides.Slides.size(); ++i) slide_items.push_back(SlideJson(*slides.Slides[i], i));
  for (const StudyOrder& order : orders) order_items.push_back(OrderJson(order));
  for (const std::string_view column : kAnswerLogColumns) columns.push_back(Quoted(column));
  std::vector<std::string> session_columns;
  for (const std::string_view column : kSessionLogColumns) session_columns.push_back(Quoted(column));
  return Object({
      Field("slide_base", Quoted(slides.Name.str())),
      Field("slide_base_sha256", Quoted(slides.FileSha256)),
      Field("program_version", Quoted(ProgramVersion())),
      Field("options", OptionsJson(slides.Options)),
      Field("practice", FormatInteger(static_cast<std::int64_t>(PracticeCount(slides)))),
      Field("scale", FormatInteger(scale)),
      Field("post_url", post_url ? Quoted(*post_url) : "null"),
      Field("answers_ending", Quoted(kWebAnswersEnding)),
      Field("sessions_ending", Quoted(kWebSessionsEnding)),
      Field("answer_columns", Array(columns)),
      Field("session_columns", Array(session_columns)),
      Field("slides", Array(slide_items)),
      Field("orders", Array(order_items)),
  });
}

std::filesystem::path WebPackagesDir() {
  if (const char* set = std::getenv("KAZE_WEB_DIR"); set && *set) return set;
  return KAZE_WEB_DIR;
}

int RunWebExport(const WebExportOptions& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path web = std::filesystem::absolute(WebPackagesDir());
  if (const auto missing = MissingPackages(web)) {
    err << kName << *missing << "\n";
    return kUsage;
  }
  const auto base_file = ChooseBase(options.base);
  if (!base_file) {
    err << kName << base_file.error() << "\n";
    return kUsage;
  }
  SlideBase slides;
  const auto loaded = slides.Load(std::filesystem::path(*base_file).stem().string());
  if (!loaded) {
    err << kName << loaded.error().Message() << "\n";
    return kDataProblem;
  }
  if (loaded->options_refused) {  // the lab means its options: an export without them would be another study
    err << kName << RefusedOptionsMessage(*loaded->options_refused) << "\n";
    return kDataProblem;
  }
  if (slides.Slides.empty()) {
    err << kName << *base_file << " has no slides\n";
    return kDataProblem;
  }

  const std::filesystem::path out_dir(options.out_dir);
  if (auto made = files::MakeDirectory(out_dir.string()); !made) {
    err << kName << made.error().Message() << "\n";
    return kDataProblem;
  }
  const auto images = ExportImages(out_dir / "images", options.scale);
  if (!images) {
    err << kName << images.error() << "\n";
    return kDataProblem;
  }
  bool problems = false;
  for (std::size_t i = 0; i < slides.Slides.size(); ++i) {
    for (const std::int16_t number : {slides.Slides[i]->Image1, slides.Slides[i]->Image2}) {
      const std::string name = ExportedImageName(number);
      if (std::find(images->written.begin(), images->written.end(), name) == images->written.end()) {
        err << kName << "slide " << (i + 1) << " shows image " << number << ", which could not be exported\n";
        problems = true;
      }
    }
  }
  for (const std::string& failure : images->failures) err << kName << failure << "\n";
  if (problems) return kDataProblem;

  RandomSource random(static_cast<std::uint64_t>(MonotonicNow().count()));
  const auto seeds = DrawOrderSeeds(static_cast<std::size_t>(options.order_seeds), random);
  const auto orders = StudyOrders(slides, seeds);
  if (auto written = WritePage(web, out_dir, StudyJson(slides, orders, options.scale, options.post_url)); !written) {
    err << kName << written.error() << "\n";
    return kDataProblem;
  }
  out << "Online study of " << slides.Name.str() << " written to " << options.out_dir << "/: " << slides.Slides.size()
      << " slides, " << images->written.size() << " images, ";
  if (orders.front().seed) {
    out << orders.size() << " orders (seeds " << *orders.front().seed << " to " << *orders.back().seed << ")";
  } else {
    out << "the file order";
  }
  if (options.post_url) out << ", answers sent to " << *options.post_url;
  out << "\nServe the folder with a web server and give participants index.html?subject=ID\n";
  return kDone;
}

}  // namespace kaze::labdata
