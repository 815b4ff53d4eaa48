#include "labdata/FileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "objects/Drawing.h"
#include "platform/ByteText.h"
#include "platform/DirectoryListing.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/PrintableText.h"
#include "platform/ReadFile.h"
#include "platform/RuntimeError.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogAgreement.h"
#include "protocol/LogFolder.h"
#include "protocol/SessionLog.h"
#include "slides/ExperimentOptions.h"
#include "slides/ImageDescriptions.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "slides/TextCursor.h"

namespace kaze::labdata {

namespace {

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return FormatInteger(static_cast<std::int64_t>(n)) + " " + std::string(n == 1 ? one : many);
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text) + "\""; }

// Files written by the program have four lines per definition.
constexpr std::size_t kLinesPerDefinition = 4;
std::size_t DefinitionLine(std::size_t position, std::size_t which) { return position * kLinesPerDefinition + which; }

// Walks the flat list of vertex numbers, in which a surface ends where its first number comes
// again: 1 2 3 1 4 5 6 4 is two surfaces. `open` holds that first number while a surface is
// unfinished. A number that is not one of the vertices is reported but still opens or closes a
// surface like any other.
void CheckSurfaces(const ObjectDef& def, std::size_t surface_line, std::vector<Problem>& problems) {
  const auto count = static_cast<std::int64_t>(def.Vertices.size());
  std::optional<std::int16_t> open;
  std::size_t entries = 0;
  for (const SurfaceIndex& entry : def.Surfaces) {
    if (entry.VertexNo < 1 || entry.VertexNo > count)
      problems.push_back({surface_line, "vertex number " + FormatInteger(entry.VertexNo) + " of " +
                                            Quoted(def.Name.str()) + " is not one of its " +
                                            Count(def.Vertices.size(), "vertex", "vertices")});
    ++entries;
    if (!open) {
      open = entry.VertexNo;
      // The opening entry is the first of its surface; whatever was counted up to the end of the
      // one before is dropped here.
      entries = 1;
    } else if (entry.VertexNo == *open) {
      // The closing entry has been counted too, so a surface 1 2 3 1 has four entries, one more
      // than its corners.
      if (entries > kMaxFillPoints)
        problems.push_back({surface_line, "a surface of " + Quoted(def.Name.str()) + " has " +
                                              FormatInteger(static_cast<std::int64_t>(entries)) +
                                              " entries; the filled drawing takes only the first 14"});
      open.reset();
    }
  }
  if (open)
    problems.push_back({surface_line, "the last surface of " + Quoted(def.Name.str()) +
                                          " is not closed (its first vertex number " + FormatInteger(*open) +
                                          " is not repeated at its end)"});
}

// The reader's reason, with a number out of range quoted like every other
// token of a check's report.
std::string CheckedNumberReason(const ObjectFileError& error) {
  // Matching the ending leaves other reasons with the same code as they are. The reason 40000 is
  // out of range becomes "40000" is out of range.
  constexpr std::string_view kOutOfRange = " is out of range";
  if (error.code != runtime_error_code::kRange || !error.reason.ends_with(kOutOfRange)) return error.reason;
  return "\"" + error.reason.substr(0, error.reason.size() - kOutOfRange.size()) + "\"" + std::string(kOutOfRange);
}

}  // namespace

