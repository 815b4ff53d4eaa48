/*
 * Turns pooled answer and session logs into a new BIDS folder. ExportBids groups the answer rows
 * into runs, settles the participant labels, and only then creates the folder, so a refused label
 * or target leaves nothing behind. After that come the data set's description, the participants
 * and the task sidecar, then a table and a sidecar for each run. A single Writer takes every file
 * of the data set and gathers the report, while a map of pictures already made is shared by all
 * runs. Pictures that fail become notes in the report; a failed table, sidecar or folder ends the
 * export.
 */
#include "labdata/BidsExport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "labdata/CommandNames.h"
#include "labdata/ImageExport.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/CellText.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/Png.h"
#include "platform/PrivateDirectory.h"
#include "platform/ReadFile.h"
#include "protocol/AnswerLog.h"

namespace kaze::labdata {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Gives a copy, so the caller may keep or move it. The index isn't checked: the row must have the
// log's full set of fields.
std::string Field(const CsvRecord& row, std::size_t column) { return row.fields[column]; }
// These three columns together tell one session from another; RunsOf groups by them and RunSidecar
// matches the session log on the same three values.
constexpr std::size_t kSubject = AnswerLogColumn("subject");
constexpr std::size_t kStarted = AnswerLogColumn("session_started");
constexpr std::size_t kBase = AnswerLogColumn("slide_base");

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 may have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The columns of a _beh.tsv: the log's column, and its description.
struct Column {
  const char* name;
  // A column without a log column needs a branch of its own in ExportBids, by name; one without a
  // branch ends up in the last else and gets a picture's file name.
  const char* log_column;  // nullptr: made here
  const char* description;
  const char* units;
  // Value and meaning, in the order written to the sidecar; when empty, the sidecar gets no Levels
  // entry.
  std::vector<std::pair<const char*, const char*>> levels;
};
// This one list sets the header and cell order of every run's table and the entries of the task
// sidecar, so the two can't drift apart. A column is added or moved here, not in the loops that
// read it. It is built on the first call and shared afterwards.
const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = {
      {"trial",
       "trial",
       "Position of the slide in the session's presentation order, from 1 (practice slides included)",
       nullptr,
       {}},
      {"slide", "slide", "Position of the slide in the slide base file, from 1", nullptr, {}},
      {"image1", "image1", "Number of the left picture (image file IMA.<n>)", nullptr, {}},
      {"image2", "image2", "Number of the right picture (image file IMA.<n>)", nullptr, {}},
      {"same_object",
       nullptr,
       "Whether the two pictures show the same object",
       nullptr,
       {{"true", "the same object in two orientations"}, {"false", "two different objects (mirror or other)"}}},
      {"angle_deg",
       nullptr,
       "Angle of the turn between the two views of a same-object or mirror slide; n/a for different objects",
       "degree",
       {}},
      {"object1",
       nullptr,
       "Object of the left picture, from the image manifest; n/a where the image numbers described the slide",
       nullptr,
       {}},
      {"object2",
       nullptr,
       "Object of the right picture, from the image manifest; n/a where the image numbers described the slide",
       nullptr,
       {}},
      {"kind",
       nullptr,
       "What the two pictures show",
       nullptr,
       {{"same", "the same object in two orientations"},
        {"mirror", "an object and its declared mirror image"},
        {"different", "two different objects, not mirror images"}}},
      {"correct_key", "correct_key", "The correct answer", nullptr, {{"y", "same object"}, {"n", "different objects"}}},
      {"response",
       "answer_key",
       "The subject's answer",
       nullptr,
       {{"y", "same object"},
        {"n", "different objects"},
        {"q", "the subject withdrew"},
        {"ESC", "the examiner ended the test"}}},
      {"correct", "is_correct", "Whether the answer was the correct one", nullptr, {}},
      {"response_time", nullptr, "Time from the slide's first presentation to the answer key", "s", {}},
      {"phase",
       "phase",
       "Practice slides are not results",
       nullptr,
       {{"practice", "practice slide"}, {"measured", "measured slide"}}},
      {"order_seed", "order_seed", "Seed of the session's shuffled order; n/a for the file order", nullptr, {}},
      {"key_map",
       "key_map",
       "Which keys meant yes and no",
       nullptr,
       {{"standard", "/ yes, z no"}, {"swapped", "z yes, / no"}}},
      {"help_shown",
       "help_shown",
       "Whether the help (F1) was shown during the slide; its time is not the judgement's",
       nullptr,
       {}},
      {"key_pressed",
       "key_pressed",
       "The key as pressed, before the key map turned it into the response; n/a in logs of earlier versions",
       nullptr,
       {{"/", "the / key"},
        {"z", "the z key"},
        {"y", "the y key"},
        {"n", "the n key"},
        {"q", "the subject withdrew"},
        {"ESC", "the examiner ended the test"}}},
      {"stim_file", nullptr, "The two pictures of the slide side by side, in the stimuli folder", nullptr, {}},
  };
  return columns;
}

