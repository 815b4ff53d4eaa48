// kaze-data's words for a command line it cannot use (the nearest command to
// a misspelt one, a number option given a word) and its check of the files
// that set up a session: the options file, every problem with its line as the
// workstation's reader finds it, and the instructions file it names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "labdata/CommandLineWords.h"
#include "labdata/LabDataRun.h"
#include "slides/SlideBase.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

using testing::CommandRun;
using testing::KazeData;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandWords, TheNearestCommandToAMisspeltOne) {
  const std::vector<std::string> commands = {"export-png", "analyse",     "merge",     "export-bids",
                                             "check",      "slide-stats", "export-web"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"analyze", {"analyse"}},       // a letter changed
      {"anaylse", {"analyse"}},       // two swapped
      {"analyses", {"analyse"}},      // one added
      {"chck", {"check"}},            // one dropped
      {"exportpng", {"export-png"}},  // the hyphen left out
      {"export-wbe", {"export-web"}},
      {"export", {"export-png", "export-bids", "export-web"}},  // a beginning of three
      {"bids", {"export-bids"}},                                // a part of one
      {"stats", {"slide-stats"}},
      {"plot", {}},
      {"mergeall", {}},  // three edits away and no part of any
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(NearestCommands(typed, commands), expected) << typed;
}

TEST(CommandWords, TheCommandLineSaysWhatIsWrongInPlainWords) {
  testing::TempWorkspace workspace;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"analyze"}, "kaze-data: unknown command analyze; did you mean analyse?"},
      {{"-C", ".", "exprot-web", "study"}, "kaze-data: unknown command exprot-web; did you mean export-web?"},
      {{"analyse", "--sd", "abc"}, "--sd: \"abc\" is not a number"},
      {{"analyse", "--sd", "0"}, "--sd: 0 is not more than 0"},
      {{"analyse", "--sd", "1e999"}, "--sd: \"1e999\" is not a number"},
      {{"analyse", "--min-rt", "-5"}, "--min-rt: -5 is not 0 or more"},
      {{"analyse", "--max-rt", "fast"}, "--max-rt: \"fast\" is not a number"},
      {{"export-png", "--scale", "2.5"}, "--scale: 2.5 is not a whole number from 1 to 16"},
      {{"export-png", "--scale", "x"}, "--scale: \"x\" is not a number"},
      {{"slide-stats", "--max-diff", "1.5"}, "--max-diff: 1.5 is not from 0 to 1"},
      {{"export-web", "--order-seeds", "0", "study"}, "--order-seeds: 0 is not a whole number from 1 to 100000"},
  };
  for (const auto& [arguments, says] : cases) {
    const CommandRun run = KazeData(arguments);
    EXPECT_EQ(run.status, 2) << says;
    ASSERT_FALSE(Lines(run.err).empty()) << says;
    EXPECT_EQ(Lines(run.err).front(), says);
  }
  // A beginning of several names them all; nothing near names every command.
  const CommandRun several = KazeData({"export", "png"});
  EXPECT_EQ(several.status, 2);
  EXPECT_EQ(several.err.rfind("kaze-data: unknown command export; did you mean export-png, export-bids", 0), 0u)
      << several.err;
  const CommandRun none = KazeData({"plot"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("kaze-data: unknown command plot; the commands: export-png, analyse, merge, ", 0), 0u)
      << none.err;
  for (const char* command : {"export-bids", "check", "slide-stats", "export-web", "(kaze-data --help)"})
    EXPECT_NE(none.err.find(command), std::string::npos) << command;
  // The values in range still run.
  EXPECT_EQ(KazeData({"analyse", "--sd", "2.5", "--min-rt", "0", "missing.csv"}).status, 1) << "read, then not found";
}

// ROT.SLD: three slides, correct answers y, y, n.
void WriteBase(const testing::TempWorkspace& workspace) {
  workspace.WriteFile("ROT.SLD", "1\r\nTurn?\" 1 2 y\r\n2\r\n\" 3 4 y\r\n3\r\n\" 5 6 n\r\n");
}

