#include "labdata/LabDataCommand.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "labdata/BidsExport.h"
#include "labdata/CommandNames.h"
#include "labdata/FileCheck.h"
#include "labdata/ImageExport.h"
#include "labdata/Pooling.h"
#include "labdata/RotationAnalysis.h"
#include "labdata/RotationPlot.h"
#include "labdata/SlideStats.h"
#include "labdata/StimulusCommands.h"
#include "labdata/WebExport.h"
#include "platform/AtomicWrite.h"
#include "platform/ExitCodes.h"
#include "platform/NumberFormat.h"
#include "platform/OutputTarget.h"
#include "platform/ReadFile.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace {

struct ExportOptions {
  int scale = 1;
  std::string out_dir = "png";
};

struct AnalyseOptions {
  std::vector<std::string> logs{std::string(kAnswerLogFile)};
  std::optional<std::string> subject;
  std::optional<std::string> plot;
  std::optional<std::string> accuracy_plot;
  std::optional<std::string> out;
  bool pooled_plot = false;
  ExclusionRules rules;
};

struct MergeOptions {
  std::string out;
  std::vector<std::string> inputs;
};

int RunExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  const auto report = ExportImages(options.out_dir, options.scale);
  if (!report) {
    err << MessageStart(command::kExportPng) << report.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  for (const std::string& failure : report->failures) err << MessageStart(command::kExportPng) << failure << "\n";
  out << report->written.size() << " images written to " << options.out_dir << "/";
  if (!report->written.empty()) out << " (" << report->written.front() << " to " << report->written.back() << ")";
  out << "\n";
  if (report->written.empty() && report->failures.empty()) {
    err << MessageStart(command::kExportPng) << "no image files in images/\n";
    return exit_code::kDataProblem;
  }
  return report->failures.empty() ? exit_code::kDone : exit_code::kDataProblem;
}

// Per subject, the sessions of a sessions.csv and how each ended.
void PrintSessions(const std::vector<CsvRecord>& rows, const std::optional<std::string>& only_subject,
                   std::ostream& out) {
  const auto sessions = SummariseSessions(rows);
  std::vector<std::string> subjects;  // in the order they first come
  for (const SessionSummary& s : sessions)
    if (std::find(subjects.begin(), subjects.end(), s.subject) == subjects.end()) subjects.push_back(s.subject);
  out << "\nSessions (" << SessionCounts(sessions) << ")\n";
  for (const std::string& subject : subjects) {
    if (only_subject && LoggedName(*only_subject) != subject) continue;
    out << (subject.empty() ? "(no name)" : subject) << "\n";
    for (const SessionSummary& s : sessions) {
      if (s.subject != subject) continue;
      out << "  " << s.session_started << "  " << s.slide_base << "  "
          << (s.outcome ? *s.outcome + ", " + s.trials + " trials" : std::string("interrupted")) << "\n";
    }
  }
}

