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
// seed. Alternating answer keys are drawn per participant (a static site
// cannot count participants) and logged as key_map.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/TrialKinds.h"
#include <vector>

#include "platform/Expected.h"
#include "platform/RandomSource.h"
#include "slides/SlideBase.h"

namespace kaze::labdata {

// How the page names its two downloads: BASE-ID-TIME + these. A folder of
// them is read as a folder of logs, each with its session record.
constexpr std::string_view kWebAnswersEnding = "-answers.csv";
constexpr std::string_view kWebSessionsEnding = "-sessions.csv";

struct WebExportOptions {
  std::optional<std::string> base;  // the slide base's name, without ".SLD"
  int scale = 1;                    // every image pixel enlarged N times
  int order_seeds = 1000;           // K, the orders of a shuffled base
  std::optional<std::string> post_url;  // where the page also sends its CSV
  std::string out_dir;
};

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
// the SHA-256 of its file, the program's version, its options, every slide (text, images, correct key, same_object,
// angle_deg, object1, object2 and kind as the answer log writes them, described by `trials`), the orders, the columns of the answer log
// and of the session log, the image scale and the post URL. Safe inside a
// <script> element.
std::string StudyJson(const SlideBase& slides, TrialDescriber& trials, const std::vector<StudyOrder>& orders, int scale,
                      const std::optional<std::string>& post_url);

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
