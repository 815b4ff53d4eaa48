/*
 * Turns a slide base into a folder that a browser can run as an online study, and for JATOS also
 * into an archive to import. RunWebExport drives it: PageOf checks the options, the base is
 * loaded, the images are exported, and StudyOrders draws the orders in advance. StudyJson gathers
 * all of this into one JSON text, which WritePage embeds in the HTML template beside the copied
 * scripts. WriteJatosArchive then packs the files that were listed as written. Helpers return an
 * error or a message, and RunWebExport alone prints it and picks the exit status.
 */
#include "labdata/WebExport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "labdata/CommandNames.h"
#include "labdata/ImageExport.h"
#include "labdata/OutputRule.h"
#include "labdata/SlideStats.h"
#include "labdata/StoredZip.h"
#include "platform/AtomicWrite.h"
#include "platform/BaseFileName.h"
#include "platform/ByteText.h"
#include "platform/Clock.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/InstalledFiles.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "platform/Sha256.h"
#include "protocol/AnswerLog.h"
#include "protocol/ExperimentImages.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"

namespace kaze::labdata {

namespace {

// Placeholders that the page template must contain; WritePage replaces each through Fill and fails
// when one is not found.
constexpr std::string_view kStudyMark = "<!-- study -->";
constexpr std::string_view kPlatformMark = "<!-- platform -->";
// JATOS serves its library beside every component's page.
constexpr std::string_view kJatosScript = "<script src=\"jatos.js\"></script>";
constexpr std::string_view kArchiveEnding = ".jzip";

// What the page needs, from web/ (its own files) and from the packages that
// npm ci installed there, and where each goes in the study folder.
struct CopiedFile {
  // `from` is relative to the web folder, `to` to the study folder. `to` is also the name
  // WritePage reports, which WriteJatosArchive splits at "/", so it needs forward slashes on every
  // platform.
  std::string_view from;
  std::string_view to;
};
// MissingPackages looks for each of these before anything is written. WritePage makes only the
// folders jspsych and kaze, so a `to` in another folder needs that list extended too.
constexpr CopiedFile kEngineFiles[] = {
    {"node_modules/jspsych/dist/index.browser.min.js", "jspsych/jspsych.js"},
    {"node_modules/jspsych/css/jspsych.css", "jspsych/jspsych.css"},
    {"node_modules/@jspsych/plugin-html-keyboard-response/dist/index.browser.min.js",
     "jspsych/plugin-html-keyboard-response.js"},
    {"node_modules/@jspsych/plugin-survey-text/dist/index.browser.min.js", "jspsych/plugin-survey-text.js"},
    {"node_modules/@jspsych/plugin-fullscreen/dist/index.browser.min.js", "jspsych/plugin-fullscreen.js"},
    {"node_modules/@jspsych/plugin-virtual-chinrest/dist/index.browser.min.js", "jspsych/plugin-virtual-chinrest.js"},
    {"node_modules/@jspsych-contrib/plugin-pipe/dist/index.browser.min.js", "jspsych/plugin-pipe.js"},
};
// Not covered by MissingPackages: one that cannot be read shows up as an error of WritePage, after
// the images have been exported.
constexpr CopiedFile kStudyFiles[] = {
    {"study/kaze-slide.js", "kaze/kaze-slide.js"},
    {"study/log-times.js", "kaze/log-times.js"},
    {"study/session-store.js", "kaze/session-store.js"},
    {"study/savers.js", "kaze/savers.js"},
    {"study/screens.js", "kaze/screens.js"},
    {"study/study.js", "kaze/study.js"},
    {"study/study.css", "kaze/study.css"},
};
constexpr std::string_view kPageTemplate = "study/index.html";

using Json = nlohmann::ordered_json;

// A text of the slide base as the page shows it: each byte one character, as
// the workstation's screen draws it, and a CR a line break.
Json Text(std::string_view text) {
  // Each byte beyond ASCII becomes the two-byte UTF-8 form of the code point with the same number:
  // 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). The result is valid UTF-8 for any input,
  // which the JSON library demands when it dumps a string. Text that is UTF-8 already would be
  // encoded twice, so it must not come through here.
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

// An unset value becomes null instead of a missing key, so the same keys stand in each export.
Json Optional(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

template <class Columns>
Json ColumnNames(const Columns& columns) {
  // Keeps the order of the schema, which is the order of the table's columns.
  Json names = Json::array();
  for (const std::string_view column : columns) names.push_back(Text(column));
  return names;
}

// The options as the options file names them (the instructions as their text).
Json OptionsJson(const ExperimentOptions& options) {
  // The braces of name and value pairs become a JSON object, and ordered_json keeps them in the
  // order written here. Both enums are tested for one value, and whatever else they hold is
  // written as the other word.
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

// Relative to index.html. The folder must match the one RunWebExport gives to ExportImages, and
// the name comes from the same function that its check of the exported images uses.
std::string ImagePath(std::int16_t number) { return "images/" + ExportedImageName(number); }

// `position` counts from 0 and the page's slide number from 1, so the first slide of the base is
// slide 1. The texts go through Text because they are bytes of the base, even the single character
// of the correct key.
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

// Without a seed the order is the file's, and the seed is written as null.
Json OrderJson(const StudyOrder& order, bool swapped) {
  // Seeds are strings so that they are copied into the log digit for digit.
  return {{"seed", order.seed ? Json(FormatInteger(*order.seed)) : Json(nullptr)},
          {"order", order.order},
          {"key_map", swapped ? "swapped" : "standard"}};
}

// The orders as the page picks from them: with alternating keys every other
// one swapped, so that each map has an equal share; the file order, the only
// one, then once with each map.
Json OrdersJson(const std::vector<StudyOrder>& orders, bool alternate) {
  // With alternating keys, four orders get the maps standard, swapped, standard, swapped. The
  // second step looks only at the count, so a shuffled study with a single seed is also listed
  // twice, once with each map.
  Json items = Json::array();
  for (std::size_t i = 0; i < orders.size(); ++i) items.push_back(OrderJson(orders[i], alternate && i % 2 == 1));
  if (alternate && orders.size() == 1) items.push_back(OrderJson(orders[0], true));
  return items;
}

// The reverse of the table in PageOf: a new target needs its word in both. The last return is
// reached only by a value outside the enum.
std::string_view TargetName(WebTarget target) {
  switch (target) {
    case WebTarget::kStatic: return "static";
    case WebTarget::kJatos: return "jatos";
    case WebTarget::kDataPipe: return "datapipe";
  }
  return "";
}

// Passes the bytes on unchanged, for values that are UTF-8 already; Text would encode each byte
// beyond ASCII a second time.
Json OptionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// ---- what the options may be

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    // The cast to unsigned char is needed because std::tolower is undefined for a negative value,
    // which a plain char beyond ASCII may be.
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (lower != start[i]) return false;
  }
  return true;
}

// The host part of an http(s) URL ("user:pass@host:port"), or none for any other URL.
std::optional<std::string_view> Authority(std::string_view url) {
  // The host part runs up to the first "/", "?" or "#", or to the end when there is none: what
  // follows the scheme in "host:80/in?x" gives "host:80". The result is a view into `url` and
  // lives no longer than its text. An empty host part counts as no URL.
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!StartsWithIgnoringCase(url, scheme)) continue;
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) return std::nullopt;
    return authority;
  }
  return std::nullopt;
}