// Refuses an output that would replace an input or is no ordinary file.
// The status to end with, none when the outputs may be written.
std::optional<int> RefuseOutputs(std::string_view command, const std::vector<LogInput>& inputs,
                                 const std::vector<std::optional<std::string>>& outputs, std::ostream& err) {
  for (const auto& output : outputs) {
    if (!output) continue;
    if (IsInputFile(inputs, *output)) {
      err << MessageStart(command) << *output << " is an input (the answer log itself); it is never written over\n";
      return exit_code::kUsage;
    }
    // A device, a FIFO or /dev/stdout would be replaced by a file (or fed a PNG).
    if (const auto checked = files::CheckOutputTarget(*output); !checked) {
      err << MessageStart(command) << checked.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
  }
  return std::nullopt;
}

// The notes of pooled inputs on stderr and their checks on stdout.
void PrintPoolReport(std::string_view command, const PoolReport& pooled, std::ostream& out, std::ostream& err) {
  const std::size_t inputs = pooled.inputs.size();
  for (const Error& note : pooled.notes) err << MessageStart(command) << note.Message() << "\n";
  if (inputs > 1 || pooled.duplicate_rows > 0) {
    out << FormatInteger(static_cast<std::int64_t>(pooled.distinct_rows)) << " rows from "
        << FormatInteger(static_cast<std::int64_t>(inputs)) << " inputs; "
        << FormatInteger(static_cast<std::int64_t>(pooled.duplicate_rows))
        << " rows present in two inputs counted once\n";
  }
  for (const std::string& check : pooled.checks) out << "Check: " << check << "\n";
  if (inputs > 1 || !pooled.checks.empty()) out << "\n";
}

// The pooled inputs with their notes on stderr and their checks on stdout.
std::optional<PooledLog> ReadInputs(std::string_view command, const std::vector<LogInput>& inputs, std::ostream& out,
                                    std::ostream& err) {
  auto pooled = PoolLogs(inputs);
  if (!pooled) {
    err << MessageStart(command) << pooled.error().Message() << "\n";
    return std::nullopt;
  }
  PrintPoolReport(command, *pooled, out, err);
  return std::move(*pooled);
}

int RunMerge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
  const auto inputs = ResolveInputs(options.inputs);
  if (!inputs) {
    err << MessageStart(command::kMerge) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  if (const auto refused = RefuseOutputs(command::kMerge, *inputs, {options.out}, err)) return *refused;
  const auto pooled = ReadInputs(command::kMerge, *inputs, out, err);
  if (!pooled) return exit_code::kDataProblem;
  if (auto written = files::WriteAtomically(options.out, MergedLog(*pooled)); !written) {
    err << MessageStart(command::kMerge) << written.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  out << FormatInteger(static_cast<std::int64_t>(pooled->rows.size())) << " rows written to " << options.out
      << " in time order\n";
  return exit_code::kDone;
}

struct BidsOptions {
  std::string out_dir;
  std::vector<std::string> inputs{std::string(kAnswerLogFile)};
};

int RunExportBids(const BidsOptions& options, std::ostream& out, std::ostream& err) {
  const auto inputs = ResolveInputs(options.inputs);
  if (!inputs) {
    err << MessageStart(command::kExportBids) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  const auto pooled = ReadInputs(command::kExportBids, *inputs, out, err);
  if (!pooled) return exit_code::kDataProblem;
  const auto report = ExportBids(*pooled, options.out_dir, KAZE_VERSION);
  if (!report) {
    err << MessageStart(command::kExportBids) << report.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  for (const std::string& note : report->notes) err << MessageStart(command::kExportBids) << note << "\n";
  out << FormatInteger(static_cast<std::int64_t>(report->files.size())) << " files written to " << options.out_dir
      << "/\n";
  return exit_code::kDone;
}

int RunAnalyse(const AnalyseOptions& options, std::ostream& out, std::ostream& err) {
  const auto inputs = ResolveInputs(options.logs);
  if (!inputs) {
    err << MessageStart(command::kAnalyse) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  if (const auto refused =
          RefuseOutputs(command::kAnalyse, *inputs, {options.plot, options.accuracy_plot, options.out}, err))
    return *refused;
  AnalysisSettings settings;
  settings.only_subject = options.subject;
  settings.rules = options.rules;
  // Read in one pass that keeps no row, so a lab's years of data fit in memory.
  const auto pooled = AnalyseLogs(*inputs, settings);
  if (!pooled) {
    err << MessageStart(command::kAnalyse) << pooled.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  PrintPoolReport(command::kAnalyse, pooled->report, out, err);
  const auto& analysis = pooled->analysis;
  if (!analysis) {
    Error fault = analysis.error();
    if (fault.line == 0 && inputs->size() == 1) fault.reason = inputs->front().log + ": " + fault.reason;
    err << MessageStart(command::kAnalyse) << fault.Message() << "\n";
    return exit_code::kDataProblem;
  }
  const bool with_pooled = !options.subject;
  out << FormatAnalysisTable(*analysis, with_pooled);
  for (const LogInput& input : pooled->report.inputs) {
    if (input.session_log) PrintSessions(pooled->report.session_logs[*input.session_log], options.subject, out);
  }
  if (options.out) {
    const std::string csv = FormatAnalysisCsv(*analysis, with_pooled);
    if (auto written = files::WriteAtomically(*options.out, csv); !written) {
      err << MessageStart(command::kAnalyse) << written.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Figures written to " << *options.out << "\n";
  }
  std::vector<const SeriesFigures*> series;
  if (options.pooled_plot) {
    series.push_back(&analysis->pooled);
  } else {
    for (const SeriesFigures& s : analysis->subjects) series.push_back(&s);
  }
  if (options.plot) {
    if (auto plotted = PlotRotation(series, *options.plot); !plotted) {
      err << MessageStart(command::kAnalyse) << plotted.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Plot written to " << *options.plot << "\n";
  }
  if (options.accuracy_plot) {
    if (auto plotted = PlotAccuracy(series, *options.accuracy_plot); !plotted) {
      err << MessageStart(command::kAnalyse) << plotted.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Accuracy plot written to " << *options.accuracy_plot << "\n";
  }
  return exit_code::kDone;
}

int RunCheck(const std::vector<std::string>& checked, std::ostream& out) {
  std::vector<std::string> known_objects;
  for (const std::string& file : checked) {
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension != ".STR" && extension != ".str") continue;
    if (const auto bytes = files::ReadWhole(file)) {
      const auto names = DefinitionNames(AsText(*bytes));
      known_objects.insert(known_objects.end(), names.begin(), names.end());
    }
  }
  bool all_ok = true;
  for (const std::string& file : checked) {
    const FileReport report = CheckFile(file, known_objects);
    for (const std::string& line : report.lines) out << line << "\n";
    all_ok = all_ok && report.ok;
  }
  return all_ok ? exit_code::kDone : exit_code::kDataProblem;
}

}  // namespace

namespace {

CLI::App* AddCommand(CLI::App& app, std::string_view name, std::string description) {
  return app.add_subcommand(std::string(name), std::move(description));
}

// --base NAME, for the commands that work on one slide base of the directory.
template <class Target>
void AddBaseOption(CLI::App& command, Target& base) {
  command.add_option("--base", base, "The slide base NAME.SLD (default: the one .SLD here)")->option_text("NAME");
}

}  // namespace

int RunLabData(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{std::string(kProgramName) + ": the lab's data tools beside the workstation: images as PNG, the "
                                             "analysis of the answer log, checks of hand-written files.",
               std::string(kProgramName)};
  app.require_subcommand(1);
  std::string directory;
  app.add_option("-C", directory, "Work in DIR instead of the current directory")->option_text("DIR");

  ExportOptions export_options;
  CLI::App* export_png = AddCommand(app, command::kExportPng,
      "Write every image file images/IMA.<n> as OUT_DIR/IMA<nnn>.png in the 16-colour palette");
  export_png->add_option("--scale", export_options.scale, "Enlarge every pixel N times (1 to 16)")
      ->check(CLI::Range(1, 16))
      ->option_text("N");
  export_png->add_option("OUT_DIR", export_options.out_dir, "Folder for the PNG files (made when missing)")
      ->capture_default_str();

  AnalyseOptions analyse_options;
  CLI::App* analyse = AddCommand(app, command::kAnalyse,
      "Per subject and pooled, for same-object slides: trials, accuracy, mean and median time of correct "
      "answers per angle, and the line rt = a + b x angle");
  analyse->add_option("--subject", analyse_options.subject, "Only this subject (as in the log's subject column)");
  analyse->add_option("--plot", analyse_options.plot, "Draw mean time against angle with standard errors into a PNG")
      ->option_text("FILE.png");
  analyse->add_flag("--pooled", analyse_options.pooled_plot, "Plot the pooled series instead of one per subject");
  analyse->add_option("--out", analyse_options.out, "Write the figures as CSV")->option_text("FILE.csv");
  analyse->add_option("--plot-accuracy", analyse_options.accuracy_plot,
                      "Draw the accuracy against angle into a PNG (per subject, or pooled with --pooled)")
      ->option_text("FILE.png");
  analyse->add_option("--min-rt", analyse_options.rules.min_rt_ms, "Remove answers faster than MS milliseconds")
      ->check(CLI::NonNegativeNumber)
      ->option_text("MS");
  analyse->add_option("--max-rt", analyse_options.rules.max_rt_ms, "Remove answers slower than MS milliseconds")
      ->check(CLI::PositiveNumber)
      ->option_text("MS");
  analyse->add_option("--sd", analyse_options.rules.sd,
                      "Then remove correct answers beyond mean +/- K SD of their subject and angle")
      ->check(CLI::PositiveNumber)
      ->option_text("K");
  analyse->add_option("answers.csv", analyse_options.logs,
                      "Answer logs, or working directories holding answers.csv (and sessions.csv), or folders "
                      "of an online study's downloads, taken together")
      ->capture_default_str();

  MergeOptions merge_options;
  CLI::App* merge = AddCommand(app, command::kMerge,
      "Write the rows of several answer logs (or working directories) as one log, each row once, in time order");
  merge->add_option("OUT.csv", merge_options.out, "The merged log (never one of the inputs)")->required();
  merge->add_option("INPUT", merge_options.inputs,
                    "Answer logs, working directories holding answers.csv or folders of online downloads")
      ->required();

  BidsOptions bids_options;
  CLI::App* export_bids = AddCommand(app, command::kExportBids,
      "Write the answers as a BIDS data set (beh): one _beh.tsv per session, the session record in "
      "its sidecar, the slides' pictures in stimuli/");
  export_bids->add_option("OUT_DIR", bids_options.out_dir, "A new (or empty) folder for the data set")->required();
  export_bids->add_option("INPUT", bids_options.inputs,
                          "Answer logs, working directories holding answers.csv or folders of online downloads")
      ->capture_default_str();

  std::vector<std::string> checked;
  CLI::App* check = AddCommand(app, command::kCheck,
      "Read .STR, .SLD and .IDF files with the workstation's readers and name each problem as FILE:LINE");
  check->add_option("FILE", checked, "Files to check; the objects of .STR files given are known to .IDF files")
      ->required();

  SlideStatsOptions stats_options;
  CLI::App* slide_stats = AddCommand(app, command::kSlideStats,
      "Per angle class, same-object against mirror slides: lit area, area ratio, overlap of the "
      "outlines, pixel correlation, centre shift; exit 1 when they differ by more than --max-diff");
  AddBaseOption(*slide_stats, stats_options.base);
  slide_stats->add_option("--out", stats_options.out, "Write the measures of every slide as CSV")
      ->option_text("FILE.csv");
  slide_stats->add_option("--max-diff", stats_options.max_diff, "Largest same/mirror difference allowed in mean "
                                                                "area ratio or overlap")
      ->check(CLI::Range(0.0, 1.0))
      ->option_text("D")
      ->capture_default_str();

  WebExportOptions web_options;
  CLI::App* export_web = AddCommand(app, command::kExportWeb,
      "Write the slide base as an online study for a web server: index.html, the browser engine, "
      "the images as PNG, the slides and options, and K orders drawn for logged seeds");
  AddBaseOption(*export_web, web_options.base);
  export_web->add_option("--scale", web_options.scale, "Enlarge every image pixel N times (1 to 16)")
      ->check(CLI::Range(1, 16))
      ->option_text("N")
      ->capture_default_str();
  export_web
      ->add_option("--order-seeds", web_options.order_seeds, "Orders of a shuffled base, one per seed (default 1000)")
      ->check(CLI::Range(1, 100000))
      ->option_text("K")
      ->capture_default_str();
  export_web
      ->add_option("--target", web_options.target,
                   "Where the study runs: static (any web server), jatos (a study archive FOLDER.jzip to import) "
                   "or datapipe (the answers saved to the OSF through DataPipe)")
      ->option_text("static|jatos|datapipe")
      ->capture_default_str();
  export_web
      ->add_option("--post-url", web_options.post_url,
                   "static: also send each answer and the session record there as they come (POST, text/csv)")
      ->option_text("URL");
  export_web->add_option("--experiment-id", web_options.experiment_id, "datapipe: the experiment's ID at DataPipe")
      ->option_text("ID");
  export_web->add_option("--consent", web_options.consent_file,
                         "Show this text file first; a participant who declines ends the study and nothing is saved")
      ->option_text("FILE");
  export_web->add_option("--redirect", web_options.redirect_url,
                         "Send the participant there at the end; {subject} in it is the participant's ID, else "
                         "subject=ID is added")
      ->option_text("URL");
  export_web->add_flag("--fullscreen", web_options.fullscreen,
                       "Ask for fullscreen before the slides; the trials during which it was left are logged");
  export_web->add_flag("--chinrest", web_options.chinrest,
                       "Calibrate the screen (a card held to it) and the viewing distance (the blind spot); both logged");
  export_web->add_option("--picture-deg", web_options.picture_deg,
                         "With --chinrest: each picture's side in degrees of visual angle")
      ->check(CLI::Range(0.5, 60.0))
      ->option_text("DEG");
  export_web->add_option("OUT_DIR", web_options.out_dir, "Folder for the study (made when missing)")
      ->required();

  StimulusCommands stimulus_commands(app);
  for (CLI::App* sub : {export_png, analyse, merge, export_bids, check, slide_stats, export_web})
    sub->fallthrough();  // -C after the subcommand too

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error, out, err);
    return status == 0 ? exit_code::kDone : exit_code::kUsage;
  }
  if (!directory.empty()) {
    std::error_code failure;
    std::filesystem::current_path(directory, failure);
    if (failure) {
      err << kProgramName << ": cannot work in " << directory << ": " << failure.message() << "\n";
      return exit_code::kUsage;
    }
  }
  if (export_png->parsed()) return RunExport(export_options, out, err);
  if (analyse->parsed()) return RunAnalyse(analyse_options, out, err);
  if (slide_stats->parsed()) return RunSlideStats(stats_options, out, err);
  if (merge->parsed()) return RunMerge(merge_options, out, err);
  if (export_bids->parsed()) return RunExportBids(bids_options, out, err);
  if (export_web->parsed()) return RunWebExport(web_options, out, err);
  if (const auto status = stimulus_commands.Run(out, err)) return *status;
  return RunCheck(checked, out);
}

}  // namespace kaze::labdata