CheckResult CheckObjectBase(std::string_view text) {
  CheckResult result;
  const auto parsed = ParseObjectFile(text);
  if (!parsed) {
    result.problems.push_back({parsed.error().line, CheckedNumberReason(parsed.error())});
    return result;
  }
  const ObjectList& defs = *parsed;
  std::set<std::string> names;
  // All names are gathered before any part is checked, so a part may name a definition further
  // down. The definition at position 0 is left out, and a part that names it is reported as
  // drawing nothing.
  for (std::size_t position = 1; position < defs.size(); ++position) names.insert(defs[position]->Name.str());
  std::set<std::string> seen;
  std::size_t parts = 0;
  for (std::size_t position = 0; position < defs.size(); ++position) {
    const ObjectDef& def = *defs[position];
    // The first definition of a name enters `seen`; a later one cannot be inserted and is
    // reported. Position 0 takes no part, so a definition that shares its name is no duplicate.
    if (position > 0 && !seen.insert(def.Name.str()).second)
      result.problems.push_back({DefinitionLine(position, 1), "a second definition named " + Quoted(def.Name.str()) +
                                                                  " is never found: the first one is used"});
    CheckSurfaces(def, DefinitionLine(position, 3), result.problems);
    for (const PartRef& part : def.Parts) {
      ++parts;
      if (!names.contains(part.Name.str()))
        result.problems.push_back(
            {DefinitionLine(position, 4), "part " + Quoted(part.Name.str()) + " of " + Quoted(def.Name.str()) +
                                              " names no definition of this file: it draws nothing"});
    }
  }
  result.counts = Count(defs.size(), "definition", "definitions") + " (" + Count(parts, "part", "parts") + ")";
  return result;
}

namespace {

// The line where each slide record begins (its text), walking the file as its
// reader does: a note line, the record's text lines, and after an empty note
// line every further empty line.
std::vector<std::size_t> RecordLines(std::string_view text, const SlideList& slides) {
  std::vector<std::string_view> lines;
  TextCursor cursor(text);
  while (!cursor.AtEnd()) lines.push_back(cursor.TakeLine());
  std::vector<std::size_t> starts;
  std::size_t at = 1;  // the 0-based index of the first record's text line
  for (const auto& slide : slides) {
    starts.push_back(at + 1);
    at += static_cast<std::size_t>(std::count(slide->Text.str().begin(), slide->Text.str().end(), '\r')) + 1;
    // A note that is missing, empty or begins with a control character counts as empty, and the
    // blank lines behind it then belong to no record. The rule has to stay in step with
    // ParseSlideFile, or the line numbers of all later slides drift.
    const bool empty_note = at >= lines.size() || lines[at].empty() || static_cast<unsigned char>(lines[at][0]) < 32;
    ++at;
    if (empty_note)
      while (at < lines.size() && lines[at].empty()) ++at;
  }
  return starts;
}

}  // namespace

CheckResult CheckSlideBase(std::string_view text) {
  TrialDescriber by_numbers;  // no manifest: nothing to compare the keys with
  CheckResult result = CheckSlideBase(text, by_numbers);
  // The only note the other form makes is the describer's fallback note, which would merely repeat
  // what calling this form already implies.
  result.notes.clear();
  return result;
}

namespace {

std::string ImageOf(int image, const std::string& object) {
  return FormatInteger(image) + " (" + (object.empty() ? std::string("no object") : object) + ")";
}

// What the slide's images show against its key; none when they agree, or when
// the image numbers alone described the slide.
std::optional<std::string> KeyContradiction(const Slide& slide, const TrialDescription& trial) {
  // Image numbers alone are not held against a key, and a key other than y or n has its own
  // problem in CheckSlideBase.
  if (trial.by_image_numbers || (slide.Correct != 'y' && slide.Correct != 'n')) return std::nullopt;
  const bool same = trial.kind == TrialKind::kSame;
  // The key y claims the same object and n anything else, so mirror images and different objects
  // both agree with n. A mirror pair with y is a contradiction, and so is a same-object pair with
  // n.
  if (same == (slide.Correct == 'y')) return std::nullopt;
  const std::string shown = same                               ? "the same object"
                            : trial.kind == TrialKind::kMirror ? "mirror images"
                                                               : "different objects";
  return "images " + ImageOf(slide.Image1, trial.object1) + " and " + ImageOf(slide.Image2, trial.object2) + " are " +
         shown + "; the correct key is " + std::string(1, slide.Correct);
}

}  // namespace

