#include "labdata/LabDataCommand.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "labdata/FileCheck.h"
#include "labdata/ImageExport.h"
#include "labdata/RotationAnalysis.h"
#include "labdata/RotationPlot.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace {

constexpr int kDone = 0;
constexpr int kDataProblem = 1;
constexpr int kUsage = 2;

struct ExportOptions {
  int scale = 1;
  std::string out_dir = "png";
};

struct AnalyseOptions {
  std::string log = std::string(kAnswerLogFile);
  std::optional<std::string> subject;
  std::optional<std::string> plot;
  std::optional<std::string> out;
  bool pooled_plot = false;
};

int RunExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  const auto report = ExportImages(options.out_dir, options.scale);
  if (!report) {
    err << "kaze-data export-png: " << report.error() << "\n";
    return kDataProblem;
  }
  for (const std::string& failure : report->failures) err << "kaze-data export-png: " << failure << "\n";
  out << report->written.size() << " images written to " << options.out_dir << "/";
  if (!report->written.empty()) out << " (" << report->written.front() << " to " << report->written.back() << ")";
  out << "\n";
  if (report->written.empty() && report->failures.empty()) {
    err << "kaze-data export-png: no image files in images/\n";
    return kDataProblem;
  }
  return report->failures.empty() ? kDone : kDataProblem;
}

// True when the output would replace the input (the same file, whatever the spelling).
bool SameFile(const std::string& output, const std::string& input) {
  // Writes replace a file found ignoring case, so the output is looked up the same way.
  std::error_code error;
  const auto input_file = files::FindIgnoringCase(input);
  const auto output_file = files::FindIgnoringCase(output);
  return input_file && output_file && std::filesystem::equivalent(*output_file, *input_file, error);
}

// Per subject, the sessions of sessions.csv beside the log (when there is
// one) and how each ended.
void PrintSessions(const AnalyseOptions& options, std::ostream& out, std::ostream& err) {
  const std::string file = (std::filesystem::path(options.log).parent_path() / kSessionLogFile).string();
  if (!files::FindIgnoringCase(file)) return;
  const auto bytes = files::ReadWhole(file);
  if (!bytes) {
    err << "kaze-data analyse: " << bytes.error().Message() << "\n";
    return;
  }
  const auto rows = ParseSessionLog(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!rows) {
    err << "kaze-data analyse: " << file << ":" << rows.error().line << ": " << rows.error().reason << "\n";
    return;
  }
  const auto sessions = SummariseSessions(*rows);
  std::vector<std::string> subjects;  // in the order they first come
  for (const SessionSummary& s : sessions)
    if (std::find(subjects.begin(), subjects.end(), s.subject) == subjects.end()) subjects.push_back(s.subject);
  out << "\nSessions (" << SessionCounts(sessions) << ")\n";
  for (const std::string& subject : subjects) {
    if (options.subject && LoggedName(*options.subject) != subject) continue;
    out << (subject.empty() ? "(no name)" : subject) << "\n";
    for (const SessionSummary& s : sessions) {
      if (s.subject != subject) continue;
      out << "  " << s.session_started << "  " << s.slide_base << "  "
          << (s.outcome ? *s.outcome + ", " + s.trials + " trials" : std::string("interrupted")) << "\n";
    }
  }
}

int RunAnalyse(const AnalyseOptions& options, std::ostream& out, std::ostream& err) {
  for (const auto& output : {options.plot, options.out}) {
    if (output && SameFile(*output, options.log)) {
      err << "kaze-data analyse: " << *output << " is the answer log itself; it is never written over\n";
      return kUsage;
    }
    // A device, a FIFO or /dev/stdout would be replaced by a file (or fed a PNG).
    if (output) {
      if (const auto checked = files::CheckOutputTarget(*output); !checked) {
        err << "kaze-data analyse: " << checked.error().Message() << "\n";
        return kDataProblem;
      }
    }
  }
  const auto bytes = files::ReadWhole(options.log);
  if (!bytes) {
    err << "kaze-data analyse: " << bytes.error().Message() << "\n";
    return kDataProblem;
  }
  const auto log = ParseAnswerLog(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!log) {
    err << "kaze-data analyse: " << options.log << ":" << log.error().line << ": " << log.error().reason << "\n";
    return kDataProblem;
  }
  if (log->cut_short_line)
    err << "kaze-data analyse: " << options.log << ":" << *log->cut_short_line
        << ": an unfinished last row (a write cut short) is left out\n";
  if (log->rows.empty()) {  // never "0 trials" for a log that holds nothing to analyse
    err << "kaze-data analyse: " << options.log << ": no answer rows\n";
    return kDataProblem;
  }
  const auto analysis = Analyse(log->rows, options.subject);
  if (!analysis) {
    err << "kaze-data analyse: " << options.log << ": " << analysis.error() << "\n";
    return kDataProblem;
  }
  const bool with_pooled = !options.subject;
  out << FormatAnalysisTable(*analysis, with_pooled);
  PrintSessions(options, out, err);
  if (options.out) {
    const std::string csv = FormatAnalysisCsv(*analysis, with_pooled);
    if (auto written = files::WriteAtomically(*options.out, csv); !written) {
      err << "kaze-data analyse: " << written.error().Message() << "\n";
      return kDataProblem;
    }
    out << "Figures written to " << *options.out << "\n";
  }
  if (options.plot) {
    std::vector<const SeriesFigures*> series;
    if (options.pooled_plot) {
      series.push_back(&analysis->pooled);
    } else {
      for (const SeriesFigures& s : analysis->subjects) series.push_back(&s);
    }
    if (auto plotted = PlotRotation(series, *options.plot); !plotted) {
      err << "kaze-data analyse: " << plotted.error() << "\n";
      return kDataProblem;
    }
    out << "Plot written to " << *options.plot << "\n";
  }
  return kDone;
}