// Compared as unsigned, since with a signed char every byte beyond ASCII would be negative and
// pass for a control character.
bool HasControlOrSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// Gives the message to print, or none when the URL will do. The option's name is passed in so that
// --post-url and --redirect share the check.
std::optional<std::string> UrlProblem(std::string_view option, std::string_view url) {
  if (!Authority(url) || HasControlOrSpace(url))
    return std::string(option) + " \"" + std::string(url) + "\" is not an http or https URL";
  return std::nullopt;
}

// Where the bytes are not UTF-8 text: the first byte that is no part of a
// character, or a control character other than tab and line ends.
std::optional<std::size_t> NotText(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') || lead == 0x7f) return i;
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xf0 && lead <= 0xf4  ? 4
                               : lead >= 0xe0                ? 3
                               : lead >= 0xc2 && lead < 0xe0 ? 2
                                                             : 0;
    // Tested before the loop below, which would otherwise read past the end when the last
    // character is cut off. A length of 0 marks a byte that cannot start a character, such as a
    // continuation byte on its own.
    if (length == 0 || i + length > bytes.size()) return i;
    // The mask keeps the lead byte's payload bits and each further byte adds six: E2 82 AC starts
    // as 2, becomes 0x82 and then 0x20AC.
    std::uint32_t code = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xc0) != 0x80) return i;
      code = (code << 6) | (next & 0x3f);
    }
    // The smallest code that needs each length, indexed by length. A smaller one is an overlong
    // form: E0 80 AF decodes to 0x2F, which is below 0x800 and so refused. Surrogate halves and
    // codes above 0x10FFFF are refused as well.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return i;
    i += length;
  }
  return std::nullopt;
}