CheckResult CheckSlideBase(std::string_view text, TrialDescriber& trials) {
  CheckResult result;
  const auto parsed = ParseSlideFile(text);
  if (!parsed) {
    result.problems.push_back({parsed.error().line, CheckedNumberReason(parsed.error())});
    return result;
  }
  const SlideList& slides = *parsed;
  // One line number per slide in the same order, so lines[i] belongs to slides[i] in the loop.
  const std::vector<std::size_t> lines = RecordLines(text, slides);
  // Looked for in the current directory, not beside the slide base. Without the folder the search
  // for image files is skipped, as it would report the images of every slide.
  const bool have_images = std::filesystem::is_directory("images");
  std::size_t answers = 0;
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const Slide& slide = *slides[i];
    const std::string which = "slide " + FormatInteger(static_cast<std::int64_t>(i + 1));
    answers += slide.Answers.size();
    for (const std::int16_t image : {slide.Image1, slide.Image2}) {
      // A number outside the range gets this problem alone and is not looked up as a file.
      if (image < 1 || image > kMaxImageNumber) {
        result.problems.push_back(
            {lines[i], which + ": image number " + FormatInteger(image) + " is not one of 1 to 999"});
      } else if (have_images && !files::FindIgnoringCase(ImageFileName(image))) {
        result.problems.push_back(
            {lines[i], which + ": image " + FormatInteger(image) + " has no file " + ImageFileName(image)});
      }
    }
    if (slide.Correct != 'y' && slide.Correct != 'n')
      result.problems.push_back(
          {lines[i], which + ": the correct answer " + Quoted(std::string(1, slide.Correct)) + " is neither y nor n"});
    if (const auto contradiction = KeyContradiction(slide, trials.Describe(slide.Image1, slide.Image2)))
      result.problems.push_back({lines[i], which + ": " + *contradiction});
  }
  // Without images/ the images are missing altogether, which the line above says of each.
  if (const auto note = trials.FallbackNote(); note && have_images) result.notes.push_back({0, *note});
  // Slides may hold different numbers of answers, so the subjects are counted on the first one,
  // and the text says so. A base without slides has no first one and gives 0.
  const std::size_t subjects = slides.empty() ? 0 : slides.front()->Answers.size();
  result.counts = Count(slides.size(), "slide", "slides") + ", " + Count(answers, "answer", "answers") + " (" +
                  Count(subjects, "subject", "subjects") + " on the first slide)";
  return result;
}

namespace {

constexpr std::size_t kWordLength = 5;
constexpr const char* kWordNames[] = {"object name", "zoom", "perspective", "X rotation", "Y rotation", "Z rotation"};

// The words of a description line after its three-character number field, as
// typed (before the reader cuts them to 5 characters).
std::vector<std::string_view> TypedWords(std::string_view line) {
  // Taking the smaller of the length and 3 keeps substr from throwing on a line shorter than the
  // number field. Of what follows, at most 255 characters are looked at.
  std::string_view rest = line.substr(std::min<std::size_t>(line.size(), 3)).substr(0, 255);
  std::vector<std::string_view> words;
  // Only blanks separate words, and a run of them counts as one separator. The words are views
  // into `line` and last no longer than its text.
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return words;
}

// The object names known to a check, as a flat hash set: a name of up to
// seven characters is packed into one word (its length in the top byte), so
// a set of thousands of names is one array probed once or twice per lookup,
// without a node per name. Longer names could never equal an object word of
// a description line (five characters at most) and are left out.
class NameSet {
 public:
  explicit NameSet(const std::vector<std::string>& names) {
    // The size is a power of two, so that a mask can find the slot, and at least twice the number
    // of names: 100 names get 256 slots. The empty slots this leaves are what ends the probing in
    // Find.
    std::size_t size = 16;
    while (size < 2 * names.size()) size *= 2;
    slots_.assign(size, kEmpty);
    // A name given twice finds its own slot again, so duplicates take no further room. Names
    // without a key are skipped.
    for (const std::string& name : names)
      if (const auto key = Key(name)) slots_[Find(*key)] = *key;
  }
  bool Contains(std::string_view name) const {
    const auto key = Key(name);
    // Find returns either the slot with this key or an empty one, and an empty one cannot equal a
    // key, so one comparison settles it. A name too long to have a key counts as absent.
    return key && slots_[Find(*key)] == *key;
  }

 private:
  static constexpr std::uint64_t kEmpty = 0;  // no key: the length byte of a key is never 0
  static constexpr std::size_t kLongestKept = 7;