// Looks a name up at run time, for the names held in Columns(). An unknown name gives the column
// count, one past the last valid index, so every log_column there must be spelled as in the answer
// log.
std::size_t LogColumn(std::string_view name) {
  for (std::size_t i = 0; i < kAnswerLogColumnCount; ++i)
    if (kAnswerLogColumns[i] == name) return i;
  return kAnswerLogColumnCount;
}

// The trial's columns as the answer log writes them.
std::string TrialColumn(const TrialDescription& trial, std::string_view name) {
  // The caller passes just the five names it tests for; anything that isn't one of the first four
  // falls through to the kind.
  if (name == "same_object") return SameObjectField(trial);
  if (name == "angle_deg") return AngleField(trial);
  if (name == "object1") return trial.object1;
  if (name == "object2") return trial.object2;
  return std::string(TrialKindName(trial.kind));
}

// A cell of a TSV file (TsvCell): n/a for none.
std::string OrNa(const std::string& value) { return value.empty() ? std::string("n/a") : TsvCell(value); }

// Json is the ordered variant, so keys appear in the file in the order the code first assigned
// them. The closing newline is added because dump writes none.
std::string Dump(const Json& json) { return json.dump(2) + "\n"; }

// Holds the export's root and the report that grows with it. Paths handed in are relative to the
// root, and the same relative form goes into the report.
class Writer {
 public:
  explicit Writer(fs::path root) : root_(std::move(root)) {}
  Expected<void, Error> Directory(const std::string& relative) {
    if (auto made = files::MakeDirectory((root_ / relative).string()); !made) return Unexpected(made.error());
    return {};
  }
  Expected<void, Error> File(const std::string& relative, std::string_view text) {
    if (auto written = files::WriteNew((root_ / relative).string(), text.data(), text.size()); !written)
      return Unexpected(written.error());
    // Reached only after a successful write, so the report doesn't list a file that failed.
    // Folders aren't listed at all.
    report.files.push_back(relative);
    return {};
  }
  void Note(std::string note) {
    // The same trouble can turn up for many slides, for instance one unreadable picture used in
    // several pairs; its text is kept once, where it first came up.
    if (std::find(report.notes.begin(), report.notes.end(), note) == report.notes.end())
      report.notes.push_back(std::move(note));
  }
  BidsReport report;

 private:
  fs::path root_;
};