Expected<std::string, std::string> ConsentText(const std::string& file) {
  const auto bytes = files::ReadWhole(file);
  if (!bytes) return Unexpected("--consent: " + bytes.error().Message());
  std::string_view text = AsText(*bytes);
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);  // a byte order mark that editors write
  if (const auto at = NotText(text))
    return Unexpected("--consent " + file + " is not text: byte " + FormatInteger(static_cast<std::int64_t>(*at + 1)) +
                      " is no character of UTF-8 text");
  // Covers both an empty file and one of nothing but blanks and line ends.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return Unexpected("--consent " + file + " is empty: the participant would agree to nothing");
  // A copy, because `text` only views the bytes read here. StudyJson embeds and hashes this same
  // text, thus without any byte order mark.
  return std::string(text);
}

// One to 64 letters and digits; the cast keeps std::isalnum defined for bytes beyond ASCII.
bool IsDataPipeId(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The study's folder as a path that ends in its name ("study/" as "study").
std::filesystem::path FolderPath(const std::filesystem::path& folder) {
  // A trailing slash leaves the normal path without a file name, and its parent is then the folder
  // itself. "a/b/../study/" becomes "a/study/" and then "a/study". PageOf checks the name from
  // this path and WriteJatosArchive uses it, so both see the same one.
  const std::filesystem::path normal = folder.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// JATOS names a study's folder on its server after the archive's folder.
bool IsJatosFolderName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  });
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

// Holds the whole file in memory and passes on the error of whichever step fails, reading or
// writing.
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
    // The overload with an error code does not throw, so a path that cannot be examined is
    // reported as missing too.
    if (!std::filesystem::is_regular_file(web / file.from, error)) {
      return "the browser packages are not installed: " + (web / file.from).string() +
             " is missing. Run \"npm ci\" in " + web.string() +
             " (./run and ./test do), or set KAZE_WEB_DIR to a folder where it has run.";
    }
  }
  return std::nullopt;
}

// Replaces the template's `mark` line with `text`.
Expected<void, Error> Fill(std::string& html, std::string_view mark, std::string_view text, const std::string& from) {
  // Replaces the first occurrence only. A template without the mark is an error, as the page would
  // otherwise be written without its study data or the JATOS library.
  const auto at = html.find(mark);
  if (at == std::string::npos) return Unexpected(Error{from, 0, from + " has no " + std::string(mark) + " line"});
  html.replace(at, mark.size(), text);
  return {};
}