int RunCheck(const std::vector<std::string>& checked, std::ostream& out) {
  std::vector<std::string> known_objects;
  for (const std::string& file : checked) {
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension != ".STR" && extension != ".str") continue;
    if (const auto bytes = files::ReadWhole(file)) {
      const auto names = DefinitionNames(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      known_objects.insert(known_objects.end(), names.begin(), names.end());
    }
  }
  bool all_ok = true;
  for (const std::string& file : checked) {
    const FileReport report = CheckFile(file, known_objects);
    for (const std::string& line : report.lines) out << line << "\n";
    all_ok = all_ok && report.ok;
  }
  return all_ok ? kDone : kDataProblem;
}

}  // namespace

int RunLabData(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"kaze-data: the lab's data tools beside the workstation: images as PNG, the analysis of the answer "
               "log, checks of hand-written files.",
               "kaze-data"};
  app.require_subcommand(1);
  std::string directory;
  app.add_option("-C", directory, "Work in DIR instead of the current directory")->option_text("DIR");

  ExportOptions export_options;
  CLI::App* export_png = app.add_subcommand(
      "export-png", "Write every image file images/IMA.<n> as OUT_DIR/IMA<nnn>.png in the 16-colour palette");
  export_png->add_option("--scale", export_options.scale, "Enlarge every pixel N times (1 to 16)")
      ->check(CLI::Range(1, 16))
      ->option_text("N");
  export_png->add_option("OUT_DIR", export_options.out_dir, "Folder for the PNG files (made when missing)")
      ->capture_default_str();

  AnalyseOptions analyse_options;
  CLI::App* analyse = app.add_subcommand(
      "analyse", "Per subject and pooled, for same-object slides: trials, accuracy, mean and median time of correct "
                 "answers per angle, and the line rt = a + b x angle");
  analyse->add_option("--subject", analyse_options.subject, "Only this subject (as in the log's subject column)");
  analyse->add_option("--plot", analyse_options.plot, "Draw mean time against angle with standard errors into a PNG")
      ->option_text("FILE.png");
  analyse->add_flag("--pooled", analyse_options.pooled_plot, "Plot the pooled series instead of one per subject");
  analyse->add_option("--out", analyse_options.out, "Write the figures as CSV")->option_text("FILE.csv");
  analyse->add_option("answers.csv", analyse_options.log, "The answer log")->capture_default_str();

  std::vector<std::string> checked;
  CLI::App* check = app.add_subcommand(
      "check", "Read .STR, .SLD and .IDF files with the workstation's readers and name each problem as FILE:LINE");
  check->add_option("FILE", checked, "Files to check; the objects of .STR files given are known to .IDF files")
      ->required();

  for (CLI::App* sub : {export_png, analyse, check}) sub->fallthrough();  // -C after the subcommand too

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error, out, err);
    return status == 0 ? kDone : kUsage;
  }
  if (!directory.empty()) {
    std::error_code failure;
    std::filesystem::current_path(directory, failure);
    if (failure) {
      err << "kaze-data: cannot work in " << directory << ": " << failure.message() << "\n";
      return kUsage;
    }
  }
  if (export_png->parsed()) return RunExport(export_options, out, err);
  if (analyse->parsed()) return RunAnalyse(analyse_options, out, err);
  return RunCheck(checked, out);
}

}  // namespace kaze::labdata