// The two pictures side by side, 16 pixels apart on colour 0, as one PNG.
std::optional<std::string> PairPicture(Writer& writer, const std::string& image1, const std::string& image2,
                                       std::map<std::string, std::optional<std::string>>& made) {
  // The order of the pictures is part of the name: images 3 and 4 give pair-3-4.png, and 4 and 3
  // give pair-4-3.png, a different picture.
  const std::string name = "pair-" + image1 + "-" + image2 + ".png";
  // Failures are remembered as well, as nullopt, so a pair that couldn't be made isn't tried again
  // for each later row that shows it.
  if (const auto found = made.find(name); found != made.end()) return found->second;
  std::optional<IndexedPicture> pictures[2];
  for (int i = 0; i < 2; ++i) {
    // A relative path that isn't joined to the export folder: the pictures are read from an images
    // folder outside the Writer's root.
    const std::string file = "images/IMA." + (i == 0 ? image1 : image2);
    const auto bytes = files::ReadWhole(file);
    if (!bytes) {
      writer.Note(bytes.error().Message());
      return made[name] = std::nullopt;
    }
    auto picture = DecodePictureBlock(*bytes);
    if (!picture) {
      writer.Note(file + ": " + picture.error().Message());
      return made[name] = std::nullopt;
    }
    pictures[i] = std::move(*picture);
  }
  constexpr int kGap = 16;
  IndexedPicture pair;
  // Pictures 100 and 120 wide give a pair 236 wide, with the second one starting at column 116.
  // The height is that of the taller picture.
  pair.width = pictures[0]->width + kGap + pictures[1]->width;
  pair.height = std::max(pictures[0]->height, pictures[1]->height);
  // Filling with index 0 first colours the gap and the space below the shorter picture, since the
  // copying below touches only the pictures' own pixels.
  pair.indices.assign(static_cast<std::size_t>(pair.width) * pair.height, 0);
  int left = 0;
  for (const auto& picture : pictures) {
    // Rows are copied one by one because the pair's rows are longer than the picture's: row y
    // starts at y times the picture's width in the source, but at y times the pair's width plus
    // left in the target. Both pictures are aligned at the top.
    for (int y = 0; y < picture->height; ++y)
      std::copy_n(picture->indices.begin() + static_cast<std::ptrdiff_t>(y) * picture->width, picture->width,
                  pair.indices.begin() + static_cast<std::ptrdiff_t>(y) * pair.width + left);
    left += picture->width + kGap;
  }
  // Written through a private scratch file, then as a new file of the data set.
  const auto scratch = files::PrivateDirectory::Make("kaze-data-bids-");
  if (!scratch) {
    writer.Note(scratch.error().Message());
    return made[name] = std::nullopt;
  }
  const fs::path png = scratch->Path() / name;
  if (auto written = WritePng(pair, png); !written) {
    writer.Note(name + ": " + written.error().Message());
    return made[name] = std::nullopt;
  }
  // The PNG is read back so that it enters the data set through the Writer like the other files
  // and is listed in the report.
  const auto bytes = files::ReadWhole(png.string());
  if (!bytes || !writer.File("stimuli/" + name, AsText(*bytes))) {
    writer.Note("stimuli/" + name + ": cannot be written");
    return made[name] = std::nullopt;
  }
  // The value is the bare file name, without the stimuli folder, and goes into the stim_file cell
  // as it is.
  return made[name] = name;
}

// One session: its rows in log order.
struct Run {
  std::string subject, started, base;
  // Points into the rows of the PooledLog, which must outlive the runs and keep its vector
  // unchanged.
  std::vector<const CsvRecord*> rows;
};

// Runs come out in the order of their first rows, and rows of different sessions may be
// interleaved: sessions A, B, A give two runs, A with the first and third row and B with the
// second.
std::vector<Run> RunsOf(const std::vector<CsvRecord>& rows) {
  std::vector<Run> runs;
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> index;
  for (const CsvRecord& row : rows) {
    const auto key = std::make_tuple(Field(row, kSubject), Field(row, kStarted), Field(row, kBase));
    // The size before the push is the position a new run is about to get. For a known key emplace
    // changes nothing and returns the old entry, so the same index serves both cases.
    const auto [at, fresh] = index.emplace(key, runs.size());
    if (fresh) runs.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), {}});
    runs[at->second].rows.push_back(&row);
  }
  return runs;
}