  static std::optional<std::uint64_t> Key(std::string_view name) {
    if (name.size() > kLongestKept) return std::nullopt;
    // The length is stored plus one so that even the empty name differs from kEmpty. For "L1" the
    // top byte is 3, the lowest byte is L and the next one is 1. Seven characters fill the seven
    // bytes below the length, which is why longer names get no key.
    std::uint64_t key = std::uint64_t{name.size() + 1} << 56;
    for (std::size_t i = 0; i < name.size(); ++i) key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return key;
  }
  // The slot holding the key, or the empty one where it would go (linear probing).
  std::size_t Find(std::uint64_t key) const {
    // The low bits of the product depend only on the low bits of the key, that is on the first
    // characters of the name, so the slot is taken from the upper half.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15) >> 32) & mask;; at = (at + 1) & mask)
      if (slots_[at] == key || slots_[at] == kEmpty) return at;
  }

  std::vector<std::uint64_t> slots_;  // at most half full
};

// Looks at the word as typed and then at the part that is read of it. A rotation typed as 1234567
// is reported as cut to 12345, and the number tests then run on 12345, which passes them.
void CheckWord(std::size_t index, std::string_view typed, std::size_t line, std::vector<Problem>& problems) {
  const std::string_view read = typed.substr(0, kWordLength);
  if (typed.size() > kWordLength)
    problems.push_back({line, std::string(kWordNames[index]) + " " + Quoted(typed) + " is cut to " + Quoted(read)});
  // An object name may be any text. Of the other words, zoom and perspective are read as real
  // numbers and the three rotations as whole ones.
  if (index == 0) return;
  const bool real = index <= 2;
  const bool number = real ? ParseReal(read).has_value() : ParseInteger(read).has_value();
  if (!number) {
    problems.push_back({line, std::string(kWordNames[index]) + " " + Quoted(read) + " is not a" +
                                  (real ? " number" : " whole number") + ": it reads as 0"});
  } else if (!real) {
    const std::int64_t value = *ParseInteger(read);
    // These are the limits of a signed 16-bit integer: 32767 passes and 32768 does not. Zoom and
    // perspective have no such limit here.
    if (value < -32768 || value > 32767)
      problems.push_back({line, std::string(kWordNames[index]) + " " + Quoted(read) + " is out of range"});
  }
}

}  // namespace

// With a null `known_objects` the object names are not looked up at all, whereas an empty list
// would have every named object reported.
CheckResult CheckImageDescriptions(std::string_view text, const std::vector<std::string>* known_objects) {
  CheckResult result;
  const NameSet known(known_objects ? *known_objects : std::vector<std::string>{});
  TextCursor cursor(text);
  std::size_t descriptions = 0;
  while (!cursor.AtEnd()) {
    const std::size_t line = cursor.Line();
    const std::string_view content = cursor.TakeLine();
    const auto desc = ParseDescriptionLine(content);
    // A line the reader does not take for a description is passed over without a problem and does
    // not count.
    if (!desc) continue;
    ++descriptions;
    const auto words = TypedWords(content);
    // kWordNames has six entries, so a seventh word must not reach CheckWord; the surplus words
    // share one problem below.
    for (std::size_t i = 0; i < std::min<std::size_t>(words.size(), 6); ++i)
      CheckWord(i, words[i], line, result.problems);
    if (words.size() < 6)
      result.problems.push_back({line, "only " + Count(words.size(), "word", "words") +
                                           " of six (object, zoom, perspective, X, Y, Z): the missing ones read as " +
                                           (words.empty() ? "empty" : "0")});
    if (words.size() > 6) result.problems.push_back({line, "the words after the sixth are not read"});
    if (known_objects && !words.empty()) {
      // The lookup uses the name as a ShortName holds it with blanks added behind, not as it was
      // typed, so the known names are found only if they have that same form.
      ShortName padded;
      padded = desc->Object.str() + std::string(kWordLength, ' ');
      if (!known.Contains(padded.str()))
        result.problems.push_back({line, "object " + Quoted(desc->Object.str()) +
                                             " is not in the object bases checked with it: the image shows nothing"});
    }
  }
  // The loop above goes line by line, while ParseImageDescriptions takes the whole text. If their
  // counts differ, the findings above do not match what the reader would load, and this is
  // reported for the whole file.
  if (ParseImageDescriptions(text).size() != descriptions)
    result.problems.push_back({0, "the reader finds another number of description lines"});
  result.counts = Count(descriptions, "description line", "description lines") + " (" +
                  Count(descriptions, "image", "images") + ")";
  return result;
}

