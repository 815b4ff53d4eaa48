/*
 * Provides the command line of the lab's data tools: RunLabData declares the subcommands, lets
 * CLI11 fill one options struct for each, changes the working directory when asked, and calls the
 * Run function of the command given. Results go to out, messages to err, and the returned value is
 * the exit status. The commands that read answer logs first resolve their inputs, and those that
 * write single files check them against the inputs' logs before pooling any rows. Relative paths
 * are resolved only after the change of directory, so that step has to stay ahead of the Run
 * functions.
 */
#include "labdata/LabDataCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "labdata/BidsExport.h"
#include "labdata/CommandLineWords.h"
#include "labdata/CommandNames.h"
#include "labdata/CommandOptions.h"
#include "labdata/Design.h"
#include "labdata/FileCheck.h"
#include "labdata/ImageExport.h"
#include "labdata/Methods.h"
#include "labdata/OutputRule.h"
#include "labdata/Pooling.h"
#include "labdata/RotationAnalysis.h"
#include "labdata/RotationPlot.h"
#include "labdata/SlideStats.h"
#include "labdata/StimulusCommands.h"
#include "labdata/WebExport.h"
#include "platform/AtomicWrite.h"
#include "platform/ExitCodes.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"
#include "platform/Version.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {

namespace {

// The initial values are what the command uses when an option is not given; at scale 1 Enlarge
// returns the picture unchanged.
struct ExportOptions {
  int scale = 1;
  std::string out_dir = "png";
};

struct AnalyseOptions {
  // Stands only when no log is named; logs given on the command line replace it rather than add to
  // it.
  std::vector<std::string> logs{std::string(kAnswerLogFile)};
  std::optional<std::string> subject;
  std::optional<std::string> plot;
  std::optional<std::string> accuracy_plot;
  std::optional<std::string> out;
  // Excludes group_plot: RefusedAnalysis turns the two away when both are set.
  bool pooled_plot = false;
  bool force = false;
  bool group_plot = false;
  bool methods = false;
  ExclusionRules rules;
};

// Has no default paths, since the command line requires both the output and at least one input.
struct MergeOptions {
  std::string out;
  std::vector<std::string> inputs;
  bool force = false;
};

// Ends with kDone only when at least one image was written and nothing failed. Failures of single
// files are listed but do not hide the others: with 9 images written and 1 failed, the count line
// says 9 and the status is still kDataProblem.
int RunExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  const auto report = ExportImages(options.out_dir, options.scale);
  if (!report) {
    err << MessageStart(command::kExportPng) << report.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  for (const std::string& failure : report->failures) err << MessageStart(command::kExportPng) << failure << "\n";
  out << report->written.size() << " images written to " << options.out_dir << "/";
  // The names are in image order, so the first and last give the range of numbers; numbers missing
  // in between do not show here.
  if (!report->written.empty()) out << " (" << report->written.front() << " to " << report->written.back() << ")";
  out << "\n";
  // Both lists empty means the folder was listed but held no match. Files that matched and failed
  // have already been reported above, so this message would be wrong for them.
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
  // A linear search keeps the order of first appearance, which a set would lose.
  for (const SessionSummary& s : sessions)
    if (std::find(subjects.begin(), subjects.end(), s.subject) == subjects.end()) subjects.push_back(s.subject);
  // The counts cover all sessions of the rows, even when only one subject's are listed below.
  out << "\nSessions (" << SessionCounts(sessions) << ")\n";
  for (const std::string& subject : subjects) {
    // The subject typed by the user is put through LoggedName first, so that it is compared in the
    // form the log uses.
    if (only_subject && LoggedName(*only_subject) != subject) continue;
    out << (subject.empty() ? "(no name)" : subject) << "\n";
    for (const SessionSummary& s : sessions) {
      if (s.subject != subject) continue;
      // A session without an outcome has no recorded end, and is shown as interrupted without a
      // trial count.
      out << "  " << s.session_started << "  " << s.slide_base << "  "
          << (s.outcome ? *s.outcome + ", " + s.trials + " trials" : std::string("interrupted")) << "\n";
    }
  }
}

// The sessions of each input the user named, of all its session records in
// the order they started.
void PrintSessionsOfSources(const PoolReport& pooled, const std::optional<std::string>& only_subject,
                            std::ostream& out) {
  std::vector<std::string> sources;
  // One named source can stand for several inputs, for instance a folder with more than one log;
  // it is kept once, in the order given.
  for (const LogInput& input : pooled.inputs)
    if (std::find(sources.begin(), sources.end(), input.source) == sources.end()) sources.push_back(input.source);
  for (const std::string& source : sources) {
    std::vector<CsvRecord> rows;
    // Indices into pooled.session_logs already added for this source. Several inputs may point to
    // the same session record: with indices 0, 0 and 1, records 0 and 1 are each added once, so no
    // session is counted double.
    std::set<std::size_t> taken;
    for (const LogInput& input : pooled.inputs) {
      // The insert comes last in the condition on purpose: an index is marked as taken only when
      // the input belongs to this source and has a session record.
      if (input.source != source || !input.session_log || !taken.insert(*input.session_log).second) continue;
      const auto& logged = pooled.session_logs[*input.session_log];
      rows.insert(rows.end(), logged.begin(), logged.end());
    }
    // A source without any session record prints no section, not even the heading with its counts.
    // A record that exists but has no rows still gets one.
    if (taken.empty()) continue;
    // Each record's rows were appended in turn, so sessions of different records have to be
    // brought into one time order. Being stable, the sort leaves rows with equal times in the
    // order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const CsvRecord& a, const CsvRecord& b) {
      constexpr std::size_t kStarted = SessionLogColumn("session_started");
      return TimeOrderOf(a.fields[kStarted]) < TimeOrderOf(b.fields[kStarted]);
    });
    PrintSessions(rows, only_subject, out);
  }
}