// The sidecar of one run: the session record's start and end rows.
Json RunSidecar(const Run& run, const PooledLog& pooled) {
  // Starts with the three values that name the run, then adds what the session log holds for it. A
  // run without a matching session row gets the three values and the task name, with no
  // SessionRecord.
  Json sidecar;
  sidecar["TaskName"] = std::string(kBidsTask);
  sidecar["SessionStarted"] = run.started;
  sidecar["SlideBase"] = run.base;
  Json record = Json::object();
  constexpr std::size_t kEvent = SessionLogColumn("event");
  // Left out of the event entries below: three are already at the top of the sidecar or in the
  // file's name through the label, and the event is the key of its entry.
  constexpr std::size_t kIdentity[] = {SessionLogColumn("session_started"), SessionLogColumn("subject"),
                                       SessionLogColumn("slide_base"), kEvent};
  for (const PooledSession& s : pooled.sessions) {
    if (s.Field(kIdentity[0]) != run.started || s.Field(kIdentity[1]) != run.subject ||
        s.Field(kIdentity[2]) != run.base)
      continue;
    // One entry for each event name, with "record" for a row whose event is empty. If two rows of
    // a run have the same event, the later row's fields replace the earlier ones.
    Json& event = record[s.Field(kEvent).empty() ? std::string("record") : s.Field(kEvent)];
    for (std::size_t c = 0; c < kSessionLogColumnCount; ++c) {
      if (std::find(std::begin(kIdentity), std::end(kIdentity), c) != std::end(kIdentity)) continue;
      event[std::string(kSessionLogColumns[c])] = s.Field(c);
    }
  }
  if (!record.empty()) {
    if (record.contains("start")) {
      const Json& start = record["start"];
      // Repeats four fields of the start row at the top level under names of their own; they also
      // stay in SessionRecord, with the log's names.
      for (const auto& [key, column] : {std::pair{"Station", "station"}, std::pair{"Presentation", "presentation"},
                                        std::pair{"RefreshRateHz", "refresh_hz"}, std::pair{"OrderSeed", "order_seed"}})
        if (start.contains(column)) sidecar[key] = start[column];
    }
    sidecar["SessionRecord"] = record;
  }
  return sidecar;
}

// The columns of participants.tsv after the label (and the name), from the session log.
constexpr std::string_view kParticipantColumns[] = {"age", "sex", "handedness"};
// Must keep the order of kParticipantColumns: the header is written from that array and the cells
// from this one.
constexpr std::size_t kParticipantFields[] = {SessionLogColumn("age"), SessionLogColumn("sex"),
                                              SessionLogColumn("handedness")};

// A subject's age, sex and handedness: of each, the first recorded in the
// start rows of the subject's sessions exported, in the order they began.
std::vector<std::string> ParticipantDetails(const PooledLog& pooled, const std::vector<Run>& runs,
                                            const std::string& subject) {
  // Collects the start rows first and sorts them by time, because the pooled order needn't be the
  // order in which the sessions began.
  std::vector<std::pair<TimeOrderKey, const PooledSession*>> starts;
  for (const PooledSession& s : pooled.sessions) {
    if (s.Field(SessionLogColumn("subject")) != subject || s.Field(SessionLogColumn("event")) != kSessionStartEvent)
      continue;
    // The runs passed in are those left after withdrawn sessions were dropped, so a dropped
    // session doesn't supply a subject's details either.
    const bool exported = std::any_of(runs.begin(), runs.end(), [&s, &subject](const Run& run) {
      return run.subject == subject && run.started == s.Field(SessionLogColumn("session_started")) &&
             run.base == s.Field(SessionLogColumn("slide_base"));
    });
    if (exported) starts.emplace_back(TimeOrderOf(s.Field(SessionLogColumn("session_started"))), &s);
  }
  // Stable, so that sessions with equal time keys keep their order in the pooled log and the
  // result doesn't vary.
  std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> values;
  // Each detail is searched on its own. If the first session has a sex but no age and the second
  // has age 24, the result takes the sex from the first and 24 from the second. A detail found
  // nowhere stays empty and is written as n/a.
  for (const std::size_t column : kParticipantFields) {
    std::string value;
    for (const auto& [time, start] : starts) {
      value = start->row.fields[column];
      if (!value.empty()) break;
    }
    values.push_back(value);
  }
  return values;
}

// Describes the columns of participants.tsv; keep_names must be the value used for its header, or
// the name column and its description won't match.
Json ParticipantColumns(bool keep_names) {
  Json columns;
  columns["participant_id"]["Description"] =
      keep_names ? "BIDS label: the letters and digits of the name, or the label given for it"
                 : "BIDS label: the subject's number in the order the subjects were first tested, or the label given";
  if (keep_names)
    columns["name"]["Description"] = "The subject's name as typed at the workstation (trailing blanks cut)";
  columns["age"]["Description"] = "Age the subject gave at the workstation's question";
  columns["age"]["Units"] = "year";
  columns["sex"]["Description"] = "Sex the subject gave at the workstation's question";
  // nlohmann turns a list of pairs that each begin with a string into an object, so this gives
  // level names as keys, not nested arrays.
  columns["sex"]["Levels"] = {{"female", "female"}, {"male", "male"}, {"other", "other"}};
  columns["handedness"]["Description"] = "Handedness the subject gave at the workstation's question";
  columns["handedness"]["Levels"] = {{"right", "right"}, {"left", "left"}, {"ambidextrous", "ambidextrous"}};
  return columns;
}

}  // namespace

