#include "labdata/WebExport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "labdata/CommandNames.h"
#include "labdata/ImageExport.h"
#include "labdata/SlideStats.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/Clock.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/InstalledFiles.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "protocol/AnswerLog.h"
#include "protocol/ExperimentImages.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"

namespace kaze::labdata {

namespace {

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
    {"study/log-times.js", "kaze/log-times.js"},
    {"study/study.js", "kaze/study.js"},
    {"study/study.css", "kaze/study.css"},
};
constexpr std::string_view kPageTemplate = "study/index.html";

using Json = nlohmann::ordered_json;

// A text of the slide base as the page shows it: each byte one character, as
// the workstation's screen draws it, and a CR a line break.
Json Text(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      utf8 += '\n';
    } else if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return utf8;
}

Json Optional(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

template <class Columns>
Json ColumnNames(const Columns& columns) {
  Json names = Json::array();
  for (const std::string_view column : columns) names.push_back(Text(column));
  return names;
}

// The options as the options file names them (the instructions as their text).
Json OptionsJson(const ExperimentOptions& options) {
  return {
      {"order", options.order == SlideOrder::kShuffled ? "shuffled" : "file"},
      {"practice", options.practice},
      {"feedback", options.feedback},
      {"answer_keys", options.answer_keys == AnswerKeys::kAlternate ? "alternate" : "fixed"},
      {"max_run", Optional(options.max_run)},
      {"iti_ms", options.iti_ms},
      {"fixation", options.fixation},
      {"break_every", Optional(options.break_every)},
      {"instructions_text", Text(options.instructions_text)},
  };
}

std::string ImagePath(std::int16_t number) { return "images/" + ExportedImageName(number); }

Json SlideJson(const Slide& slide, std::size_t position, TrialDescriber& trials) {
  const TrialDescription trial = trials.Describe(slide.Image1, slide.Image2);
  return {
      {"slide", position + 1},
      {"image1", slide.Image1},
      {"image2", slide.Image2},
      {"image1_file", ImagePath(slide.Image1)},
      {"image2_file", ImagePath(slide.Image2)},
      {"text", Text(slide.Text.str())},
      {"correct_key", Text(std::string(1, slide.Correct))},
      {"same_object", SameObjectField(trial)},
      {"angle_deg", AngleField(trial)},
      {"object1", Text(trial.object1)},
      {"object2", Text(trial.object2)},
      {"kind", Text(std::string(TrialKindName(trial.kind)))},
  };
}

Json OrderJson(const StudyOrder& order) {
  // Seeds are strings so that they are copied into the log digit for digit.
  return {{"seed", order.seed ? Json(FormatInteger(*order.seed)) : Json(nullptr)}, {"order", order.order}};
}

// The JSON text, safe inside the page's <script> element: no "<" (so neither
// "</script" nor "<!--"), ">" or "&" but as \u escapes, which JSON allows in
// strings, the only place these characters can stand; every other character
// beyond ASCII escaped as well.
std::string ScriptSafe(const Json& json) {
  const std::string text = json.dump(-1, ' ', true);
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '<': safe += "\\u003c"; break;
      case '>': safe += "\\u003e"; break;
      case '&': safe += "\\u0026"; break;
      default: safe += c;
    }
  }
  return safe;
}

Expected<void, Error> CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto bytes = files::ReadWhole(from.string());
  if (!bytes) return Unexpected(bytes.error());
  if (auto written = files::WriteAtomically(to.string(), bytes->data(), bytes->size()); !written)
    return Unexpected(written.error());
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

Expected<void, Error> WritePage(const std::filesystem::path& web, const std::filesystem::path& out,
                                const std::string& study_json) {
  for (const std::string_view folder : {"jspsych", "kaze"}) {
    if (auto made = files::MakeDirectory((out / folder).string()); !made) return Unexpected(made.error());
  }
  using Files = std::span<const CopiedFile>;
  for (const Files list : {Files(kEngineFiles), Files(kStudyFiles)}) {
    for (const CopiedFile& file : list) {
      if (auto copied = CopyFile(web / file.from, out / file.to); !copied) return copied;
    }
  }
  const auto page = files::ReadWhole((web / kPageTemplate).string());
  if (!page) return Unexpected(page.error());
  std::string html(AsText(*page));
  const auto mark = html.find(kStudyMark);
  if (mark == std::string::npos)
    return Unexpected(Error{(web / kPageTemplate).string(), 0,
                            (web / kPageTemplate).string() + " has no " + std::string(kStudyMark) + " line"});
  html.replace(mark, kStudyMark.size(),
               "<script id=\"kaze-study\" type=\"application/json\">" + study_json + "</script>");
  if (auto written = files::WriteAtomically((out / "index.html").string(), html); !written)
    return Unexpected(written.error());
  return {};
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
  const std::size_t practice = slides.PracticeCount();
  RandomSource random(0);
  if (slides.Options.order != SlideOrder::kShuffled)
    return {StudyOrder{std::nullopt, SessionOrder(slides, practice, random)}};
  const RunLimitedOrders drawn = SessionOrders(slides, practice);  // a run limit counted once for every seed
  std::vector<StudyOrder> orders;
  orders.reserve(seeds.size());
  for (const std::int64_t seed : seeds) {
    random.Seed(static_cast<std::uint64_t>(seed));  // as a session seeds it from its clock
    orders.push_back(StudyOrder{seed, drawn.Draw(random)});
  }
  return orders;
}