// Writes the page and its scripts into `out`; the files written, from `out`.
Expected<std::vector<std::string>, Error> WritePage(const std::filesystem::path& web, const std::filesystem::path& out,
                                                    const std::string& study_json, WebTarget target) {
  // Both folders must be there before the copies below go into them.
  for (const std::string_view folder : {"jspsych", "kaze"}) {
    if (auto made = files::MakeDirectory((out / folder).string()); !made) return Unexpected(made.error());
  }
  // Paths in the form the archive needs, relative to `out`; the images are not among them and
  // RunWebExport adds them.
  std::vector<std::string> written;
  using Files = std::span<const CopiedFile>;
  for (const Files list : {Files(kEngineFiles), Files(kStudyFiles)}) {
    for (const CopiedFile& file : list) {
      if (auto copied = CopyFile(web / file.from, out / file.to); !copied) return Unexpected(copied.error());
      written.emplace_back(file.to);
    }
  }
  const std::string from = (web / kPageTemplate).string();
  const auto page = files::ReadWhole(from);
  if (!page) return Unexpected(page.error());
  std::string html(AsText(*page));
  // For the other targets the mark is replaced by nothing, so the page does not ask for a library
  // that only JATOS serves.
  if (auto filled = Fill(html, kPlatformMark, target == WebTarget::kJatos ? kJatosScript : "", from); !filled)
    return Unexpected(filled.error());
  // A script element of type application/json is data that the browser does not run. `study_json`
  // goes in as it is, so it must already be free of "</script", which ScriptSafe sees to.
  if (auto filled = Fill(html, kStudyMark,
                         "<script id=\"kaze-study\" type=\"application/json\">" + study_json + "</script>", from);
      !filled)
    return Unexpected(filled.error());
  // Written after the files it loads, so a failure in copying them leaves no new index.html
  // behind.
  if (auto saved = files::WriteAtomically((out / "index.html").string(), html); !saved)
    return Unexpected(saved.error());
  written.emplace_back("index.html");
  return written;
}

// A version 4 UUID of 122 random bits, as JATOS names studies, components and batches.
std::string RandomUuid(RandomSource& random) {
  // Hyphens before digits 8, 12, 16 and 20 give the groups 8-4-4-4-12. Digit 12 is the version, 4,
  // and digit 16 is drawn from 8 to b, the variant. These two fix 6 of the 128 bits.
  constexpr char kHex[] = "0123456789abcdef";
  std::string uuid;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
    const int digit = i == 12 ? 4 : i == 16 ? 8 + random.Random(4) : random.Random(16);
    uuid += kHex[digit];
  }
  return uuid;
}

}  // namespace

// Draws three UUIDs from `random`, for the component, the batch and the study, so each export
// makes a study with identifiers of its own. The title goes through Text as bytes of the slide
// base; `folder` goes in unchanged and must be the name of the folder inside the archive.
std::string JatosStudyDescription(const std::string& title, const std::string& folder, RandomSource& random) {
  // The study properties JATOS exports and imports: one component, the page,
  // reloadable so that a participant who reloads goes on where they were; one
  // batch open to every kind of study link.
  const Json component = {{"uuid", RandomUuid(random)}, {"title", "Slides"}, {"htmlFilePath", "index.html"},
                          {"reloadable", true},         {"active", true},    {"comments", ""},
                          {"jsonData", nullptr}};
  const Json batch = {
      {"uuid", RandomUuid(random)},
      {"title", "Default"},
      {"active", true},
      {"maxActiveMembers", nullptr},
      {"maxTotalMembers", nullptr},
      {"maxTotalWorkers", nullptr},
      {"allowedWorkerTypes", {"Jatos", "PersonalSingle", "PersonalMultiple", "GeneralSingle", "GeneralMultiple"}},
      {"comments", nullptr},
      {"jsonData", nullptr},
  };
  // Json::array makes componentList and batchList lists of one element, where bare braces around a
  // single value could be taken for the value itself.
  const Json study = {
      {"version", "3"},
      {"data",
       {{"uuid", RandomUuid(random)},
        {"title", Text(title)},
        {"description", "Slides of a mental-rotation study, made by kaze-data export-web."},
        {"groupStudy", false},
        {"linearStudy", false},
        {"allowPreview", false},
        {"dirName", folder},
        {"comments", ""},
        {"jsonData", nullptr},
        {"endRedirectUrl", ""},
        {"studyEntryMsg", nullptr},
        {"componentList", Json::array({component})},
        {"batchList", Json::array({batch})}}},
  };
  return study.dump(2) + "\n";
}