// Keeps ASCII letters and digits and drops the rest: "Jo-b 1" becomes "Job1". A name without any
// gives an empty label, which the callers have to refuse. ParseLabelChoices also uses it as a
// test: a label is valid if it comes back unchanged.
std::string BidsLabel(std::string_view name) {
  std::string label;
  for (const char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) label += c;
  return label;
}

// Stops at the first bad word and returns its error, so no partial set of choices gets out.
Expected<ChosenLabels, Error> ParseLabelChoices(const std::vector<std::string>& words) {
  ChosenLabels chosen;
  for (const std::string& word : words) {
    const auto refused = [&word](const std::string& why) {
      return Unexpected(Error{{}, 0, "--label " + word + ": " + why});
    };
    // The last equals sign divides the word, since a name may contain one but a label can't:
    // "a=b=X1" gives the name "a=b" and the label "X1".
    const std::size_t equals = word.rfind('=');
    if (equals == std::string::npos) return refused("not NAME=LABEL");
    const std::string name = word.substr(0, equals), label = word.substr(equals + 1);
    if (name.empty()) return refused("no name before \"=\"");
    if (label.empty() || BidsLabel(label) != label) return refused("a BIDS label is letters and digits only");
    // A second choice for a name is refused even if it repeats the same label.
    if (!chosen.emplace(name, label).second) return refused("\"" + name + "\" is given a label twice");
  }
  return chosen;
}

// A label is settled in three steps, each overriding the one before: the subject's number, the
// letters and digits of the name if names are kept, and the label chosen for that name. The result
// must then be neither empty nor already taken.
Expected<std::map<std::string, std::string>, Error> BidsLabels(const std::vector<std::string>& subjects,
                                                               const ChosenLabels& chosen, bool keep_names) {
  std::map<std::string, std::string> labels;
  std::map<std::string, std::string> by_label;  // lower-case label -> name
  // All numbers get the width of the largest, at least two digits: with 3 subjects the first is
  // 01, with 120 the seventh is 007.
  const std::size_t digits = std::max<std::size_t>(2, FormatInteger(static_cast<std::int64_t>(subjects.size())).size());
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    const std::string& name = subjects[i];
    if (labels.contains(name)) continue;
    // The number is the position in the list, counted also for subjects with a chosen label, so
    // choosing a label for one doesn't shift the numbers of the others.
    std::string label = FormatInteger(static_cast<std::int64_t>(i + 1));
    label.insert(0, digits - std::min(digits, label.size()), '0');
    if (keep_names) label = BidsLabel(name);
    if (const auto choice = chosen.find(name); choice != chosen.end()) label = choice->second;
    if (label.empty())
      return Unexpected(Error{{}, 0, "subject \"" + name + "\" has no letter or digit for a BIDS label"});
    // Compared in lower case because "Ann" and "ANN" would share one folder on a file system that
    // ignores case. A chosen label can also clash with a number, such as 02 given to the first of
    // two subjects.
    const auto [at, fresh] = by_label.emplace(Lower(label), name);
    if (!fresh)
      return Unexpected(Error{{},
                              0,
                              "subjects \"" + at->second + "\" and \"" + name + "\" map to one BIDS label (sub-" +
                                  labels.at(at->second) + " and sub-" + label +
                                  "); give one a label of its own with --label \"" + name + "=LABEL\""});
    labels.emplace(name, label);
  }
  // A choice that matches no subject is an error, so a mistyped name doesn't silently leave its
  // subject with the default label.
  for (const auto& [name, label] : chosen)
    if (!labels.contains(name))
      return Unexpected(Error{{}, 0, "--label " + name + "=" + label + ": no subject \"" + name + "\" in the logs"});
  return labels;
}