std::string StudyJson(const SlideBase& slides, TrialDescriber& trials, const std::vector<StudyOrder>& orders, int scale,
                      const std::optional<std::string>& post_url) {
  Json slide_items = Json::array(), order_items = Json::array();
  for (std::size_t i = 0; i < slides.Slides.size(); ++i) slide_items.push_back(SlideJson(*slides.Slides[i], i, trials));
  for (const StudyOrder& order : orders) order_items.push_back(OrderJson(order));
  // The page writes the tables the readers read: their schemas' columns.
  return ScriptSafe({
      {"slide_base", Text(slides.Name.str())},
      {"slide_base_sha256", Text(slides.FileSha256)},
      {"program_version", Text(ProgramVersion())},
      {"options", OptionsJson(slides.Options)},
      {"practice", slides.PracticeCount()},
      {"scale", scale},
      {"post_url", post_url ? Text(*post_url) : Json(nullptr)},
      {"answers_ending", Text(kWebAnswersEnding)},
      {"sessions_ending", Text(kWebSessionsEnding)},
      {"answer_columns", ColumnNames(kAnswerLogSchema.columns)},
      {"session_columns", ColumnNames(kSessionLogSchema.columns)},
      {"slides", std::move(slide_items)},
      {"orders", std::move(order_items)},
  });
}

std::filesystem::path WebPackagesDir() {
  if (const char* set = std::getenv("KAZE_WEB_DIR"); set && *set) return set;
  if (const auto shared = files::SharedFilesDirectory()) return *shared / "web";
  return "web";
}

int RunWebExport(const WebExportOptions& options, std::ostream& out, std::ostream& err) {
  const std::string says = MessageStart(command::kExportWeb);
  const std::filesystem::path web = std::filesystem::absolute(WebPackagesDir());
  if (const auto missing = MissingPackages(web)) {
    err << says << *missing << "\n";
    return exit_code::kUsage;
  }
  const auto base_file = ChooseBase(options.base);
  if (!base_file) {
    err << says << base_file.error().Message() << "\n";
    return exit_code::kUsage;
  }
  SlideBase slides;
  const auto loaded = slides.Load(std::filesystem::path(*base_file).stem().string());
  if (!loaded) {
    err << says << loaded.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  if (loaded->options_refused) {  // the lab means its options: an export without them would be another study
    err << says << RefusedOptionsMessage(*loaded->options_refused) << "\n";
    return exit_code::kDataProblem;
  }
  if (slides.Slides.empty()) {
    err << says << *base_file << " has no slides\n";
    return exit_code::kDataProblem;
  }

  const std::filesystem::path out_dir(options.out_dir);
  if (auto made = files::MakeDirectory(out_dir.string()); !made) {
    err << says << made.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  const auto images = ExportImages(out_dir / "images", options.scale);
  if (!images) {
    err << says << images.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  bool problems = false;
  for (std::size_t i = 0; i < slides.Slides.size(); ++i) {
    for (const std::int16_t number : {slides.Slides[i]->Image1, slides.Slides[i]->Image2}) {
      const std::string name = ExportedImageName(number);
      if (std::find(images->written.begin(), images->written.end(), name) == images->written.end()) {
        err << says << "slide " << (i + 1) << " shows image " << number << ", which could not be exported\n";
        problems = true;
      }
    }
  }
  for (const std::string& failure : images->failures) err << says << failure << "\n";
  if (problems) return exit_code::kDataProblem;

  RandomSource random(static_cast<std::uint64_t>(MonotonicNow().count()));
  const auto seeds = DrawOrderSeeds(static_cast<std::size_t>(options.order_seeds), random);
  const auto orders = StudyOrders(slides, seeds);
  auto trials = LoadTrialDescriber();
  if (!trials) {
    err << says << trials.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  const std::string study = StudyJson(slides, *trials, orders, options.scale, options.post_url);
  if (const auto note = trials->FallbackNote()) err << says << *note << "\n";
  if (auto written = WritePage(web, out_dir, study); !written) {
    err << says << written.error().Message() << "\n";
    return exit_code::kDataProblem;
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
  return exit_code::kDone;
}

}  // namespace kaze::labdata