// Packs the description at the top level and everything else under the folder's name. `files` are
// paths relative to `folder` with "/" between their parts. They are read back from the disk and
// held in memory until the archive is written.
Expected<std::string, Error> WriteJatosArchive(const std::filesystem::path& folder,
                                               const std::vector<std::string>& files, const std::string& title,
                                               RandomSource& random) {
  const std::filesystem::path place = FolderPath(folder);
  const std::string name = place.filename().string();
  std::vector<ZipEntry> entries;
  // The folder's name stands in for an empty title. The description must carry the same name as
  // the folder entry below.
  entries.push_back(ZipEntry{name + ".jas", JatosStudyDescription(title.empty() ? name : title, name, random)});
  entries.push_back(ZipEntry{name + "/", {}});
  std::set<std::string> folders;
  for (const std::string& file : files) {
    // Each folder before its first file, as archivers list them.
    for (auto slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
      const std::string inner = file.substr(0, slash + 1);
      if (folders.insert(inner).second) entries.push_back(ZipEntry{name + "/" + inner, {}});
    }
    const auto bytes = files::ReadWhole((folder / file).string());
    if (!bytes) return Unexpected(bytes.error());
    entries.push_back(ZipEntry{name + "/" + file, std::string(AsText(*bytes))});
  }
  // Beside the folder and not in it: "out/study" gives "out/study.jzip".
  const std::string archive = place.string() + std::string(kArchiveEnding);
  if (auto saved = files::WriteAtomically(archive, StoredZip(entries)); !saved) return Unexpected(saved.error());
  return archive;
}

// Turns the options as typed into a checked page description, or the message for the first problem
// found. It writes nothing, so RunWebExport calls it before touching the output folder.
Expected<StudyPage, std::string> PageOf(const WebExportOptions& options) {
  StudyPage page;
  page.scale = options.scale;
  const std::pair<std::string_view, WebTarget> targets[] = {
      {"static", WebTarget::kStatic}, {"jatos", WebTarget::kJatos}, {"datapipe", WebTarget::kDataPipe}};
  const auto named = std::find_if(std::begin(targets), std::end(targets),
                                  [&options](const auto& target) { return target.first == options.target; });
  // The words are matched exactly, so "JATOS" is unknown.
  if (named == std::end(targets))
    return Unexpected("unknown --target \"" + options.target + "\": static, jatos or datapipe");
  page.target = named->second;
  if (page.target == WebTarget::kDataPipe && !options.experiment_id)
    return Unexpected(std::string("--target datapipe needs --experiment-id, the ID DataPipe gave the experiment"));
  if (options.experiment_id && page.target != WebTarget::kDataPipe)
    return Unexpected(std::string("--experiment-id is for --target datapipe only"));
  // Past the two tests above, an ID is present exactly when the target is DataPipe.
  if (options.experiment_id && !IsDataPipeId(*options.experiment_id))
    return Unexpected("--experiment-id \"" + *options.experiment_id +
                      "\" is not a DataPipe ID: letters and digits only");
  if (options.post_url) {
    if (page.target != WebTarget::kStatic)
      return Unexpected(
          std::string("--post-url is for --target static only: JATOS and DataPipe store the answers themselves"));
    if (auto problem = UrlProblem("--post-url", *options.post_url)) return Unexpected(*problem);
    // The dereference relies on UrlProblem having found a host part just above. Only that part is
    // searched, so an "@" in the path or the query is allowed.
    if (Authority(*options.post_url)->find('@') != std::string_view::npos)
      return Unexpected(
          std::string("--post-url holds credentials (user:password@): every participant's browser would "
                      "get them; let the collector take posts without them"));
  }
  if (options.redirect_url) {
    if (auto problem = UrlProblem("--redirect", *options.redirect_url)) return Unexpected(*problem);
  }
  if (options.picture_deg && !options.chinrest)
    return Unexpected(
        std::string("--picture-deg needs --chinrest: degrees need the screen's size and the viewing distance"));
  // Applies to JATOS alone, since its archive carries the folder's name; FolderPath lets "study/"
  // pass as "study".
  if (page.target == WebTarget::kJatos && !IsJatosFolderName(FolderPath(options.out_dir).filename().string()))
    return Unexpected("a JATOS study's folder is named with letters, digits, _ and - only, not \"" + options.out_dir +
                      "\"");
  // The one check that reads a file, made after those on the options themselves.
  if (options.consent_file) {
    auto text = ConsentText(*options.consent_file);
    if (!text) return Unexpected(text.error());
    page.consent_text = std::move(*text);
  }
  page.post_url = options.post_url;
  page.experiment_id = options.experiment_id;
  page.redirect_url = options.redirect_url;
  page.fullscreen = options.fullscreen;
  page.chinrest = options.chinrest;
  page.picture_deg = options.picture_deg;
  return page;
}