TEST(CheckOptions, EveryProblemOfAnOptionsFileWithItsLine) {
  testing::TempWorkspace workspace;
  WriteBase(workspace);
  workspace.WriteFile("ROT.EXP",
                      "# the design\n"
                      "order = sometimes\n"
                      "practice = 3\n"
                      "colour = red\n"
                      "feedback = yes\n"
                      "max_run\n"
                      "feedback = no\n"
                      "instructions = intro.txt\n");
  const CommandRun run = KazeData({"check", "ROT.EXP"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> expected = {
      "ROT.EXP:2: bad value \"sometimes\" for order (file or shuffled)",
      "ROT.EXP:3: bad value \"3\" for practice (0 to 2)",
      "ROT.EXP:4: unknown key \"colour\"",
      "ROT.EXP:6: no \"=\" in \"max_run\"",
      "ROT.EXP:7: the key feedback is given twice",
      "ROT.EXP:8: the instructions file intro.txt is missing",
  };
  EXPECT_EQ(Lines(run.out), expected) << run.out;

  // The first of them is what the workstation says when it loads the base.
  SlideBase slides;
  const auto loaded = slides.Load("ROT");
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->options_refused);
  EXPECT_EQ(loaded->options_refused->Message(), expected.front());

  // A run limit the slides cannot meet names its line; the base beside it gives the count.
  workspace.WriteFile("ROT.EXP", "max_run = 1\n");
  EXPECT_EQ(KazeData({"check", "ROT.EXP"}).out,
            "ROT.EXP:1: max_run = 1 is broken by the file order of the measured slides (2 in a row with the same "
            "correct answer)\n");
  workspace.WriteFile("ROT.EXP", "order = shuffled\npractice = 2\ninstructions = INTRO.TXT\n");
  workspace.WriteFile("intro.txt", "Answer {same} or {different}.\r\nPress a key.\r\n");
  const CommandRun good = KazeData({"check", "ROT.EXP", "INTRO.TXT"});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out,
            "ROT.EXP: ok, options of ROT.SLD (3 slides), instructions INTRO.TXT (2 lines)\n"
            "INTRO.TXT: ok, instructions of ROT.EXP, 2 lines\n");
  // Without its slide base, the practice count is only read as a number.
  workspace.WriteFile("ALONE.EXP", "practice = 40\n");
  EXPECT_EQ(KazeData({"check", "ALONE.EXP"}).out,
            "ALONE.EXP: no slide base ALONE.SLD beside it: the practice count and max_run are not checked against "
            "its slides\nALONE.EXP: ok, options\n");
  workspace.WriteFile("ALONE.EXP", "practice = many\n");
  EXPECT_NE(KazeData({"check", "ALONE.EXP"})
                .out.find("ALONE.EXP:1: bad value \"many\" for practice (a whole number, "
                          "0 or more)"),
            std::string::npos);
}

TEST(CheckOptions, TheInstructionsFileUnderTheWorkstationsRules) {
  testing::TempWorkspace workspace;
  WriteBase(workspace);
  workspace.WriteFile("ROT.EXP", "instructions = INTRO.TXT\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(64 * 1024 + 1, 'a'), "INTRO.TXT: the instructions file INTRO.TXT is larger than 64 KiB"},
      {"line one\r\nline two\ttabbed\r\n", "INTRO.TXT:2: the instructions file INTRO.TXT is no plain text"},
      {std::string("caf\xc3\xa9\n"), "INTRO.TXT:1: the instructions file INTRO.TXT is no plain text"},
  };
  for (const auto& [text, says] : cases) {
    workspace.WriteFile("INTRO.TXT", text);
    const CommandRun run = KazeData({"check", "INTRO.TXT"});  // named by the .EXP beside it
    EXPECT_EQ(run.status, 1) << says;
    ASSERT_FALSE(Lines(run.out).empty()) << says;
    EXPECT_EQ(Lines(run.out).front().rfind(says, 0), 0u) << run.out;
    // The options file reports the same at its instructions line, as the workstation does.
    SlideBase slides;
    const auto loaded = slides.Load("ROT");
    ASSERT_TRUE(loaded && loaded->options_refused);
    const CommandRun options = KazeData({"check", "ROT.EXP"});
    EXPECT_EQ(options.out, loaded->options_refused->Message() + "\n");
  }
  // A text no options file names is no instructions file.
  workspace.WriteFile("NOTES.TXT", "notes\n");
  EXPECT_EQ(KazeData({"check", "NOTES.TXT"}).out,
            "NOTES.TXT: not a .STR, .SLD, .IDF or .EXP file, nor a session log (sessions.csv, logs/sessions-RUN.csv) "
            "or the instructions file of an .EXP file\n");
}

}  // namespace
}  // namespace kaze::labdata