// Refuses an output that would go onto a log or replace a file unasked (OutputRule.h).
// The status to end with, none when the outputs may be written.
std::optional<int> RefuseOutputs(std::string_view command, const std::vector<GuardedLog>& logs,
                                 const std::vector<std::optional<std::string>>& outputs, bool force,
                                 std::ostream& err) {
  // Stops at the first output refused, so one message is given at a time; outputs that were not
  // asked for are empty and skipped.
  for (const auto& output : outputs) {
    if (!output) continue;
    if (const auto refused = RefuseOutputFile(*output, logs, force)) {
      err << MessageStart(command) << refused->reason << "\n";
      return refused->status;
    }
  }
  return std::nullopt;
}

// The notes of pooled inputs on stderr and their checks on stdout.
void PrintPoolReport(std::string_view command, const PoolReport& pooled, std::ostream& out, std::ostream& err) {
  // Counts the sources the user named, not the logs found in them, so a folder with three logs is
  // one input here.
  const std::size_t inputs = pooled.Sources();
  for (const Error& note : pooled.notes) err << MessageStart(command) << note.Message() << "\n";
  // With a single input and no repeated row there is nothing to say about pooling, and the line is
  // left out.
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
  // Keeps the rows in memory, as merging and the BIDS export need them; the analysis goes through
  // AnalyseLogs instead.
  auto pooled = PoolLogs(inputs);
  if (!pooled) {
    err << MessageStart(command) << pooled.error().Message() << "\n";
    return std::nullopt;
  }
  // Printed before the caller does its own work, so the notes and checks are seen even when a
  // later step fails.
  PrintPoolReport(command, *pooled, out, err);
  return std::move(*pooled);
}