// Joins a draw of 26 bits and one of 27: 1 and 5 give 1 * 134217728 + 5 = 134217733, and the
// largest is 2^53 - 1, which a JavaScript number still holds exactly. The 64-bit factor keeps the
// product from overflowing an int. The seeds stay in the order drawn.
std::vector<std::int64_t> DrawOrderSeeds(std::size_t count, RandomSource& random) {
  constexpr int kLow = 1 << 27, kHigh = 1 << 26;  // 53 bits in all
  std::set<std::int64_t> drawn;
  std::vector<std::int64_t> seeds;
  seeds.reserve(count);
  while (seeds.size() < count) {
    const std::int64_t seed = std::int64_t{random.Random(kHigh)} * kLow + random.Random(kLow);
    // A seed drawn before is skipped and another drawn, so the seeds are distinct.
    if (drawn.insert(seed).second) seeds.push_back(seed);
  }
  return seeds;
}

// Gives one order for each seed when the base shuffles. Otherwise the seeds are ignored and the
// result is the single file order without a seed.
std::vector<StudyOrder> StudyOrders(const SlideBase& slides, const std::vector<std::int64_t>& seeds) {
  const std::size_t practice = slides.PracticeCount();
  RandomSource random(0);
  if (slides.Options.order != SlideOrder::kShuffled)
    return {StudyOrder{std::nullopt, SessionOrder(slides, practice, random)}};
  const RunLimitedOrders drawn = SessionOrders(slides, practice);  // a run limit counted once for every seed
  std::vector<StudyOrder> orders;
  orders.reserve(seeds.size());
  for (const std::int64_t seed : seeds) {
    // Seeding anew makes each order depend on its own seed only, not on the orders drawn before
    // it, so one can be made again from the seed in the log.
    random.Seed(static_cast<std::uint64_t>(seed));  // as a session seeds it from its clock
    orders.push_back(StudyOrder{seed, drawn.Draw(random)});
  }
  return orders;
}

// Builds everything the page knows about the study, as text ready for its script element. Unset
// options are written as null. The URLs go through Text, the consent text and the experiment ID
// through OptionalText, and the consent hash is taken of the same text that is embedded.
std::string StudyJson(const SlideBase& slides, TrialDescriber& trials, const std::vector<StudyOrder>& orders,
                      const StudyPage& page) {
  Json slide_items = Json::array();
  // In the order of the base, whatever order the participants will see.
  for (std::size_t i = 0; i < slides.Slides.size(); ++i) slide_items.push_back(SlideJson(*slides.Slides[i], i, trials));
  const bool alternate = slides.Options.answer_keys == AnswerKeys::kAlternate;
  // The page writes the tables the readers read: their schemas' columns.
  return ScriptSafe({
      {"slide_base", Text(slides.Name.str())},
      {"slide_base_sha256", Text(SlidesSha256(slides.Slides))},
      {"program_version", Text(ProgramVersion())},
      {"options", OptionsJson(slides.Options)},
      {"practice", slides.PracticeCount()},
      {"scale", page.scale},
      {"target", TargetName(page.target)},
      {"post_url", page.post_url ? Text(*page.post_url) : Json(nullptr)},
      {"experiment_id", OptionalText(page.experiment_id)},
      {"redirect_url", page.redirect_url ? Text(*page.redirect_url) : Json(nullptr)},
      {"consent_text", OptionalText(page.consent_text)},
      {"consent_sha256", page.consent_text ? Json(Sha256Hex(*page.consent_text)) : Json(nullptr)},
      {"fullscreen", page.fullscreen},
      {"chinrest", page.chinrest},
      {"picture_deg", page.picture_deg ? Json(*page.picture_deg) : Json(nullptr)},
      {"answers_ending", Text(kWebAnswersEnding)},
      {"sessions_ending", Text(kWebSessionsEnding)},
      {"answer_columns", ColumnNames(kAnswerLogSchema.columns)},
      {"session_columns", ColumnNames(kSessionLogSchema.columns)},
      {"slides", std::move(slide_items)},
      {"orders", OrdersJson(orders, alternate)},
  });
}