// Leaves out the definition at position 0, just as CheckObjectBase does when it looks up parts. A
// text that does not parse gives an empty list and no reason; CheckObjectBase gives that.
std::vector<std::string> DefinitionNames(std::string_view text) {
  std::vector<std::string> names;
  if (const auto parsed = ParseObjectFile(text)) {
    for (std::size_t position = 1; position < parsed->size(); ++position)
      names.push_back((*parsed)[position]->Name.str());
  }
  return names;
}

namespace {

std::string Extension(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  // toupper is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char first.
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

bool OneOf(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// "neither a nor b", "none of a, b, c".
std::string NoneOf(std::span<const std::string_view> words) {
  if (words.size() == 2) return "neither " + std::string(words[0]) + " nor " + std::string(words[1]);
  std::string text = "none of ";
  for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + std::string(words[i]);
  return text;
}

}  // namespace

namespace {

// The sessions of the rows held against the answer log `answers` beside them.
void CheckAgreement(const std::vector<SessionSummary>& sessions, const std::string& answers, CheckResult& result) {
  std::map<SessionKey, LoggedRows> logged;
  // Without an answer log the map stays empty and the sessions are still compared, so
  // SessionDisagreements decides what missing rows mean. A log that exists but does not read ends
  // the check with that one problem, because a partial count of its rows could show disagreements
  // that are not there.
  if (files::FindIgnoringCase(answers)) {
    const auto read = ReadAnswerLogFile(answers, [&logged](const LoggedRow& row) {
      // Start time, subject and slide base together make the key, so the rows of one subject's
      // separate sessions are counted apart.
      LoggedRows& rows =
          logged[SessionKey{row.fields[AnswerLogColumn("session_started")], row.fields[AnswerLogColumn("subject")],
                            row.fields[AnswerLogColumn("slide_base")]}];
      ++rows.rows;
      rows.beside_a_record = true;
      return true;
    });
    if (!read) {
      result.problems.push_back({0, "the answer log beside it does not read: " + read.error().Message()});
      return;
    }
  }
  for (std::string& disagreement : SessionDisagreements(sessions, logged))
    result.problems.push_back({0, std::move(disagreement) + " (" + answers + ")"});
}

}  // namespace

CheckResult CheckSessionLog(std::string_view text, const std::optional<std::string>& answers) {
  CheckResult result;
  const auto rows = ParseSessionLog(text);
  if (!rows) {
    result.problems.push_back({rows.error().line, rows.error().reason});
    return result;
  }
  for (const Error& note : rows->Notes()) result.notes.push_back({note.line, note.reason});
  for (const CsvRecord& row : rows->rows) {
    const std::string& event = row.fields[SessionLogColumn("event")];
    const std::string& outcome = row.fields[SessionLogColumn("outcome")];
    if (!OneOf(event, kSessionEvents))
      result.problems.push_back({row.line, "event \"" + event + "\" is " + NoneOf(kSessionEvents)});
    // The session end and the timing check have fixed outcomes. For other events the span is empty
    // and the outcome goes unchecked, so an unknown event brings one problem and not two.
    const auto outcomes = event == kSessionEndEvent    ? std::span<const SessionOutcome>(kSessionEndOutcomes)
                          : event == kTimingCheckEvent ? std::span<const SessionOutcome>(kTimingCheckOutcomes)
                                                       : std::span<const SessionOutcome>();
    std::vector<std::string_view> words;
    for (const SessionOutcome o : outcomes) words.push_back(SessionOutcomeText(o));
    if (!words.empty() && !OneOf(outcome, words))
      result.problems.push_back({row.line, "outcome \"" + outcome + "\" is " + NoneOf(words)});
  }
  // Rows with a problem are still summarised, so the counts and the comparison with the answer log
  // cover the whole file.
  const auto sessions = SummariseSessions(rows->rows);
  if (answers) CheckAgreement(sessions, *answers, result);
  result.counts = SessionCounts(sessions);
  return result;
}

namespace {

namespace fs = std::filesystem;

std::size_t LineCount(std::string_view text) {
  // A last line without a break still counts: two lines with one break between them give 2, the
  // same with a break at the end also give 2, and an empty text gives 0.
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return breaks + (text.empty() || text.ends_with('\n') ? 0 : 1);
}

// The correct answers of the slide base an options file belongs to (NAME.SLD
// beside NAME.EXP), or the note saying why its slides are not known.
struct BaseOfOptions {
  // One key per slide in slide order, so its length is also the number of slides. It is not set
  // when the base was not found, not read or not parsed.
  std::optional<std::string> correct_keys;
  std::string described;  // "ROT.SLD (60 slides)", or the note
};
BaseOfOptions BaseBeside(const fs::path& options_file) {
  const fs::path base = options_file.parent_path() / (options_file.stem().string() + ".SLD");
  const std::string unchecked = ": the practice count and max_run are not checked against its slides";
  // ROT.EXP leads to ROT.SLD in the same folder, in whatever letter case the name is stored there.
  const auto found = files::FindIgnoringCase(base.string());
  if (!found) return {std::nullopt, "no slide base " + base.string() + " beside it" + unchecked};
  const auto bytes = files::ReadWhole(found->string());
  // A failed read is turned into the parser's error type, so the one test below covers both
  // failures.
  const auto slides = bytes ? ParseSlideFile(AsText(*bytes), found->string())
                            : Expected<SlideList, SlideFileError>(Unexpected(bytes.error()));
  if (!slides) return {std::nullopt, slides.error().Message() + unchecked};
  std::string keys;
  for (const auto& slide : *slides) keys += slide->Correct;
  return {keys, found->filename().string() + " (" + Count(slides->size(), "slide", "slides") + ")"};
}

// The options files whose instructions are `file`: those given, then those beside it.
std::optional<std::string> OptionsFileNaming(const std::string& file, const std::vector<std::string>& options_files) {
  // The files given are tried before those of the folder, so if several name the same
  // instructions, a given one is the answer.
  std::vector<std::string> candidates = options_files;
  const fs::path folder = fs::path(file).parent_path();
  if (const auto beside = files::ListMatching((folder / "*.EXP").string()))
    for (const std::string& name : *beside) candidates.push_back((folder / name).string());
  for (const std::string& candidate : candidates) {
    const auto bytes = files::ReadWholeUpTo(candidate, kMaxOptionsFileBytes);
    // This is a search and not a check, so a candidate that cannot be read or is over the size
    // limit is passed over in silence.
    if (!bytes) continue;
    const fs::path its_folder = fs::path(candidate).parent_path();
    // Only the name of the instructions is wanted: no slide keys are passed and the problems found
    // are ignored. That name is taken relative to the options file's own folder, not to the
    // current directory.
    const auto read = CheckExperimentOptions(AsText(*bytes), std::nullopt, candidate, its_folder);
    if (!read.options.instructions.empty() && files::SameFile((its_folder / read.options.instructions).string(), file))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace

CheckResult CheckOptionsFile(const std::string& file, std::string_view text) {
  CheckResult result;
  const BaseOfOptions base = BaseBeside(file);
  // A slide base that is missing or does not read is only a note, so the options file can still
  // pass without the tests that need its slides.
  if (!base.correct_keys) result.notes.push_back({0, base.described});
  const fs::path folder = fs::path(file).parent_path();
  const OptionsFileCheck check = CheckExperimentOptions(text, base.correct_keys, file, folder);
  for (const OptionsFileError& problem : check.problems) result.problems.push_back({problem.line, problem.reason});
  result.counts = base.correct_keys ? "options of " + base.described : std::string("options");
  if (!check.options.instructions.empty())
    result.counts += ", instructions " + check.options.instructions + " (" +
                     Count(LineCount(check.options.instructions_text), "line", "lines") + ")";
  return result;
}

CheckResult CheckInstructionsFile(const std::string& file, const std::string& options_file) {
  CheckResult result;
  const auto text = ReadInstructionsFile(file);
  if (!text) {
    result.problems.push_back({text.error().line, text.error().reason});
    return result;
  }
  result.counts = "instructions of " + options_file + ", " + Count(LineCount(*text), "line", "lines");
  return result;
}

// Settles the kind of file before reading it. A session log is known by its name and the other
// kinds by their extension in either letter case. A file of neither sort may still be the
// instructions of an options file, which has to be searched for because nothing in its own name
// tells.
FileReport CheckFile(const std::string& file, const std::vector<std::string>& known_objects,
                     const std::vector<std::string>& options_files) {
  FileReport report;
  const std::string extension = Extension(file);
  const std::filesystem::path path(file);
  const bool run_log = IsRunSessionLog(path.filename().string());
  const bool session_log = path.filename() == kSessionLogFile || run_log;
  // A problem of a line in the words of every command; of the whole file after its name.
  const auto line_of = [&file](const Problem& problem) {
    return problem.line ? Error{file, problem.line, problem.message}.Message() : file + ": " + problem.message;
  };
  // Notes come before problems, and the closing ok line appears only when there is no problem,
  // whatever the notes. Only here is report.ok set; the returns that do not pass through this
  // leave it as FileReport starts it.
  const auto reported = [&](const CheckResult& result) {
    for (const Problem& note : result.notes) report.lines.push_back(line_of(note));
    for (const Problem& problem : result.problems) report.lines.push_back(line_of(problem));
    report.ok = result.problems.empty();
    if (report.ok) report.lines.push_back(file + ": ok, " + result.counts);
    return report;
  };
  const bool known = extension == ".STR" || extension == ".SLD" || extension == ".IDF" || extension == ".EXP";
  if (!known && !session_log) {
    if (const auto options_file = OptionsFileNaming(file, options_files))
      return reported(CheckInstructionsFile(file, *options_file));
    report.lines.push_back(file + ": not a .STR, .SLD, .IDF or .EXP file, nor a session log (sessions.csv, " +
                           std::string(kLogFolder) + "/sessions-RUN.csv) or the instructions file of an .EXP file");
    return report;
  }
  // An options file past its limit is refused by its size, unread.
  const auto bytes = extension == ".EXP" ? files::ReadWholeUpTo(file, kMaxOptionsFileBytes) : files::ReadWhole(file);
  if (!bytes) {
    report.lines.push_back(file + ": " +
                           (bytes.error().code == EFBIG ? std::string("larger than an options file can be (64 KiB)")
                                                        : bytes.error().Message()));
    return report;
  }
  // `text` is a view into `bytes`, which therefore has to live until the check has returned.
  const std::string_view text = AsText(*bytes);
  auto trials = LoadTrialDescriber();
  // The describer is loaded for every kind of file but used for slide bases alone, so its failure
  // stops no other check. This test is what allows `*trials` to be dereferenced below.
  if (!trials && extension == ".SLD") {
    report.lines.push_back(file + ": the slides' images cannot be described: " + trials.error().Message());
    return report;
  }
  // The log of a single run is held against the partner RunPartner names, the common session log
  // against the answer log in its own folder.
  const std::string answers = run_log ? RunPartner(path) : (path.parent_path() / kAnswerLogFile).string();
  // When no objects are known a null pointer is passed in place of the empty list, which turns the
  // lookup of object names off instead of failing each one.
  return reported(session_log           ? CheckSessionLog(text, answers)
                  : extension == ".STR" ? CheckObjectBase(text)
                  : extension == ".SLD" ? CheckSlideBase(text, *trials)
                  : extension == ".EXP"
                      ? CheckOptionsFile(file, text)
                      : CheckImageDescriptions(text, known_objects.empty() ? nullptr : &known_objects));
}

}  // namespace kaze::labdata