int RunMerge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
  const auto inputs = ResolveInputs(options.inputs);
  if (!inputs) {
    err << MessageStart(command::kMerge) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  // Done before the pooling, so a refused output costs no reading of rows and an input log cannot
  // be replaced by the merged one.
  if (const auto refused = RefuseOutputs(command::kMerge, LogsOfInputs(*inputs), {options.out}, options.force, err))
    return *refused;
  const auto pooled = ReadInputs(command::kMerge, *inputs, out, err);
  if (!pooled) return exit_code::kDataProblem;
  // The whole merged text is built first and handed over in a single write, so the output is not
  // filled row by row.
  if (auto written = files::WriteAtomically(options.out, MergedLog(*pooled)); !written) {
    err << MessageStart(command::kMerge) << written.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  out << FormatInteger(static_cast<std::int64_t>(pooled->rows.size())) << " rows written to " << options.out
      << " in time order\n";
  return exit_code::kDone;
}

// Without inputs the answer log of the working directory is exported; names and withdrawn sessions
// are kept only on request.
struct BidsOptions {
  std::string out_dir;
  std::vector<std::string> inputs{std::string(kAnswerLogFile)};
  std::vector<std::string> labels;  // NAME=LABEL
  bool keep_names = false;
  bool keep_withdrawn = false;
};

int RunExportBids(const BidsOptions& options, std::ostream& out, std::ostream& err) {
  const auto inputs = ResolveInputs(options.inputs);
  if (!inputs) {
    err << MessageStart(command::kExportBids) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  // A malformed label is a mistake on the command line and ends with kUsage, unlike the
  // kDataProblem of inputs that cannot be read. It is found before the logs are pooled, so nothing
  // but the message is printed.
  const auto chosen = ParseLabelChoices(options.labels);
  if (!chosen) {
    err << MessageStart(command::kExportBids) << chosen.error().Message() << "\n";
    return exit_code::kUsage;
  }
  const auto pooled = ReadInputs(command::kExportBids, *inputs, out, err);
  if (!pooled) return exit_code::kDataProblem;
  const auto report = ExportBids(*pooled, options.out_dir, ProgramVersion(),
                                 BidsSettings{*chosen, options.keep_names, options.keep_withdrawn});
  if (!report) {
    err << MessageStart(command::kExportBids) << report.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  // Notes do not change the status: the export counts as done once the report is there.
  for (const std::string& note : report->notes) err << MessageStart(command::kExportBids) << note << "\n";
  if (report->withdrawn_sessions_left_out > 0)
    out << FormatInteger(static_cast<std::int64_t>(report->withdrawn_sessions_left_out))
        << " sessions ended with q (subject withdrew) left out; --keep-withdrawn keeps them\n";
  out << FormatInteger(static_cast<std::int64_t>(report->files.size())) << " files written to " << options.out_dir
      << "/\n";
  return exit_code::kDone;
}

// Rules that cannot be applied together, refused before anything is read.
std::optional<std::string> RefusedAnalysis(const AnalyseOptions& options) {
  // Checks only combinations of options; the values of the rules themselves are left to
  // RefusedRules, whose answer is passed on when both tests here find nothing.
  if (options.subject && !options.rules.excluded_subjects.empty())
    return "--exclude-subject with --subject: the analysis of one subject removes no other";
  if (options.pooled_plot && options.group_plot) return "--pooled and --group: a plot shows one of them";
  return RefusedRules(options.rules);
}

// Runs in stages, each ending the command on failure: options, inputs, outputs, analysis, printed
// text, then the files. The text and any file already written stay when a later one fails; for
// example, a failing accuracy plot leaves the CSV file and the first plot in place.
int RunAnalyse(const AnalyseOptions& options, std::ostream& out, std::ostream& err) {
  if (const auto refused = RefusedAnalysis(options)) {
    err << MessageStart(command::kAnalyse) << *refused << "\n";
    return exit_code::kUsage;
  }
  const auto inputs = ResolveInputs(options.logs);
  if (!inputs) {
    err << MessageStart(command::kAnalyse) << inputs.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  // All three outputs are checked at once, before any is written, so a refusal of the last cannot
  // leave the first two behind.
  if (const auto refused = RefuseOutputs(command::kAnalyse, LogsOfInputs(*inputs),
                                         {options.plot, options.accuracy_plot, options.out}, options.force, err))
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
  // Failure has two levels: above, there is no report at all; below, the logs were pooled but
  // could not be analysed. The report is printed in between so that its notes are there to explain
  // the second kind.
  PrintPoolReport(command::kAnalyse, pooled->report, out, err);
  const auto& analysis = pooled->analysis;
  if (!analysis) {
    Error fault = analysis.error();
    // An error without a line number may not say which log it concerns. With one input the name is
    // certain and is put in front; with several it would be a guess. The error is copied above
    // because its reason is changed here.
    if (fault.line == 0 && inputs->size() == 1) fault.reason = inputs->front().log + ": " + fault.reason;
    err << MessageStart(command::kAnalyse) << fault.Message() << "\n";
    return exit_code::kDataProblem;
  }
  // Probably mistyped names would silently leave the figures unchanged, so an excluded subject
  // found in no row ends the command before any figure is printed. Only the first such name is
  // reported.
  if (!analysis->unknown_subjects.empty()) {
    err << MessageStart(command::kAnalyse) << "--exclude-subject " << analysis->unknown_subjects.front()
        << ": no row of the logs has that subject\n";
    return exit_code::kUsage;
  }
  if (analysis->rows_by_image_numbers > 0)  // rows of older logs, without a kind
    err << MessageStart(command::kAnalyse) << FormatInteger(static_cast<std::int64_t>(analysis->rows_by_image_numbers))
        << " rows without a kind (older logs), of "
        << FormatInteger(static_cast<std::int64_t>(analysis->images_by_image_numbers))
        << " images: described by the image-number rule\n";
  // With a single subject a pooled series would only repeat that subject's figures, so table and
  // CSV leave it out.
  const bool with_pooled = !options.subject;
  // Only the printed text is switched: the CSV file and the plots are still written when the
  // methods paragraph is asked for.
  if (options.methods) {
    out << FormatMethods(*analysis, pooled->report);
  } else {
    out << FormatAnalysisTable(*analysis, with_pooled);
    PrintSessionsOfSources(pooled->report, options.subject, out);
  }
  if (options.out) {
    const std::string csv = FormatAnalysisCsv(*analysis, with_pooled);
    if (auto written = files::WriteAtomically(*options.out, csv); !written) {
      err << MessageStart(command::kAnalyse) << written.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Figures written to " << *options.out << "\n";
  }
  // Holds pointers into the analysis owned by pooled, which therefore has to live, unmoved, until
  // the last plot is drawn.
  std::vector<const SeriesFigures*> series;
  if (options.pooled_plot) {
    series.push_back(&analysis->pooled);
  } else {
    for (const SeriesFigures& s : analysis->subjects) series.push_back(&s);
  }
  if (options.plot) {
    // The group plot takes the whole analysis and not the series list, so series is unused when it
    // is chosen. The accuracy plot below makes the same choice.
    if (auto plotted =
            options.group_plot ? PlotGroupRotation(*analysis, *options.plot) : PlotRotation(series, *options.plot);
        !plotted) {
      err << MessageStart(command::kAnalyse) << plotted.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Plot written to " << *options.plot << "\n";
  }
  if (options.accuracy_plot) {
    if (auto plotted = options.group_plot ? PlotGroupAccuracy(*analysis, *options.accuracy_plot)
                                          : PlotAccuracy(series, *options.accuracy_plot);
        !plotted) {
      err << MessageStart(command::kAnalyse) << plotted.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
    out << "Accuracy plot written to " << *options.accuracy_plot << "\n";
  }
  return exit_code::kDone;
}

// The files to check: a name sessions.csv stands for every session record of
// its folder (LogFolder.h), when it has any.
std::vector<std::string> CheckedFiles(const std::vector<std::string>& named) {
  // The result can be longer than the list named: a sessions.csv whose folder has three session
  // records turns into three files, while other names pass through one for one and in order.
  std::vector<std::string> files;
  for (const std::string& name : named) {
    const std::filesystem::path path(name);
    std::vector<std::string> records;
    if (path.filename() == kSessionLogFile) {
      for (const FolderLog& log : FolderLogs(path.parent_path()))
        if (log.sessions) records.push_back(*log.sessions);
    }
    // Covers both an ordinary file and a sessions.csv for which the folder gave no record: the
    // name itself is kept, so every file named is still checked and reported.
    if (records.empty()) records.push_back(name);
    files.insert(files.end(), records.begin(), records.end());
  }
  return files;
}

// Works in two passes, because checking one file can need facts from another. The first gathers
// the object names of all .STR files and the paths of all .EXP files, the second checks each file
// with both lists, so the order on the command line does not matter.
int RunCheck(const std::vector<std::string>& named, std::ostream& out) {
  const std::vector<std::string> checked = CheckedFiles(named);
  std::vector<std::string> known_objects, options_files;
  for (const std::string& file : checked) {
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension == ".EXP" || extension == ".exp") options_files.push_back(file);
    if (extension != ".STR" && extension != ".str") continue;
    // An .STR file that cannot be read merely adds no names here; it is still in the list and gets
    // its own report in the second pass.
    if (const auto bytes = files::ReadWhole(file)) {
      const auto names = DefinitionNames(AsText(*bytes));
      known_objects.insert(known_objects.end(), names.begin(), names.end());
    }
  }
  bool all_ok = true;
  for (const std::string& file : checked) {
    const FileReport report = CheckFile(file, known_objects, options_files);
    for (const std::string& line : report.lines) out << line << "\n";
    // One bad file makes the whole status a data problem, but the loop goes on so that every file
    // gets its lines.
    all_ok = all_ok && report.ok;
  }
  return all_ok ? exit_code::kDone : exit_code::kDataProblem;
}

}  // namespace

namespace {

CLI::App* AddCommand(CLI::App& app, std::string_view name, std::string description) {
  return app.add_subcommand(std::string(name), std::move(description));
}

// The command a command line names: its first word that is neither an option
// nor the folder of -C; none when there is no such word.
std::optional<std::string> CommandWord(int argc, const char* const* argv) {
  // Looks at the raw words before CLI11 does. For the arguments "-C data analyse" it skips "-C"
  // and "data" and gives "analyse"; a folder written onto the option, as in "-Cdata", starts with
  // a dash and is skipped like any option.
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "-C") {
      ++i;
    } else if (!word.starts_with('-')) {
      return std::string(word);
    }
  }
  return std::nullopt;
}

// --base NAME, for the commands that work on one slide base of the directory.
template <class Target>
void AddBaseOption(CLI::App& command, Target& base) {
  // The option writes straight into the caller's variable, which must outlive the parse; the
  // template lets its type be whatever CLI11 can fill.
  command.add_option("--base", base, "The slide base NAME.SLD (default: the one .SLD here)")->option_text("NAME");
}

}  // namespace

int RunLabData(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{std::string(kProgramName) +
                   ": the lab's data tools beside the workstation: images as PNG, the "
                   "analysis of the answer log, checks of hand-written files.",
               std::string(kProgramName)};
  // Exactly one subcommand has to be given. The chain of tests at the end relies on this when it
  // takes check as the one command left.
  app.require_subcommand(1);
  std::string directory;
  app.add_option("-C", directory, "Work in DIR instead of the current directory")->option_text("DIR");

  // CLI11 keeps references to these members and fills them during app.parse, so each options
  // struct is a local of this function and has to be declared outside any inner block.
  ExportOptions export_options;
  CLI::App* export_png =
      AddCommand(app, command::kExportPng,
                 "Write every image file images/IMA.<n> as OUT_DIR/IMA<nnn>.png in the 16-colour palette");
  export_png->add_option("--scale", export_options.scale, "Enlarge every pixel N times (1 to 16)")
      ->check(NumberIn(WholeBetween(1, 16)))
      ->option_text("N");
  export_png->add_option("OUT_DIR", export_options.out_dir, "Folder for the PNG files (made when missing)")
      ->capture_default_str();

  AnalyseOptions analyse_options;
  CLI::App* analyse =
      AddCommand(app, command::kAnalyse,
                 "Per subject and pooled, for same-object slides: trials, accuracy, mean and median time of correct "
                 "answers per angle, and the line rt = a + b x angle");
  analyse->add_option("--subject", analyse_options.subject, "Only this subject (as in the log's subject column)");
  analyse->add_option("--plot", analyse_options.plot, "Draw mean time against angle with standard errors into a PNG")
      ->option_text("FILE.png");
  analyse->add_flag("--pooled", analyse_options.pooled_plot, "Plot the pooled series instead of one per subject");
  analyse->add_option("--out", analyse_options.out, "Write the figures as CSV")->option_text("FILE.csv");
  analyse
      ->add_option("--plot-accuracy", analyse_options.accuracy_plot,
                   "Draw the accuracy against angle into a PNG (per subject, or pooled with --pooled)")
      ->option_text("FILE.png");
  // Zero is allowed here and not for --max-rt: no answer is faster than 0 ms, so a lower limit of
  // 0 removes nothing, while an upper limit of 0 would remove every answer that took any time.
  analyse->add_option("--min-rt", analyse_options.rules.min_rt_ms, "Remove answers faster than MS milliseconds")
      ->check(NumberIn(AtLeast(0)))
      ->option_text("MS");
  analyse->add_option("--max-rt", analyse_options.rules.max_rt_ms, "Remove answers slower than MS milliseconds")
      ->check(NumberIn(MoreThan(0)))
      ->option_text("MS");
  analyse
      ->add_option("--sd", analyse_options.rules.sd,
                   "Then remove correct answers beyond mean +/- K SD of their subject and angle")
      ->check(NumberIn(MoreThan(0)))
      ->option_text("K");
  AddForceFlag(*analyse, analyse_options.force);
  // An option bound to a vector would otherwise go on taking words: in "--exclude-subject a01
  // day2/answers.csv" the log would be read as a second subject. With one value per use, the
  // option is repeated for each name.
  analyse
      ->add_option("--exclude-subject", analyse_options.rules.excluded_subjects,
                   "Remove this subject (as in the log's subject column); may be given again")
      ->allow_extra_args(false)
      ->option_text("NAME");
  analyse
      ->add_option("--min-accuracy", analyse_options.rules.min_accuracy,
                   "Remove subjects with a lower proportion of their measured answers correct (0 to 1)")
      ->option_text("P");
  analyse->add_flag("--above-chance", analyse_options.rules.above_chance,
                    "Remove subjects whose accuracy is not above chance (one-sided binomial test against 0.5, "
                    "alpha 0.05)");
  analyse->add_flag("--group", analyse_options.group_plot,
                    "Plot the group: the mean of the subjects' means with within- and between-subject 95 % "
                    "intervals, mirror slides beside");
  analyse->add_flag("--methods", analyse_options.methods,
                    "Print the methods paragraph, every number from the logs, instead of the tables");
  // Takes all words left over by the options, so any number of logs and folders can be mixed.
  analyse
      ->add_option("answers.csv", analyse_options.logs,
                   "Answer logs, or working directories holding answers.csv (and sessions.csv), or folders "
                   "of an online study's downloads, taken together")
      ->capture_default_str();

  MergeOptions merge_options;
  CLI::App* merge = AddCommand(
      app, command::kMerge,
      "Write the rows of several answer logs (or working directories) as one log, each row once, in time order");
  // CLI11 fills positionals in the order they are declared, so the first word is the output and
  // the rest are inputs. Swapping the two declarations would change what an existing command line
  // means.
  merge->add_option("OUT.csv", merge_options.out, "The merged log (never one of the inputs)")->required();
  AddForceFlag(*merge, merge_options.force);
  merge
      ->add_option("INPUT", merge_options.inputs,
                   "Answer logs, working directories holding answers.csv or folders of online downloads")
      ->required();

  BidsOptions bids_options;
  CLI::App* export_bids =
      AddCommand(app, command::kExportBids,
                 "Write the answers as a BIDS data set (beh): one _beh.tsv per session, the session record in "
                 "its sidecar, the slides' pictures in stimuli/");
  export_bids->add_option("OUT_DIR", bids_options.out_dir, "A new (or empty) folder for the data set")->required();
  // Takes one value per use for the same reason as --exclude-subject: the words that follow belong
  // to OUT_DIR and INPUT.
  export_bids
      ->add_option("--label", bids_options.labels,
                   "The subject NAME (as in the log's subject column) gets sub-LABEL (letters and digits); "
                   "for names that would share one label, as a01 beside A01. Repeatable")
      ->option_text("NAME=LABEL")
      ->allow_extra_args(false);
  export_bids->add_flag("--keep-names", bids_options.keep_names,
                        "Label subjects by their typed names and list the names in participants.tsv "
                        "(without it: numbered, no name in any file)");
  export_bids->add_flag("--keep-withdrawn", bids_options.keep_withdrawn,
                        "Keep the sessions a subject ended with q (left out without it)");
  export_bids
      ->add_option("INPUT", bids_options.inputs,
                   "Answer logs, working directories holding answers.csv or folders of online downloads")
      ->capture_default_str();

  // Has no options struct, as the command takes nothing but file names.
  std::vector<std::string> checked;
  CLI::App* check =
      AddCommand(app, command::kCheck,
                 "Read .STR, .SLD, .IDF and .EXP files (and the instructions an .EXP names) with the workstation's "
                 "readers and name each problem as FILE:LINE");
  check->add_option("FILE", checked, "Files to check; the objects of .STR files given are known to .IDF files")
      ->required();

  SlideStatsOptions stats_options;
  CLI::App* slide_stats =
      AddCommand(app, command::kSlideStats,
                 "Per angle class, same-object against mirror slides: lit area, area ratio, overlap of the "
                 "outlines, pixel correlation, centre shift; exit 1 when they differ by more than --max-diff");
  AddBaseOption(*slide_stats, stats_options.base);
  slide_stats->add_option("--out", stats_options.out, "Write the measures of every slide as CSV")
      ->option_text("FILE.csv");
  AddForceFlag(*slide_stats, stats_options.force);
  slide_stats
      ->add_option("--max-diff", stats_options.limits.max_diff,
                   "Largest same/mirror difference allowed in mean "
                   "area ratio or overlap")
      ->check(NumberIn(Between(0, 1)))
      ->option_text("D")
      ->capture_default_str();
  // The range is that of an AUC read without direction: 0.5 means the overlap does not tell the
  // two kinds of slide apart, 1 that it separates them completely.
  slide_stats
      ->add_option("--max-auc", stats_options.limits.max_separation,
                   "Largest AUC allowed for the overlap telling same from mirror slides apart")
      ->check(CLI::Range(0.5, 1.0))
      ->option_text("A")
      ->capture_default_str();
  slide_stats->add_flag("--judge-zero", stats_options.limits.judge_zero,
                        "Judge 0 degrees too, where a same-object slide shows one view twice");
  slide_stats->add_flag("--all-pairs", stats_options.all_pairs,
                        "Score every pair of the images that have a manifest row, not the base's slides");

  // The design's only option is a flag that lets it be written where the outline cues cannot be
  // matched.
  DesignOptions design_options;
  CLI::App* design = AddCommand(
      app, command::kDesign,
      "From a design file: the images with their manifest rows, NAME.SLD (every object x angle x same/mirror x "
      "repeat, outline cues matched) and NAME.EXP");
  design->add_option("FILE", design_options.file, "The design file")->required();
  design->add_flag("--anyway", design_options.anyway, "Write the design even where no choice of views matches");

  WebExportOptions web_options;
  CLI::App* export_web =
      AddCommand(app, command::kExportWeb,
                 "Write the slide base as an online study for a web server: index.html, the browser engine, "
                 "the images as PNG, the slides and options, and K orders drawn for logged seeds");
  AddBaseOption(*export_web, web_options.base);
  export_web->add_option("--scale", web_options.scale, "Enlarge every image pixel N times (1 to 16)")
      ->check(NumberIn(WholeBetween(1, 16)))
      ->option_text("N")
      ->capture_default_str();
  // Each seed gives one order, so this number sets how many orders the study carries.
  export_web
      ->add_option("--order-seeds", web_options.order_seeds, "Orders of a shuffled base, one per seed (default 1000)")
      ->check(NumberIn(WholeBetween(1, 100000)))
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
  export_web
      ->add_option("--consent", web_options.consent_file,
                   "Show this text file first; a participant who declines ends the study and nothing is saved")
      ->option_text("FILE");
  export_web
      ->add_option("--redirect", web_options.redirect_url,
                   "Send the participant there at the end; {subject} in it is the participant's ID, else "
                   "subject=ID is added")
      ->option_text("URL");
  export_web->add_flag("--fullscreen", web_options.fullscreen,
                       "Ask for fullscreen before the slides; the trials during which it was left are logged");
  export_web->add_flag(
      "--chinrest", web_options.chinrest,
      "Calibrate the screen (a card held to it) and the viewing distance (the blind spot); both logged");
  export_web
      ->add_option("--picture-deg", web_options.picture_deg,
                   "With --chinrest: each picture's side in degrees of visual angle")
      ->check(CLI::Range(0.5, 60.0))
      ->option_text("DEG");
  export_web->add_option("OUT_DIR", web_options.out_dir, "Folder for the study (made when missing)")->required();
  export_web->add_flag("--force", web_options.force,
                       "Write the study into OUT_DIR when it holds files already (never the working directory "
                       "nor a folder holding a workstation's log)");

  // Takes the app so as to add further subcommands to it, and so has to be made before the command
  // names are listed and the line is parsed. Its Run, called below, returns no status when none of
  // its commands was the one given.
  StimulusCommands stimulus_commands(app);
  for (CLI::App* sub : {export_png, analyse, merge, export_bids, check, slide_stats, export_web, design})
    sub->fallthrough();  // -C after the subcommand too

  // A mistyped command is caught ahead of the parser so that the message can be built from the
  // list of known commands. When there is no such word, as with --help alone, the parser deals
  // with the line.
  if (const auto word = CommandWord(argc, argv)) {
    std::vector<std::string> commands;
    // The filter that accepts everything matters: get_subcommands without one gives only the
    // subcommands already parsed, which are none at this point. The const view selects the
    // overload that returns const pointers.
    for (const CLI::App* sub : std::as_const(app).get_subcommands([](const CLI::App*) { return true; }))
      commands.push_back(sub->get_name());
    if (std::find(commands.begin(), commands.end(), *word) == commands.end()) {
      err << UnknownCommandMessage(*word, commands) << "\n";
      return exit_code::kUsage;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports a request for help as a ParseError too, with status 0, and exit prints its
    // text to out. Real mistakes go to err, and their various CLI11 codes are all turned into
    // kUsage.
    const int status = app.exit(error, out, err);
    return status == 0 ? exit_code::kDone : exit_code::kUsage;
  }
  // Changes the directory of the whole process after parsing and before any command runs, so that
  // the default paths, such as images/ and the answer log, are looked up in the folder given, and
  // so are relative paths typed by the user.
  if (!directory.empty()) {
    std::error_code failure;
    // The overload with an error code reports a missing folder through failure instead of
    // throwing, as this line stands outside the try block below.
    std::filesystem::current_path(directory, failure);
    if (failure) {
      err << kProgramName << ": cannot work in " << directory << ": " << failure.message() << "\n";
      return exit_code::kUsage;
    }
  }
  // Data too large for the machine ends the command with a message, not an abort.
  try {
    if (export_png->parsed()) return RunExport(export_options, out, err);
    if (analyse->parsed()) return RunAnalyse(analyse_options, out, err);
    if (slide_stats->parsed()) return RunSlideStats(stats_options, out, err);
    if (merge->parsed()) return RunMerge(merge_options, out, err);
    if (export_bids->parsed()) return RunExportBids(bids_options, out, err);
    if (export_web->parsed()) return RunWebExport(web_options, out, err);
    // Must come before the last return, which would otherwise take one of these commands for
    // check.
    if (const auto status = stimulus_commands.Run(out, err)) return *status;
    if (design->parsed()) return RunDesign(design_options, out, err);
    // Reached only when no other command was parsed; since one is required, it must be check.
    return RunCheck(checked, out);
  } catch (const std::bad_alloc&) {
    err << kProgramName << ": out of memory\n";
  } catch (const std::system_error& error) {  // no thread to be had, as a rule
    // File system errors thrown by the standard library arrive here as well, since
    // std::filesystem::filesystem_error derives from std::system_error.
    err << kProgramName << ": " << error.what() << "\n";
  }
  // Only the two handlers above lead here; every path that runs a command to its end has returned
  // its own status.
  return exit_code::kDataProblem;
}

}  // namespace kaze::labdata
