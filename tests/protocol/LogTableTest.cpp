// The rules every log table is read by, shown on both tables: columns by
// name, a later version's columns left out with a note, a missing column
// refused by name, the field-count, blank-line, repeated-header and cut-short rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "protocol/LogTable.h"
#include "protocol/SessionLog.h"

namespace kaze {
namespace {

// The rows as "field|field|..." of the columns asked for, with the notes, or the error.
std::string Read(const LogTableSchema& schema, const std::string& text, const std::vector<std::size_t>& columns) {
  // A refused table gives its error alone, so a case that expects an error also shows that no rows
  // came with it.
  const auto table = ParseLogTable(schema, text, "t.csv");
  if (!table) return "error " + table.error().Message();
  std::string out;
  for (const CsvRecord& row : table->rows) {
    // The columns asked for are places in the schema, not in the file. A row must therefore have
    // the schema's full width, whatever its header held, or the indexing below could run past its
    // end.
    if (row.fields.size() != schema.columns.size()) return "a row without every column";
    out += std::to_string(row.line) + ":";
    for (const std::size_t c : columns) out += row.fields[c] + "|";
    out += "\n";
  }
  for (const Error& note : table->Notes()) out += "note " + note.Message() + "\n";
  return out;
}

TEST(LogTable, SessionLogRules) {
  const std::vector<std::size_t> shown{SessionLogColumn("subject"), SessionLogColumn("event"),
                                       SessionLogColumn("station")};
  struct Case {
    const char* name;
    std::string text;
    std::string read;
  };
  const std::string header = SessionLogHeader();
  // The event is not set, yet the cases expect "start": that is what a new SessionRow holds.
  SessionRow start;
  start.session_started = "t1";
  start.subject = "ann";
  start.station = "pc-a";
  const std::string row = SessionLogRow(start);
  const Case cases[] = {
      {"the current form", header + row, "2:ann|start|pc-a|\n"},
      {"columns in another order, a missing one empty",
       "subject,station,event,session_started,slide_base\r\n"
       "bob,pc-b,end,t2,rot\r\nann,,start,t3,rot\r\n",
       "2:bob|end|pc-b|\n3:ann|start||\n"},
      {"a later version's columns read by name, left out with one note",
       "gaze,subject,event,session_started,slide_base,pupil\r\nleft,ann,start,t1,rot,3\r\n",
       "2:ann|start||\nnote t.csv:1: columns this version does not know are left out (a file of a later version?): "
       "gaze, pupil\n"},
      {"blank lines and repeated headers are no rows", header + "\r\n" + row + header + "\r\n" + row,
       "3:ann|start|pc-a|\n6:ann|start|pc-a|\n"},
      {"the file's own header repeated",
       "subject,event,session_started,slide_base,x\r\nann,end,t,rot,1\r\n"
       "subject,event,session_started,slide_base,x\r\n",
       "2:ann|end||\nnote t.csv:1: columns this version does not know are left out (a file of a later version?): x\n"},
      {"a row cut short at the end is left out with a note", header + row + row.substr(0, 12),
       "2:ann|start|pc-a|\nnote t.csv:3: an unfinished last row (a write cut short) is left out\n"},
      {"a whole last row without its line end is kept", header + row.substr(0, row.size() - 2), "2:ann|start|pc-a|\n"},
      {"an empty file has no rows", "", ""},
      {"a needed column missing", "session_started,event,slide_base,station\r\nt,start,rot,pc\r\n",
       "error t.csv:1: not the session log's header row (no subject column)"},
      {"two needed columns missing", "session_started,slide_base\r\n",
       "error t.csv:1: not the session log's header row (no event and subject columns)"},
      {"no header at all", "t1,start,rot,ann\r\n", "error t.csv:1: not the session log's header row"},
      {"a row of another field count", header + row + "t4,start,EXP\r\n" + row,
       "error t.csv:3: 3 fields instead of 32"},
      {"a later version's row count is its header's", "subject,event,session_started,slide_base,x\r\nann,end,t,rot\r\n",
       "error t.csv:2: 4 fields instead of 5"},
      {"a CSV fault comes first", header + "a,b\r\nx\"y\r\n", "error t.csv:3: a quote inside an unquoted field"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(kSessionLogSchema, c.text, shown), c.read) << c.name;
}

TEST(LogTable, AnswerLogOlderFormsAreCompletedAndLaterRowsTaken) {
  const std::vector<std::size_t> shown{AnswerLogColumn("subject"), AnswerLogColumn("trial"), AnswerLogColumn("phase"),
                                       AnswerLogColumn("key_map"), AnswerLogColumn("help_shown")};
  // The 15 columns of the first form. It has no trial, phase, key_map or help_shown, so a reading
  // has to supply them: the slide number for trial, then measured, standard and false.
  const std::string first_form =
      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
      "is_correct,rt_ms,stored_time,onset_ns,key_ns";
  const std::string old_row = "t,EXP,ann,3,1,2,true,20,y,y,true,1.000,0.00,1,2\r\n";
  // The first form's 15 fields and five more: phase, trial, order_seed, key_map and help_shown.
  // Under the 15-column header this longer row is taken and its trial is 7, not its slide 3.
  const std::string new_row = "t,EXP,bob,3,1,2,true,20,y,y,true,1.000,0.00,1,2,practice,7,9,swapped,true\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string read;
  };
  // The leniency goes one way. A longer, later row is accepted under the older header, but a
  // 15-field row under the current 24-column header is an error.
  const Case cases[] = {
      {"a first-form log with a row appended since", first_form + "\r\n" + old_row + new_row,
       "2:ann|3|measured|standard|false|\n3:bob|7|practice|swapped|true|\n"},
      {"a header without trial alone: trial is the slide",
       first_form +
           ",phase,order_seed,key_map,help_shown\r\nt,EXP,ann,4,1,2,true,20,y,y,true,1,0,1,2,measured,,swapped,"
           "false\r\n",
       "2:ann|4|measured|swapped|false|\n"},
      {"a first-form row under the current header", AnswerLogHeader() + old_row,
       "error t.csv:2: 15 fields instead of 24"},
      {"a column of the first form missing", "session_started,slide_base,subject\r\n",
       "error t.csv:1: not the answer log's header row (no slide, image1, image2, same_object, angle_deg, correct_key, "
       "answer_key, is_correct, rt_ms, stored_time, onset_ns and key_ns columns)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(kAnswerLogSchema, c.text, shown), c.read) << c.name;
  // An extra column after subject: the fields after it still land on their columns.
  const std::string later_header =
      "session_started,slide_base,subject,gaze,slide,image1,image2,same_object,angle_deg,"
      "correct_key,answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns,phase,trial,"
      "order_seed,key_map,help_shown\r\n";
  // With gaze as fourth column, the fields behind it sit one place further on than in new_row. The
  // trial must still read 7 and the phase practice, and "left" must not turn up in a neighbouring
  // column.
  EXPECT_EQ(
      Read(kAnswerLogSchema,
           later_header + "t,EXP,bob,left,3,1,2,true,20,y,y,true,1.000,0.00,1,2,practice,7,9,swapped,true\r\n", shown),
      "2:bob|7|practice|swapped|true|\nnote t.csv:1: columns this version does not know are left out (a file of "
      "a later version?): gaze\n");
}

// A session log of the first form: its rows' hashes were of the .SLD file as
// loaded (answers included), and they say so; what they did not record is
// empty. A row appended since by this version says its hash is of the slides.
TEST(LogTable, SessionLogFirstFormRowsHashedTheFile) {
  const std::string first_form =
      "session_started,event,slide_base,slide_base_sha256,subject,station,program_version,presentation,refresh_hz,"
      "scale,fullscreen,order,practice,feedback,answer_keys,max_run,iti_ms,break_every,order_seed,outcome,trials\r\n";
  const std::string old_row = "t1,start,ROT,aa,ann,pc-a,1.0,gpu,60.00,0,false,file,0,no,fixed,,0,,,,\r\n";
  SessionRow appended;
  appended.session_started = "t2";
  appended.subject = "bob";
  // Only some of the later columns are set, so that the row also shows unset ones, age and
  // handedness, coming back empty.
  appended.scale_in_use = 2;
  appended.picture_px = 590;
  appended.details.sex = "female";
  const std::vector<std::size_t> shown{SessionLogColumn("subject"),      SessionLogColumn("slide_base_sha256_of"),
                                       SessionLogColumn("scale_in_use"), SessionLogColumn("picture_px"),
                                       SessionLogColumn("age"),          SessionLogColumn("sex"),
                                       SessionLogColumn("handedness")};
  // The old row has a scale of 0, which must not be passed off as scale_in_use: that stays empty,
  // as do the other four columns its form lacks.
  EXPECT_EQ(Read(kSessionLogSchema, first_form + old_row + SessionLogRow(appended), shown),
            "2:ann|file||||||\n3:bob|slides|2|590||female||\n");
}

TEST(LogTable, ErrorsOfATextWithoutAFileNameItsLineAlone) {
  const auto log = ParseSessionLog("session_started,event\r\n");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().Message(), "line 1: not the session log's header row (no slide_base and subject columns)");
}

}  // namespace
}  // namespace kaze

namespace kaze {
namespace {

// Everything a reading tells, row by row: line, whether ended, fields; then
// the notes and summary, or the error.
std::string Told(const TableRow& row) {
  // Shows all fields and whether the row had its line end, so that two readings which differ only
  // in that still give different texts.
  std::string told = std::to_string(row.line) + (row.ended ? ":" : " unended:");
  for (const std::string_view field : row.fields) told += std::string(field) + "|";
  return told + "\n";
}

std::string Ending(const Expected<TableSummary, Error>& summary) {
  if (!summary) return "error " + summary.error().Message();
  std::string told;
  for (const Error& note : summary->Notes()) told += "note " + note.Message() + "\n";
  // The header's column count and the opening are told too; a cut reading with the right rows but
  // another summary would otherwise pass.
  return told + "header " + std::to_string(summary->header_columns) + " " + summary->opening;
}

std::string ReadWhole(const LogTableSchema& schema, const std::string& text) {
  std::string told;
  // Rows are told as they arrive, so those handed over before a fault stay in the text in front of
  // its error. The comparison with the stretched reading covers them too.
  const auto summary = ReadLogTable(schema, text, "t.csv", [&told](const TableRow& row) {
    told += Told(row);
    return true;
  });
  return told + Ending(summary);
}

// Collects the rows of one stretch in a string of its own, so threads that read different
// stretches do not write to the same text.
class ToldRows : public TableStretchRows {
 public:
  void Add(const TableRow& row) override { told += Told(row); }
  std::string told;
};

std::string ReadStretched(const LogTableSchema& schema, const std::string& text, std::size_t stretch_bytes,
                          unsigned threads, std::size_t piece_bytes) {
  std::string told;
  const StretchedRead read{.threads = threads,
                           .stretch_bytes = stretch_bytes,
                           .rows = [] { return std::make_unique<ToldRows>(); },
                           .take =
                               [&told](std::unique_ptr<TableStretchRows> rows) {
                                 // The cast holds because the rows factory above makes nothing but
                                 // ToldRows. The outer told has no lock, so the test needs take to
                                 // be called for one stretch at a time, and in file order for the
                                 // texts to match.
                                 told += static_cast<ToldRows&>(*rows).told;
                                 return true;
                               }};
  // operator+ takes told by reference and reads it only after its other operand, the whole
  // reading, is done. A copy of told made beforehand would be empty.
  return told + Ending(ReadLogTableInStretches(schema, text, "t.csv", read, piece_bytes));
}

// Cut into stretches anywhere (a stretch of a byte on up, pieces of any size,
// one thread or several), a table reads as it does in one piece: rows, lines,
// notes and the same first error, for the line ends, quotes and faults that
// make cutting it hard.
TEST(LogTable, InStretchesReadsAsInOnePiece) {
  const std::string header = SessionLogHeader();
  SessionRow row;
  row.session_started = "t1";
  row.subject = "ann";
  const std::string plain = SessionLogRow(row);
  // CR LF, a lone CR and a lone LF inside one quoted field: three places that look like row ends
  // and must not be cut at.
  row.subject = "line\r\nbreak, \"quoted\"\rand\ncomma";
  const std::string quoted = SessionLogRow(row);
  std::string lf = plain;
  // A row ends in CR LF, so the byte two from the end is the CR.
  lf.erase(lf.size() - 2, 1);  // LF alone
  std::string cr = plain;
  cr.pop_back();  // CR alone
  const std::string many = header + plain + quoted + plain + quoted + quoted + plain;
  // Several cases put two faults, or a fault and many good rows, far enough apart to fall in
  // different stretches. The reading must then still settle on the error that a reading from the
  // start would tell.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"rows of every line end", header + plain + lf + cr + plain + quoted + lf},
      {"quoted fields with line breaks, commas and quotes", many},
      {"blank lines and repeated headers", header + "\r\n" + plain + "\n\r" + header + quoted + "\r\n\r\n" + plain},
      {"a quote inside an unquoted field, then more", many + "x,a\"b\r\n" + many},
      {"a quote inside an unquoted field, then many lines", many + "x,a\"b\r\n" + std::string(3000, '\n')},
      {"a row of the wrong field count, then a quote fault", header + plain + "a,b\r\n" + many + "a\"b\r\n" + plain},
      {"a row of the wrong field count alone", many + "a,b\r\n" + many},
      {"the last row cut short", many + plain.substr(0, 9)},
      {"the last row unended but whole", many + plain.substr(0, plain.size() - 2)},
      {"a quoted field never closed", many + "\"open, " + plain},
      {"a header alone, unended", header.substr(0, header.size() - 2)},
      {"a header cut short", header.substr(0, 7)},
      {"no header", plain + plain},
      {"an older form's header with rows of later forms",
       "subject,event,session_started,slide_base\r\nann,end,t,rot\r\n" + plain + "bob,end,t,rot\r\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    // The reading in one piece is the expected value, so this test shows that the two agree, not
    // that either is right; the fixed texts of the tests above do that for the rules.
    const std::string whole = ReadWhole(kSessionLogSchema, c.text);
    // 36 combinations for a case. The small stretches are shorter than a row, so cuts are tried at
    // nearly all row ends, and pieces of one byte split every CR LF.
    for (const std::size_t stretch : {1, 2, 3, 7, 40, 1000})
      for (const unsigned threads : {1u, 3u})
        for (const std::size_t piece : {1, 5, 64})
          EXPECT_EQ(ReadStretched(kSessionLogSchema, c.text, stretch, threads, piece), whole)
              << c.name << ", stretches of " << stretch << " bytes, " << threads << " threads, pieces of " << piece;
  }
}

// The cuts: each after a line end outside quotes (never between CR and LF),
// the last after the last whole record; with more to come, a CR at the end
// may be the first half of a CR LF.
TEST(LogTable, StretchesAreCutAfterWholeRecords) {
  // Records end at 3, 6 and 9. The wanted size of 2 points between the first CR and LF, and the
  // cut comes at 6; the unended "d" lies behind the last cut.
  EXPECT_EQ(CsvStretches("a\r\nb\r\nc\r\nd", 2, false), (std::vector<std::size_t>{0, 6, 9}));
  // The same eight bytes twice. With more to come, the CR at 7 is left open and the last cut is 6;
  // when the text is complete it ends a record, which adds the cut at 8.
  EXPECT_EQ(CsvStretches("a\r\nb\r\nc\r", 3, false), (std::vector<std::size_t>{0, 3, 6}));
  EXPECT_EQ(CsvStretches("a\r\nb\r\nc\r", 3, true), (std::vector<std::size_t>{0, 3, 6, 8}));
  // The line end at bytes 2 and 3 is inside quotes, so the first cut is 8. The quote opened at 10
  // is never closed, so the LF after it ends nothing and 10 is the last cut.
  EXPECT_EQ(CsvStretches("\"a\r\nb\"\r\nc\n\"d\n", 4, false), (std::vector<std::size_t>{0, 8, 10}));
  EXPECT_EQ(CsvStretches("no line end", 2, true), (std::vector<std::size_t>{0}));
  const CsvLines lines = CsvLinesOf("a\r\nb\nc\rd\r\n\"e\rf\r\ng\"\r");
  // CR LF counts once: four ends outside quotes up to the d, then CR and CR LF inside the quotes,
  // then the closing CR. The second count drops only the lone CR in quotes and keeps the quoted CR
  // LF, giving 6.
  EXPECT_EQ(lines.line_ends, 7u);
  EXPECT_EQ(lines.lines, 6u);  // not the CR inside quotes
}

}  // namespace
}  // namespace kaze