// The returned report lists the files written, the notes and the number of withdrawn sessions left
// out.
Expected<BidsReport, Error> ExportBids(const PooledLog& pooled, const fs::path& out_dir,
                                       std::string_view program_version, const BidsSettings& settings) {
  std::vector<Run> runs = RunsOf(pooled.rows);
  // One withdrawal answer drops the whole session, unless the settings keep such sessions. This
  // comes before the participants are collected, so a subject with no other session gets neither a
  // number nor a row.
  const std::size_t withdrawn = std::erase_if(runs, [&settings](const Run& run) {
    return !settings.keep_withdrawn && std::any_of(run.rows.begin(), run.rows.end(), [](const CsvRecord* row) {
      return IsWithdrawal(row->fields[AnswerLogColumn("answer_key")]);
    });
  });
  // Participants, in order of their first row.
  std::vector<std::string> order;
  for (const Run& run : runs)
    if (std::find(order.begin(), order.end(), run.subject) == order.end()) order.push_back(run.subject);
  const auto labels = BidsLabels(order, settings.chosen, settings.keep_names);
  if (!labels) return Unexpected(labels.error());
  std::error_code error;
  // A link would put the export wherever it leads, an empty folder or not.
  if (fs::is_symlink(fs::symlink_status(out_dir, error)))
    return Unexpected(
        Error{out_dir.string(), 0, out_dir.string() + ": is a symbolic link; the export goes into a new folder"});
  // An empty folder that already exists is accepted. Both calls here follow links, which is why
  // the link itself is tested first.
  if (fs::exists(out_dir, error) && !(fs::is_directory(out_dir, error) && fs::is_empty(out_dir, error)))
    return Unexpected(Error{out_dir.string(), 0,
                            out_dir.string() + ": exists and is not an empty folder; the export goes into a new one"});
  // From here on the disk is changed. An error returned later ends the export but doesn't remove
  // the files already written.
  Writer writer(out_dir);
  if (auto made = files::MakeDirectory(out_dir.string()); !made) return Unexpected(made.error());

  Json description;
  description["Name"] = "Mental rotation: answers of the slide shows";
  description["BIDSVersion"] = "1.8.0";
  description["DatasetType"] = "raw";
  // The outer array call keeps GeneratedBy a list, here with one object in it.
  description["GeneratedBy"] = Json::array({{{"Name", kProgramName},
                                             {"Version", std::string(program_version)},
                                             {"Description", "LumiveraKAZE's lab companion: export-bids"}}});
  if (auto w = writer.File("dataset_description.json", Dump(description)); !w) return Unexpected(w.error());
  if (auto w = writer.File("README",
                           "Mental rotation experiment: same-object and different-object (mirror) slides "
                           "answered with y or n, exported by kaze-data export-bids from the workstations' "
                           "answer logs (answers.csv) and session records (sessions.csv).\n");
      !w)
    return Unexpected(w.error());

  std::string participants = std::string("participant_id") + (settings.keep_names ? "\tname" : "");
  for (const std::string_view column : kParticipantColumns) participants += "\t" + std::string(column);
  participants += "\n";
  for (const std::string& name : order) {
    // The lookup can't miss, as the labels were made from this same list. The cells must follow
    // the header above: label, name if kept, then the details.
    participants += "sub-" + labels->at(name) + (settings.keep_names ? "\t" + TsvCell(name) : std::string());
    for (const std::string& value : ParticipantDetails(pooled, runs, name)) participants += "\t" + OrNa(value);
    participants += "\n";
  }
  if (auto w = writer.File("participants.tsv", participants); !w) return Unexpected(w.error());
  if (auto w = writer.File("participants.json", Dump(ParticipantColumns(settings.keep_names))); !w)
    return Unexpected(w.error());

  Json task;
  task["TaskName"] = std::string(kBidsTask);
  task["TaskDescription"] =
      "Two pictures of three-dimensional objects: the subject answers whether they show the same object rotated "
      "(y) or two different objects (n).";
  // Written once at the top of the data set, for the columns that all the run tables share.
  for (const Column& c : Columns()) {
    Json& column = task[c.name];
    column["Description"] = c.description;
    if (c.units) column["Units"] = c.units;
    if (!c.levels.empty())
      for (const auto& [level, meaning] : c.levels) column["Levels"][level] = meaning;
  }
  const std::string task_file = "task-" + std::string(kBidsTask) + "_beh";
  if (auto w = writer.File(task_file + ".json", Dump(task)); !w) return Unexpected(w.error());

  // Made before the runs are written, because the pictures are drawn while their rows are being
  // built.
  if (auto d = writer.Directory("stimuli"); !d) return Unexpected(d.error());
  std::map<std::string, std::optional<std::string>> pictures;
  std::map<std::string, int> runs_of_subject, run_number;
  std::size_t rows_by_image_numbers = 0;
  // Counted ahead of the main loop, since the name of a subject's first file already depends on
  // whether a second run follows.
  for (const Run& run : runs) ++runs_of_subject[run.subject];
  for (const Run& run : runs) {
    const std::string& label = labels->at(run.subject);
    const std::string folder = "sub-" + label;
    // The map starts a new subject at 0, so the two folders are made at the first run only and not
    // again for later ones.
    if (run_number[run.subject] == 0) {
      if (auto d = writer.Directory(folder); !d) return Unexpected(d.error());
      if (auto d = writer.Directory(folder + "/beh"); !d) return Unexpected(d.error());
    }
    const int number = ++run_number[run.subject];
    // A subject with a single run has no run part in the file name; with two, the names carry
    // _run-1 and _run-2, in the order of the runs' first rows.
    const std::string stem = folder + "/beh/" + folder + "_task-" + std::string(kBidsTask) +
                             (runs_of_subject[run.subject] > 1 ? "_run-" + FormatInteger(number) : std::string()) +
                             "_beh";
    std::string tsv;
    for (const Column& c : Columns()) tsv += std::string(tsv.empty() ? "" : "\t") + c.name;
    tsv += "\n";
    for (const CsvRecord* row : run.rows) {
      // Views into the row's own strings, valid here because the row belongs to the pooled log.
      const std::vector<std::string_view> fields(row->fields.begin(), row->fields.end());
      const auto trial = LoggedTrial(fields);  // a row that is none has n/a there
      if (trial && trial->by_image_numbers) ++rows_by_image_numbers;
      std::string line;
      for (const Column& c : Columns()) {
        std::string value;
        const std::string_view name = c.name;
        if (c.log_column) {
          value = row->fields[LogColumn(c.log_column)];
        } else if (name == "same_object" || name == "angle_deg" || name == "object1" || name == "object2" ||
                   name == "kind") {
          if (trial) value = TrialColumn(*trial, name);
        } else if (std::string_view(c.name) == "response_time") {
          // The log has milliseconds and the table seconds: 1234 becomes 1.234. Text that isn't a
          // number leaves the value empty, so the cell is n/a.
          if (const auto ms = ParseReal(row->fields[AnswerLogColumn("rt_ms")])) value = FormatFixed(*ms / 1000.0, 0, 6);
        } else {
          // Only stim_file is left for this branch. A pair that couldn't be made gives an empty
          // value and so n/a, and the row is still written.
          value = PairPicture(writer, row->fields[AnswerLogColumn("image1")], row->fields[AnswerLogColumn("image2")],
                              pictures)
                      .value_or("");
        }
        // An empty value becomes n/a, so the line is no longer empty after a first cell without a
        // value and the next tab isn't lost.
        line += std::string(line.empty() ? "" : "\t") + OrNa(value);
      }
      tsv += line + "\n";
    }
    if (auto w = writer.File(stem + ".tsv", tsv); !w) return Unexpected(w.error());
    // Shares the stem with the table, which is how the sidecar is matched to its run.
    if (auto w = writer.File(stem + ".json", Dump(RunSidecar(run, pooled))); !w) return Unexpected(w.error());
  }
  // One note with the total, instead of one for each row.
  if (rows_by_image_numbers > 0)
    writer.Note(FormatInteger(static_cast<std::int64_t>(rows_by_image_numbers)) +
                " rows of older logs, without a kind: same_object, angle_deg and kind from the image numbers");
  writer.report.withdrawn_sessions_left_out = withdrawn;
  // Moves the report out of the Writer, so nothing may be written or noted through it after this.
  return std::move(writer.report);
}

}  // namespace kaze::labdata