// A KAZE_WEB_DIR that is set but empty counts as unset. Next comes web in the shared files
// directory, and last web in the current directory.
std::filesystem::path WebPackagesDir() {
  if (const char* set = std::getenv("KAZE_WEB_DIR"); set && *set) return set;
  if (const auto shared = files::SharedFilesDirectory()) return *shared / "web";
  return "web";
}

// Options, packages and the choice of base are checked first, and a problem there is mostly a
// usage error; problems with the base's content and with files are data problems. The steps depend
// on each other: the seeds come before the orders, the orders before the JSON, and the page before
// the archive.
int RunWebExport(const WebExportOptions& options, std::ostream& out, std::ostream& err) {
  const std::string says = MessageStart(command::kExportWeb);
  const auto page = PageOf(options);
  if (!page) {
    err << says << page.error() << "\n";
    return exit_code::kUsage;
  }
  if (const auto refused = RefuseOutputFolder(options.out_dir, options.force)) {
    err << says << refused->reason << "\n";
    return refused->status;
  }
  // Made absolute so that the message about missing packages names the full folder to run npm ci
  // in.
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
  // Named as the workstation names it in its logs, whatever the case of the file or of --base.
  const auto loaded = slides.Load(BaseNameAsWritten(std::filesystem::path(*base_file).stem().string()));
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

  // Made only once the base has loaded and has slides, so a bad base does not leave a new folder
  // behind.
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
  // Collects the problems instead of stopping at the first, so one run names each slide that lacks
  // an image. An image that two slides lack is reported for both.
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
  // Printed in either case, but an image that failed and that no slide shows does not stop the
  // export.
  for (const std::string& failure : images->failures) err << says << failure << "\n";
  if (problems) return exit_code::kDataProblem;

  // Seeded from the clock, so each export draws new orders; their seeds are kept in the study. The
  // same source goes on to draw the UUIDs of the archive.
  RandomSource random(static_cast<std::uint64_t>(MonotonicNow().count()));
  const auto seeds = DrawOrderSeeds(static_cast<std::size_t>(options.order_seeds), random);
  const auto orders = StudyOrders(slides, seeds);
  auto trials = LoadTrialDescriber();
  if (!trials) {
    err << says << trials.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  const std::string study = StudyJson(slides, *trials, orders, *page);
  // Asked for after StudyJson has described every slide. It is a note and not a failure, and the
  // export goes on.
  if (const auto note = trials->FallbackNote()) err << says << *note << "\n";
  auto written = WritePage(web, out_dir, study, page->target);
  if (!written) {
    err << says << written.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  std::optional<std::string> archive;
  if (page->target == WebTarget::kJatos) {
    // WritePage lists only the page and its scripts. Adding just the images written in this run
    // keeps other files of a reused folder out of the archive.
    for (const std::string& image : images->written) written->push_back("images/" + image);
    auto made = WriteJatosArchive(out_dir, *written, slides.Name.str(), random);
    if (!made) {
      err << says << made.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    archive = std::move(*made);
  }
  out << "Online study of " << slides.Name.str() << " written to " << options.out_dir << "/: " << slides.Slides.size()
      << " slides, " << images->written.size() << " images, ";
  // Taking the first and last order needs at least one: the file order gives one, a shuffled base
  // one for each seed, so order_seeds must not be 0. The seeds shown are the first and last drawn,
  // not the smallest and largest.
  if (orders.front().seed) {
    out << orders.size() << " orders (seeds " << *orders.front().seed << " to " << *orders.back().seed << ")";
  } else {
    out << "the file order";
  }
  if (options.post_url) out << ", answers sent to " << *options.post_url;
  if (archive) {
    out << "\nImport " << *archive << " into JATOS (Import study) and give participants its study links\n";
  } else if (page->target == WebTarget::kDataPipe) {
    // The ID is there to dereference, as PageOf refuses this target without one.
    out << ", answers saved to DataPipe experiment " << *options.experiment_id
        << "\nServe the folder with a web server and give participants index.html?subject=ID\n";
  } else {
    out << "\nServe the folder with a web server and give participants index.html?subject=ID\n";
  }
  return exit_code::kDone;
}

}  // namespace kaze::labdata
