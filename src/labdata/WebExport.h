#pragma once
// The online study: a static folder that a web server can host, with the
// slide base's slides, texts, correct keys and options, the images as PNG and
// the browser engine (jsPsych with the plugins the page uses), copied from the
// packages installed from the lockfile in web/ (npm ci). Nothing is fetched
// when the folder is made or when a participant opens it.
//
// A shuffled base gets K orders, each drawn for a seed of its own by the same
// function the slide show uses; the page picks one per participant and logs
// its seed, so every order used online is one the workstation draws for that
// seed. With alternating answer keys every other order uses the swapped map,
// so that the two maps are balanced over the orders (on JATOS, over the
// participants of a batch), and key_map logs which.
//
// Three targets: a static folder (with an optional collector the page POSTs
// each answer to), a JATOS study archive and a DataPipe study.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/RandomSource.h"
#include "protocol/TrialKinds.h"
#include "slides/SlideBase.h"

namespace kaze::labdata {

// How the page names its two downloads: BASE-ID-TIME + these. A folder of
// them is read as a folder of logs, each with its session record.
constexpr std::string_view kWebAnswersEnding = "-answers.csv";
constexpr std::string_view kWebSessionsEnding = "-sessions.csv";

struct WebExportOptions {
  std::optional<std::string> base;           // the slide base's name, without ".SLD"
  int scale = 1;                             // every image pixel enlarged N times
  int order_seeds = 1000;                    // K, the orders of a shuffled base
  std::string target = "static";             // static | jatos | datapipe
  std::optional<std::string> post_url;       // static: where the page sends each row
  std::optional<std::string> experiment_id;  // datapipe: the experiment's ID there
  std::optional<std::string> consent_file;   // a text the participant agrees to first
  std::optional<std::string> redirect_url;   // where the participant goes at the end
  bool fullscreen = false;                   // the study asks for fullscreen
  bool chinrest = false;                     // the screen and the viewing distance are calibrated
  std::optional<double> picture_deg;         // each picture's side in degrees (needs chinrest)
  std::string out_dir;
  bool force = false;  // the folder may hold files already
};

enum class WebTarget { kStatic, kJatos, kDataPipe };

// What the page is told besides the slide base: where its answers go and the
// screens it shows before the slides.
struct StudyPage {
  int scale = 1;
  WebTarget target = WebTarget::kStatic;
  std::optional<std::string> post_url;
  std::optional<std::string> experiment_id;
  std::optional<std::string> redirect_url;
  std::optional<std::string> consent_text;  // UTF-8
  bool fullscreen = false;
  bool chinrest = false;
  std::optional<double> picture_deg;
};

// The page the options ask for, the consent file read; or the reason they
// cannot make a study (an unknown target, a DataPipe study without its
// experiment ID, a consent file that is not text, a URL that is not http(s),
// a post URL with credentials in it), before anything is written.
Expected<StudyPage, std::string> PageOf(const WebExportOptions& options);

// One presentation order of the study and the seed it was drawn for (none for file order).
struct StudyOrder {
  std::optional<std::int64_t> seed;
  std::vector<std::size_t> order;  // positions in the base, from 0
};

// `count` distinct seeds below 2^53 (a browser's numbers hold them exactly),
// drawn from `random`.
std::vector<std::int64_t> DrawOrderSeeds(std::size_t count, RandomSource& random);

// The orders of the study: one per seed for a shuffled base, each as the
// slide show draws it for that seed; the file order alone otherwise.
std::vector<StudyOrder> StudyOrders(const SlideBase& slides, const std::vector<std::int64_t>& seeds);

// The study as the page reads it: one JSON object with the base's name and
// the SHA-256 of its file, the program's version, its options, every slide
// (text, images, correct key, same_object, angle_deg, object1, object2 and
// kind as the answer log writes them, described by `trials`), the orders with
// the key map of each, the columns of the answer log and of the session log,
// and the page's settings. Safe inside a <script> element.
std::string StudyJson(const SlideBase& slides, TrialDescriber& trials, const std::vector<StudyOrder>& orders,
                      const StudyPage& page);

// The study description (.jas) of a JATOS study archive: the study `title`
// whose assets are in `folder`, with one component (index.html, reloadable)
// and one batch, every UUID drawn from `random`.
std::string JatosStudyDescription(const std::string& title, const std::string& folder, RandomSource& random);

// FOLDER.jzip beside the study's folder: its .jas and the folder's `files`
// (paths from the folder) under the folder's name, as JATOS imports a study;
// the archive's path.
Expected<std::string, Error> WriteJatosArchive(const std::filesystem::path& folder,
                                               const std::vector<std::string>& files, const std::string& title,
                                               RandomSource& random);

// The folder with the online study's page and its browser packages: the
// environment's KAZE_WEB_DIR, else web/ of the shipped files (found from the
// program's own place), else web/ of the working directory.
std::filesystem::path WebPackagesDir();

// The whole subcommand in the working directory: kDone when the folder is
// written, kDataProblem for data or files that cannot be read or written,
// kUsage when the base cannot be chosen or the browser packages are not
// installed (platform/ExitCodes.h).
int RunWebExport(const WebExportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
