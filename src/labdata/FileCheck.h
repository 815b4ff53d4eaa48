#pragma once
// Checks of hand-written data files with the program's own readers: object
// bases (".STR"), slide bases (".SLD") and image description files (".IDF").
// Each problem names its line; a file without problems is described by its
// counts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectFile.h"
#include "protocol/TrialKinds.h"

namespace kaze::labdata {

struct Problem {
  std::size_t line = 0;  // 1-based; 0 for the file as a whole
  std::string message;
};

struct CheckResult {
  std::vector<Problem> notes;  // what the reader left out (LogTable's notes); no problem
  std::vector<Problem> problems;
  std::string counts;  // "12 definitions", "40 slides, 80 answers", ... when the file was read
};

// What the reader of the object base makes of the text, and what would not
// draw as its writer meant: repeated names, vertex numbers outside the
// definition, surfaces never closed or longer than the filled drawing takes,
// parts naming no definition of the file.
CheckResult CheckObjectBase(std::string_view text);

// The slide base reader's verdict, then image numbers outside 1 to 999,
// correct answers other than y and n, and (when images/ exists) images without a file.
CheckResult CheckSlideBase(std::string_view text);
// The same, and slides whose correct key contradicts what their images show
// by their manifest rows (a same-object slide keyed n, any other keyed y),
// with a note of the images of the base that have no manifest row.
CheckResult CheckSlideBase(std::string_view text, TrialDescriber& trials);

// Every description line: missing, extra, cut and non-number words (which the
// program quietly reads as 0 or drops), and when object names are known,
// objects that are not among them.
CheckResult CheckImageDescriptions(std::string_view text, const std::vector<std::string>* known_objects);

// A session log (sessions.csv, or a run's logs/sessions-RUN.csv): whether it
// reads as the session log, each event and outcome one of its words; held
// against the answer log `answers` beside it when one is named
// (SessionDisagreements, each a problem); the counts of its sessions by
// outcome; the reader's notes.
CheckResult CheckSessionLog(std::string_view text, const std::optional<std::string>& answers = {});

// The names of the definitions of an object base text (position 0, the title
// object, is never found by name and is left out); empty when it cannot be read.
std::vector<std::string> DefinitionNames(std::string_view text);

// An options file (NAME.EXP) read as the workstation reads it, every
// problem with its line, against the slides of NAME.SLD beside it when it can
// be read (a note says when not), and the instructions file it names.
CheckResult CheckOptionsFile(const std::string& file, std::string_view text);

// An instructions file (named by `options_file`) under the workstation's
// rules: at most 64 KiB of printable text.
CheckResult CheckInstructionsFile(const std::string& file, const std::string& options_file);

// Checks one file by its extension (case ignored), or as instructions when an
// options file given (`options_files`) or beside it names it; the lines
// printed for it, "FILE:LINE: message" per problem or "FILE: ok, counts".
// known_objects (may be empty) are the definitions of the object bases named
// on the same command.
struct FileReport {
  std::vector<std::string> lines;
  bool ok = false;
};
FileReport CheckFile(const std::string& file, const std::vector<std::string>& known_objects,
                     const std::vector<std::string>& options_files = {});

}  // namespace kaze::labdata
