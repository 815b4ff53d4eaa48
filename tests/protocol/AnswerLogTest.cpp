// The answer log: rows byte for byte, appends that survive being killed, the
// failure reported instead of thrown, and the reader that checks a log.
#include "protocol/AnswerLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/AtomicWrite.h"
#include "platform/NumberFormat.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::TempWorkspace;
using namespace std::chrono_literals;

// Tests the answer log from a single row up to whole files. SampleRow is the base that most tests
// alter, AnswerLogRow turns a row into CSV text, AnswerLog appends it to answers.csv, and
// ParseAnswerLog, AnswerLogReader and ReadAnswerLogFile read such text back. The tests that touch
// the disk use relative names inside a TempWorkspace, which must therefore outlive the log it
// holds. Child processes stand for writers that are killed or that share one file. The header
// texts here are spelled out, so a change of columns shows up as a failure.
constexpr std::string_view kHeader =
    "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    "is_correct,rt_ms,stored_time,onset_ns,key_ns,phase,trial,order_seed,key_map,help_shown,object1,object2,kind,key_"
    "pressed\r\n";
// The header of a log begun before help_shown.
constexpr std::string_view kSecondHeader =
    "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    "is_correct,rt_ms,stored_time,onset_ns,key_ns,phase,trial,order_seed,key_map\r\n";
// The header of a log begun before the experiment options.
constexpr std::string_view kFirstHeader =
    "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    "is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n";

// Images 3 and 7 lie in one group of ten, four steps of 20 degrees apart, which gives the angle 80
// in the rows below. Members not set here keep their defaults: a measured trial, standard keys, no
// seed, no help, no description of the objects.
AnswerRow SampleRow() {
  AnswerRow row;
  row.session_started = "2024-05-01T14:03:07+02:00";
  row.slide_base = "EXP";
  row.subject = "AB   ";
  row.slide = 3;
  row.image1 = 3;
  row.image2 = 7;
  row.correct_key = 'y';
  row.answer_key = 'y';
  row.key_pressed = '/';
  row.stored_time = 1.52;
  row.onset = 1'000'000'000ns;
  row.key = 2'523'456'789ns;
  row.trial = 3;
  return row;
}

// Some tests below read fields by plain index, such as 3 for the slide, so the order matters as
// much as the names.
TEST(AnswerLogRowTest, HeaderNamesTheColumnsInOrder) { EXPECT_EQ(AnswerLogHeader(), kHeader); }

// The key minus the onset is 1523456789 ns, written as 1523.457 ms. The blanks that pad the
// subject are dropped, and the empty field after the trial number is the unset seed.
TEST(AnswerLogRowTest, ASameObjectAnswer) {
  EXPECT_EQ(AnswerLogRow(SampleRow()),
            "2024-05-01T14:03:07+02:00,EXP,AB,3,3,7,true,80,y,y,true,1523.457,1.52,1000000000,2523456789,measured,3,,"
            "standard,false,,,same,/\r\n");
}

// Images 10 and 20 end two different groups of ten, so same_object is false and the angle stays
// empty. Key code 27 is written as ESC, and a subject of blanks alone becomes an empty field.
TEST(AnswerLogRowTest, ADifferentObjectAnswerHasNoAngle) {
  AnswerRow row = SampleRow();
  row.image1 = 10;
  row.image2 = 20;
  row.correct_key = 'n';
  row.answer_key = 27;
  row.key_pressed = 27;
  row.subject = "    ";
  row.stored_time = 0.0;
  row.key = row.onset + 999ns;  // 0.999 us rounds to 0.001 ms
  EXPECT_EQ(AnswerLogRow(row),
            "2024-05-01T14:03:07+02:00,EXP,,3,10,20,false,,n,ESC,false,0.001,0.00,1000000000,1000000999,measured,3,,"
            "standard,false,,,different,ESC\r\n");
}

// A key stamped before its onset gives a reaction time of 0.000, not -5.000, while key_ns keeps
// the true stamp. Two equal images give angle 0.
TEST(AnswerLogRowTest, ClassZeroAndNineAndAKeyBeforeTheOnset) {
  AnswerRow row = SampleRow();
  row.image1 = 15;
  row.image2 = 15;
  row.answer_key = 'q';
  row.key_pressed = 'q';
  row.key = row.onset - 5ms;  // pressed while the slide was still being drawn
  row.stored_time = 0.0;
  EXPECT_EQ(AnswerLogRow(row),
            "2024-05-01T14:03:07+02:00,EXP,AB,3,15,15,true,0,y,q,false,0.000,0.00,1000000000,995000000,measured,3,,"
            "standard,false,,,same,q\r\n");
  // A group runs from 41 to 50: nine steps of 20 degrees make 180. Dividing the plain numbers by
  // ten would wrongly part these two.
  row.image1 = 41;
  row.image2 = 50;
  EXPECT_NE(AnswerLogRow(row).find(",41,50,true,180,"), std::string::npos);
}

// The key pressed and the answer it stands for are separate columns: z is logged as pressed while
// answer_key remains y.
TEST(AnswerLogRowTest, APracticeAnswerOfAShuffledSessionWithSwappedKeys) {
  AnswerRow row = SampleRow();
  row.practice = true;
  row.trial = 1;
  row.order_seed = 18446744073709551;
  row.keys_swapped = true;
  row.key_pressed = 'z';  // yes under the swapped keys
  const std::string text = AnswerLogRow(row);
  // The stamp 2523456789 occurs once in the row, so cutting there leaves just the columns from
  // key_ns on.
  EXPECT_EQ(text.substr(text.find(",2523456789,")),
            ",2523456789,practice,1,18446744073709551,swapped,false,,,same,z\r\n");
}

TEST(AnswerLogRowTest, AnAnswerAfterTheHelpIsMarkedInTheLastColumn) {
  AnswerRow row = SampleRow();
  row.help_shown = true;
  const std::string text = AnswerLogRow(row);
  EXPECT_EQ(text.substr(text.find(",2523456789,")), ",2523456789,measured,3,,standard,true,,,same,/\r\n");
  // Four more columns follow help_shown, so it is found by name, not taken as the last field.
  EXPECT_EQ(AnswerLogFields(row).at(AnswerLogColumn("help_shown")), "true");
}

// The subject loses its padding first and has its quote doubled after that. A line break as the
// correct key goes inside quotes as it is, and since the answer is y, is_correct turns false.
TEST(AnswerLogRowTest, FieldsWithCommasQuotesOrLineBreaksAreQuoted) {
  AnswerRow row = SampleRow();
  row.slide_base = "A,B";
  row.subject = "Q\"T  ";
  row.correct_key = '\n';
  EXPECT_EQ(AnswerLogRow(row),
            "2024-05-01T14:03:07+02:00,\"A,B\",\"Q\"\"T\",3,3,7,true,80,\"\n\",y,false,"
            "1523.457,1.52,1000000000,2523456789,measured,3,,standard,false,,,same,/\r\n");
  // Reading back must undo the quoting: the doubled quote becomes one again and the line break
  // does not end the row.
  const auto parsed = ParseAnswerLog(std::string(kHeader) + AnswerLogRow(row));
  ASSERT_TRUE(parsed) << parsed.error().Message();
  const std::vector<std::string>& fields = parsed->rows.at(0).fields;
  EXPECT_EQ(fields[1], "A,B");
  EXPECT_EQ(fields[2], "Q\"T");
  EXPECT_EQ(fields[8], "\n");
}

// Any row the program writes reads back with the same fields, whatever its
// texts hold: random rows, texts from an alphabet rich in what CSV quotes.
TEST(AnswerLogRowTest, EveryRowWrittenReadsBackFieldForField) {
  // The fixed seed gives the same rows on each run with the same library, so a failing row number
  // can be looked up again.
  std::mt19937_64 random(20261224);
  const std::string alphabet = "ab Z9,\"\r\n-:+.";
  // The length may be zero, so empty fields occur as well.
  const auto text = [&](std::size_t longest) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
    for (char& c : s) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return s;
  };
  // Both bounds are included; integer(0, 6) below reaches all seven keys.
  const auto integer = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  // The comma and the double quote force quoting in the key columns too, and 27 goes through its
  // written name ESC.
  const char keys[] = {'y', 'n', 'q', 27, ',', '"', 'z'};
  std::vector<AnswerRow> rows;
  std::string log = AnswerLogHeader();
  for (int i = 0; i < 2000; ++i) {
    AnswerRow row;
    row.session_started = text(30);
    row.slide_base = text(5);
    row.subject = text(5);
    row.slide = static_cast<int>(integer(-32768, 32767));
    row.image1 = static_cast<int>(integer(-32768, 32767));
    // Two free picks from 65536 numbers would hardly ever share a group of ten. Keeping every
    // third pair within nine of each other exercises the same-object branch with its angle.
    row.image2 = i % 3 == 0 ? row.image1 + static_cast<int>(integer(-9, 9)) : static_cast<int>(integer(-32768, 32767));
    row.correct_key = keys[integer(0, 6)];
    row.answer_key = keys[integer(0, 6)];
    // Whole hundredths, because the column holds two decimals.
    row.stored_time = static_cast<double>(integer(0, 10'000'000)) / 100.0;
    // Onset and key are picked independently, so the key often comes first. With both at most 2 to
    // the 62nd, their difference still fits in 64 bits.
    row.onset = std::chrono::nanoseconds(integer(0, std::int64_t{1} << 62));
    row.key = std::chrono::nanoseconds(integer(0, std::int64_t{1} << 62));
    row.practice = integer(0, 1) == 1;
    row.trial = static_cast<int>(integer(0, 32767));
    // About half of the rows keep the seed unset, which is written as an empty field.
    if (integer(0, 1) == 1) row.order_seed = integer(0, std::numeric_limits<std::int64_t>::max());
    row.keys_swapped = integer(0, 1) == 1;
    row.help_shown = integer(0, 1) == 1;
    log += AnswerLogRow(row);
    rows.push_back(row);
  }
  const auto parsed = ParseAnswerLog(log);
  ASSERT_TRUE(parsed) << parsed.error().Message();
  // This must stop the test on a mismatch, since the loop below indexes both lists with the same
  // number.
  ASSERT_EQ(parsed->rows.size(), rows.size());
  EXPECT_FALSE(parsed->cut_short_line);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& fields = parsed->rows[i].fields;
    ASSERT_EQ(fields, AnswerLogFields(rows[i])) << "row " << i;
    // The subject comes back in its logged form, which may differ from the text that was set, as
    // with the blanks at the end of SampleRow's subject.
    EXPECT_EQ(fields[AnswerLogColumn("subject")], LoggedName(rows[i].subject));
    // These counts reach 2 to the 62nd, past what a double holds exactly, so they are compared as
    // integers.
    EXPECT_EQ(std::stoll(fields[AnswerLogColumn("onset_ns")]), rows[i].onset.count());
    EXPECT_EQ(std::stoll(fields[AnswerLogColumn("key_ns")]), rows[i].key.count());
    EXPECT_EQ(std::stoi(fields[AnswerLogColumn("image2")]), rows[i].image2);
    EXPECT_EQ(fields[AnswerLogColumn("help_shown")], rows[i].help_shown ? "true" : "false");
  }
}

// ---------------------------------------------------------------------------
// The local time with its offset.

class TimeZone {
 public:
  // Sets the zone for the whole process until the object dies. The old value is copied before
  // setenv, which may invalidate the pointer getenv returned; tzset then makes the C library take
  // up the change.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts back the value found at construction, or removes TZ if there was none, so later tests see
  // the zone they would have had.
  ~TimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // A copy would restore the zone a second time, at the end of its own life, perhaps under an
  // object still in use.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  // Empty means TZ was not set at all, which differs from being set to an empty text.
  std::optional<std::string> old_;
};

// The zones are POSIX rules, whose sign is the reverse of the usual one: -5:30 lies east of UTC,
// so 12:03:07 becomes 17:33:07+05:30, while 3 lies west and gives 09:03:07-03:00.
TEST(IsoLocalTimeTest, LocalTimeWithTheZonesOffset) {
  const auto when = std::chrono::system_clock::from_time_t(1714564987);  // 2024-05-01 12:03:07 UTC
  struct Case {
    const char* zone;
    const char* expected;
  };
  for (const Case c : {Case{"UTC0", "2024-05-01T12:03:07+00:00"}, Case{"<+0530>-5:30", "2024-05-01T17:33:07+05:30"},
                       Case{"<-03>3", "2024-05-01T09:03:07-03:00"}}) {
    // Lives for one pass of the loop, so each zone is undone before the next is set.
    const TimeZone zone(c.zone);
    EXPECT_EQ(IsoLocalTime(when), c.expected) << c.zone;
  }
}

// ---------------------------------------------------------------------------
// Appending.

TEST(AnswerLogTest, ANewLogStartsWithTheHeaderAndGrowsByOneRowPerAnswer) {
  // The log's relative name resolves inside this folder, so the object is needed although nothing
  // calls it.
  const TempWorkspace workspace;
  AnswerLog log{"answers.csv"};
  AnswerRow row = SampleRow();
  ASSERT_TRUE(log.Append(row));
  row.slide = 4;
  ASSERT_TRUE(log.Append(row));
  const std::string text = FileText("answers.csv");
  // The header comes with the first row only; the second Append adds nothing but its own row.
  EXPECT_EQ(text, std::string(kHeader) + AnswerLogRow(SampleRow()) + AnswerLogRow(row));
  EXPECT_EQ(log.Failure(), "");
  EXPECT_EQ(log.UnwrittenRows(), 0u);
}

// A new AnswerLog object on an existing file leaves the old bytes alone and writes no second
// header.
TEST(AnswerLogTest, AnotherSessionAppendsToTheOldRows) {
  const TempWorkspace workspace;
  const std::string old = std::string(kHeader) + AnswerLogRow(SampleRow());
  workspace.WriteFile("answers.csv", old);
  AnswerLog log{"answers.csv"};
  ASSERT_TRUE(log.Append(SampleRow()));
  EXPECT_EQ(FileText("answers.csv"), old + AnswerLogRow(SampleRow()));
}

TEST(AnswerLogTest, ARowThatCannotBeWrittenGivesTheReasonAndTheLogGoesOn) {
  const TempWorkspace workspace;
  // A directory under the log's name cannot be opened for writing by any user, root included,
  // which file permissions would not ensure.
  std::filesystem::create_directory("answers.csv");
  AnswerLog log{"answers.csv"};
  const auto first = log.Append(SampleRow());
  ASSERT_FALSE(first);
  EXPECT_NE(first.error().Message().find("answers.csv"), std::string::npos) << first.error().Message();
  EXPECT_FALSE(log.Append(SampleRow()));
  // Failure holds the message of the first failed append, while the count goes up with each row
  // lost.
  EXPECT_EQ(log.Failure(), first.error().Message());
  EXPECT_EQ(log.UnwrittenRows(), 2u);

  std::filesystem::remove("answers.csv");  // the trouble goes away: the next row is written
  EXPECT_TRUE(log.Append(SampleRow()));
  // A success does not lower the count: the two lost rows are not written later, so the number
  // stays true for the whole session.
  EXPECT_EQ(log.UnwrittenRows(), 2u);
}

// A child process appends numbered rows and reports each one on a pipe once
// Append has returned; it is killed at a random moment. Every reported row must
// be in the file, and the file must parse with every row whole.
TEST(AnswerLogTest, KilledAtRandomMomentsTheLogKeepsEveryRowItReportedWritten) {
  const TempWorkspace workspace;
  // Fixes the sequence of delays only; where in its work a child is hit still depends on the
  // scheduler.
  std::mt19937 random(20240501);
  // Slide numbers that came through the pipe, that is, rows for which Append had already returned
  // success.
  std::set<int> reported;
  // First number the next child uses. The runs share one file, so numbers must not repeat, or a
  // lost row could hide behind an equal one.
  int next_slide = 1;
  for (int run = 0; run < 50; ++run) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      // From here the child leaves only through _exit or the kill, so it never runs the parent's
      // destructors or the rest of the test.
      AnswerLog log{"answers.csv"};
      for (int slide = next_slide;; ++slide) {
        AnswerRow row = SampleRow();
        row.slide = slide;
        // The comma and the quotes make this field quoted, so a kill can also leave a row that
        // breaks off inside quotes.
        row.slide_base = "run, with \"quotes\"";
        // Exit codes 2 and 3 tell a failed append from a failed report; both show up in the parent
        // as a child that was not ended by a signal.
        if (!log.Append(row)) ::_exit(2);
        // Comes after Append on purpose of the check: a number in the pipe proves the row was
        // reported as written. Four bytes are far below the pipe's atomic limit, so a number
        // arrives whole or not at all.
        if (::write(pipe_ends[1], &slide, sizeof slide) != sizeof slide) ::_exit(3);
      }
    }
    ::close(pipe_ends[1]);
    // The read that follows blocks until the first report, so each run adds at least one row
    // however slowly the child starts.
    int slide = 0;
    // Once the first row is reported, the kill falls anywhere in the rows after it.
    if (::read(pipe_ends[0], &slide, sizeof slide) == sizeof slide) reported.insert(slide);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 2000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
    // Reports still in the pipe outlive the child. The loop ends because the parent has closed its
    // own write end and the child is dead; with a write end left open it would wait forever.
    while (::read(pipe_ends[0], &slide, sizeof slide) == sizeof slide) {
      reported.insert(slide);
      next_slide = std::max(next_slide, slide + 1);
    }
    ::close(pipe_ends[0]);
    next_slide += 1000;  // the next child's rows are told apart from a row cut short
  }
  // All fifty runs went into this one file, so a piece left by one kill must not spoil the rows
  // that the next child appended after it.
  const auto log = ParseAnswerLog(FileText("answers.csv"));
  ASSERT_TRUE(log) << log.error().Message();
  std::set<int> logged;
  for (const CsvRecord& row : log->rows) {
    EXPECT_EQ(row.fields[1], "run, with \"quotes\"");
    logged.insert(std::stoi(row.fields[3]));
  }
  // The check goes one way only. A child killed between Append and its report leaves a row that is
  // logged but not reported, and that is allowed.
  for (const int slide : reported) EXPECT_TRUE(logged.count(slide)) << "row " << slide << " was lost";
  // One blocking read in each of the 50 runs accounts for this lower bound.
  EXPECT_GE(reported.size(), 50u);
  EXPECT_GE(log->rows.size(), reported.size());
}

// Processes sharing one log, all starting at once on a missing file: every row
// is there exactly once, under one header, and the file reads.
TEST(AnswerLogTest, WritersAtOnceLoseNoRowAndWriteOneHeader) {
  const TempWorkspace workspace;
  constexpr int kWriters = 4;
  constexpr int kRows = 500;
  // A starting gate: nobody writes to it. The children block in read until the last write end is
  // closed, and then all get end of file together.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char go = 0;
      // Zero means end of file, the signal to go; a byte or an error ends the child with code 4.
      // Each child has closed its own copy of the write end first, since otherwise it would hold
      // the gate shut itself.
      if (::read(start[0], &go, 1) != 0) ::_exit(4);  // every writer waits for the pipe to close
      // Built after the gate, so the writers race to create the file and its header.
      AnswerLog log{"answers.csv"};
      for (int slide = 1; slide <= kRows; ++slide) {
        AnswerRow row = SampleRow();
        // Writer and slide number together mark each row as unique, for instance W2 with slide 17.
        row.subject = "W" + std::to_string(writer);
        row.slide = slide;
        if (!log.Append(row)) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // go
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit code other than 0, or death by a signal, means that a writer did not get all its
    // rows in.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string text = FileText("answers.csv");
  EXPECT_TRUE(text.starts_with(kHeader));
  // The search begins at 1 to pass over the header that starts the file at 0.
  EXPECT_EQ(text.find("session_started", 1), std::string::npos) << "a second header";
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos) << "a blank line";
  const auto log = ParseAnswerLog(text);
  ASSERT_TRUE(log) << log.error().Message();
  // A set drops repeats, so its size counts different rows, while the size of the row list counts
  // all of them.
  std::set<std::pair<std::string, std::string>> seen;
  for (const CsvRecord& row : log->rows) seen.emplace(row.fields[2], row.fields[3]);
  // Both numbers must be 4 * 500 = 2000: too few rows would mean a loss, and fewer different pairs
  // than rows a repeat.
  EXPECT_EQ(log->rows.size(), std::size_t{kWriters * kRows});
  EXPECT_EQ(seen.size(), std::size_t{kWriters * kRows});
}

// Logs as people leave them after a spreadsheet or an editor: the next answer
// keeps every complete row, and the log still reads, old rows and new.
TEST(AnswerLogTest, EveryCompleteRowSurvivesTheNextAnswerWhateverTheLineEnds) {
  const std::string row = AnswerLogRow(SampleRow());
  // Replaces each CR LF by the given end and steps past what it put in, so the replacement is not
  // searched again.
  const auto with_ends = [](std::string text, std::string_view end) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += end.size())
      text.replace(at, 2, end);
    return text;
  };
  struct Case {
    const char* name;
    std::string before;
    // Rows the text already holds; blank lines and repeated headers do not count.
    std::size_t rows_before;
  };
  // Header and three rows, all ended by CR LF; the first cases differ from it only in their line
  // ends.
  const std::string whole = std::string(kHeader) + row + row + row;
  const Case cases[] = {
      {"CR LF", whole, 3},
      {"CR only", with_ends(whole, "\r"), 3},
      {"LF only", with_ends(whole, "\n"), 3},
      {"no line end after the last row", whole.substr(0, whole.size() - 2), 3},
      {"a blank line", std::string(kHeader) + row + "\r\n" + row + row, 3},
      {"a second header", std::string(kHeader) + row + std::string(kHeader) + row + row, 3},
      {"an old log without line end",
       with_ends(std::string(kFirstHeader) + row.substr(0, row.rfind(",measured")), "\n"), 1},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no log carries over to the next.
    const TempWorkspace workspace;
    workspace.WriteFile("answers.csv", c.before);
    // The text is read before the append too, which shows that the row count holds for the old
    // file by itself.
    const auto before = ParseAnswerLog(c.before);
    ASSERT_TRUE(before) << c.name << ": " << before.error().Message();
    EXPECT_EQ(before->rows.size(), c.rows_before) << c.name;
    AnswerLog log{"answers.csv"};
    ASSERT_TRUE(log.Append(SampleRow())) << c.name;
    const std::string after = FileText("answers.csv");
    // The append may only add bytes. Where the last row has no line end, one has to go in before
    // the new row, but nothing earlier is rewritten.
    EXPECT_TRUE(after.starts_with(c.before)) << c.name << ": an old byte changed";
    const auto parsed = ParseAnswerLog(after);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().Message();
    EXPECT_EQ(parsed->rows.size(), c.rows_before + 1) << c.name;
    // The new row must not run into an unended old one: its fields are the same as in a fresh log.
    EXPECT_EQ(parsed->rows.back().fields, AnswerLogFields(SampleRow())) << c.name;
  }
}

TEST(AnswerLogTest, ALinkOrAPipeAtTheLogsNameIsRefusedAndLeftAlone) {
  const TempWorkspace workspace;
  workspace.WriteFile("elsewhere.txt", "precious");
  // The link leads to an existing file, so an append that followed it would add a row to
  // elsewhere.txt.
  std::filesystem::create_symlink("elsewhere.txt", "answers.csv");
  AnswerLog log{"answers.csv"};
  const auto linked = log.Append(SampleRow());
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().Message().find("answers.csv"), std::string::npos) << linked.error().Message();
  EXPECT_EQ(FileText("elsewhere.txt"), "precious");
  // Removes the link itself, not the file it points to.
  std::filesystem::remove("answers.csv");
  ASSERT_EQ(::mkfifo("answers.csv", 0600), 0);
  // Opening a pipe to write normally waits for a reader, and there is none here. Append has to
  // come back with a failure instead of hanging the session.
  EXPECT_FALSE(log.Append(SampleRow()));
  EXPECT_EQ(log.UnwrittenRows(), 2u);
}

// ---------------------------------------------------------------------------
// Reading a log back.

// The number of rows, or the error as "line N: reason".
std::string Parsed(std::string_view text) {
  // Folds both outcomes into one text, so a test can compare a count or an error message in a
  // single line.
  const auto log = ParseAnswerLog(text);
  return log ? FormatInteger(static_cast<std::int64_t>(log->rows.size())) + " rows" : log.error().Message();
}

TEST(ParseAnswerLogTest, NeedsTheHeaderAndWholeRows) {
  const std::string row = AnswerLogRow(SampleRow());
  EXPECT_EQ(Parsed(std::string(kHeader) + row + row), "2 rows");
  EXPECT_EQ(Parsed(kHeader), "0 rows");
  EXPECT_EQ(Parsed(""), "0 rows");
  EXPECT_EQ(Parsed(row), "line 1: not the answer log's header row");
  // The first 40 characters end within same_object, after six whole fields, which makes seven. The
  // line end behind them turns the piece into a short row, not one cut short.
  EXPECT_EQ(Parsed(std::string(kHeader) + row.substr(0, 40) + "\r\n" + row), "line 2: 7 fields instead of 24");
  const auto log = ParseAnswerLog(std::string(kHeader) + row + row);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->rows[1].line, 3u) << "each row knows the line it starts on";
  EXPECT_FALSE(log->cut_short_line);
}

// Rows of 15 fields are filled up to the present 24 on reading, and the trial number is taken from
// the slide number, here 4. The new row stands between two old ones to show that forms may
// alternate under the old header.
TEST(ParseAnswerLogTest, ALogBegunBeforeTheOptionsStillReads) {
  const std::string old_row =
      "2024-05-01T14:03:07+02:00,EXP,AB,4,3,7,true,80,y,y,true,1523.457,1.52,1000000000,"
      "2523456789\r\n";
  AnswerRow appended = SampleRow();
  appended.practice = true;
  appended.trial = 1;
  appended.order_seed = 77;
  appended.keys_swapped = true;
  const auto log = ParseAnswerLog(std::string(kFirstHeader) + old_row + AnswerLogRow(appended) + old_row);
  ASSERT_TRUE(log) << log.error().Message();
  ASSERT_EQ(log->rows.size(), 3u);
  for (const std::size_t i : {0u, 2u}) {
    const std::vector<std::string>& old = log->rows[i].fields;
    ASSERT_EQ(old.size(), kAnswerLogColumnCount) << "an old row comes back whole";
    EXPECT_EQ(old[3], "4");
    // Column 15, the phase, is the first one that the old form lacks.
    EXPECT_EQ(std::vector<std::string>(old.begin() + 15, old.end()),
              (std::vector<std::string>{"measured", "4", "", "standard", "false", "", "", "", ""}))
        << "every old session was measured, in file order, with the standard keys";
  }
  const std::vector<std::string>& later = log->rows[1].fields;
  EXPECT_EQ(std::vector<std::string>(later.begin() + 15, later.end()),
            (std::vector<std::string>{"practice", "1", "77", "swapped", "false", "", "", "same", "/"}));
  // The new header takes only whole new rows; the old one either form.
  EXPECT_EQ(Parsed(std::string(kHeader) + old_row), "line 2: 15 fields instead of 24");
  // Sixty characters end inside rt_ms, the twelfth field. The message lists each length this
  // header allows.
  EXPECT_EQ(Parsed(std::string(kFirstHeader) + old_row + AnswerLogRow(appended).substr(0, 60) + "\r\n"),
            "line 3: 12 fields instead of 15, 19, 20, 23 or 24");
}

// A log begun before help_shown: its 19-field rows read with help_shown false;
// a session appends whole 20-field rows after them, and the log still reads.
TEST(ParseAnswerLogTest, ALogBegunBeforeHelpShownStillReadsAndTakesNewRows) {
  const TempWorkspace workspace;
  std::string old_row = AnswerLogRow(SampleRow());
  // The last false in the sample row is help_shown, since only empty fields, same and the key come
  // after it.
  const std::size_t help = old_row.rfind(",false");
  // Erases from there up to the CR LF, which leaves 19 fields and the line end.
  old_row.erase(help, old_row.size() - 2 - help);  // the row as the 19-column writer wrote it
  const std::string first_form_row =
      "2024-05-01T14:03:07+02:00,EXP,AB,4,3,7,true,80,y,y,true,1523.457,1.52,"
      "1000000000,2523456789\r\n";
  workspace.WriteFile("answers.csv", std::string(kSecondHeader) + old_row);
  AnswerRow helped = SampleRow();
  helped.help_shown = true;
  // The appended row has all 24 fields although the file's header names 19; the header is not
  // rewritten.
  ASSERT_TRUE(AnswerLog("answers.csv").Append(helped));
  const std::string text = FileText("answers.csv");
  EXPECT_EQ(text, std::string(kSecondHeader) + old_row + AnswerLogRow(helped)) << "no header is added";
  const auto log = ParseAnswerLog(text);
  ASSERT_TRUE(log) << log.error().Message();
  ASSERT_EQ(log->rows.size(), 2u);
  // Expected is the present form of the row with its four newest columns emptied; help_shown is
  // already false in it.
  std::vector<std::string> old_fields = AnswerLogFields(SampleRow());
  for (const std::size_t column : {AnswerLogColumn("object1"), AnswerLogColumn("object2"), AnswerLogColumn("kind"),
                                   AnswerLogColumn("key_pressed")})
    old_fields[column] = "";
  EXPECT_EQ(log->rows[0].fields, old_fields) << "an old row comes back whole, help_shown false, without a kind";
  EXPECT_EQ(log->rows[1].fields, AnswerLogFields(helped));
  // A log of the first form takes the rows of every later form.
  const auto first = ParseAnswerLog(std::string(kFirstHeader) + first_form_row + old_row + AnswerLogRow(helped));
  // Lengths of 15, 19 and 24 fields under one header: each header admits its own length and the
  // longer ones that came later.
  ASSERT_TRUE(first) << first.error().Message();
  ASSERT_EQ(first->rows.size(), 3u);
  for (const CsvRecord& row : first->rows) EXPECT_EQ(row.fields.size(), kAnswerLogColumnCount);
  EXPECT_EQ(first->rows[0].fields[AnswerLogColumn("help_shown")], "false");
  EXPECT_EQ(first->rows[1].fields[AnswerLogColumn("help_shown")], "false");
  EXPECT_EQ(first->rows[2].fields[AnswerLogColumn("help_shown")], "true");
  // No form takes rows of an older one.
  EXPECT_EQ(Parsed(std::string(kSecondHeader) + first_form_row), "line 2: 15 fields instead of 19, 20, 23 or 24");
  EXPECT_EQ(Parsed(std::string(kHeader) + old_row), "line 2: 19 fields instead of 24");
  // A header met again between rows is passed over in its old form too, so two rows remain.
  EXPECT_EQ(Parsed(std::string(kSecondHeader) + old_row + std::string(kSecondHeader) + old_row), "2 rows")
      << "a repeated old header is no row";
}

// A last piece without a line end is reported by its line number and left out of the rows, and the
// reading still succeeds. If it has all its fields it counts as a row, since only the line end is
// lacking.
TEST(ParseAnswerLogTest, ThePieceOfARowCutShortAtTheEndIsNoRow) {
  const std::string row = AnswerLogRow(SampleRow());
  AnswerRow quoted = SampleRow();
  quoted.slide_base = "run, with \"quotes\"";
  const std::string quoted_row = AnswerLogRow(quoted);
  struct Case {
    std::string text;
    std::size_t rows;
    std::optional<std::size_t> cut_short_line;
  };
  const Case cases[] = {
      {std::string(kHeader) + row + row.substr(0, 31), 1, 3},
      {std::string(kHeader) + row + quoted_row.substr(0, 31), 1, 3},                  // inside quotes
      {std::string(kHeader) + row + row.substr(0, row.size() - 2), 2, std::nullopt},  // whole but for its CR LF
      {std::string(kHeader.substr(0, 20)), 0, 1},
      {std::string(kHeader) + row, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto log = ParseAnswerLog(c.text);
    ASSERT_TRUE(log) << c.text << "\n" << log.error().Message();
    EXPECT_EQ(log->rows.size(), c.rows) << c.text;
    EXPECT_EQ(log->cut_short_line, c.cut_short_line) << c.text;
  }
}

// What a reader makes of the text handed to it in pieces of `size` bytes:
// the rows as ParseAnswerLog keeps them, or the error's message.
std::string ReadInPiecesOf(std::string_view text, std::size_t size) {
  std::string rows;
  // The fields are views, so their text is copied into the result within the call. Returning true
  // asks for further rows.
  AnswerLogReader reader([&rows](const LoggedRow& row) {
    rows += FormatInteger(static_cast<std::int64_t>(row.line)) + (row.ended ? "" : " unended");
    for (const std::string_view field : row.fields) rows += "|" + std::string(field);
    rows += "\n";
    return true;
  });
  // The last piece may be shorter, as substr stops at the end of the text. A false from Feed ends
  // the loop early, and Finish then tells why.
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, size)); at += size) {
  }
  const auto summary = reader.Finish();
  if (!summary) return "error " + summary.error().Message();
  return rows + "cut short at " +
         (summary->cut_short_line ? FormatInteger(static_cast<std::int64_t>(*summary->cut_short_line)) : "-");
}

// The state between two pieces must carry over whatever was split: a CR from its LF, a doubled
// quote, or a quoted field that spans several lines.
TEST(AnswerLogReaderTest, ReadsTheSameWhereverThePiecesEnd) {
  const std::string row = AnswerLogRow(SampleRow());
  AnswerRow quoted = SampleRow();
  // CR LF, CR and LF each stand inside the quotes, where none of them may end the row.
  quoted.slide_base = "run, \"one\"\r\nand\rtwo\n";
  const std::string quoted_row = AnswerLogRow(quoted);
  std::string lf_row = row;
  lf_row.replace(lf_row.size() - 2, 2, "\n");
  std::string cr_row = row;
  cr_row.replace(cr_row.size() - 2, 2, "\r");
  const std::string old_row = "2024-05-01T14:03:07+02:00,EXP,ANNA,1,1,2,true,20,y,y,true,812.000,0.81,1,2\r\n";
  const std::string header(kHeader);
  const std::string texts[] = {
      header + row + quoted_row + row,
      header + quoted_row + "\r\n" + header + lf_row + cr_row + cr_row + "\n" + row,
      header + row + quoted_row.substr(0, 40),                     // cut short inside the quotes
      header + row + row.substr(0, 31),                            // cut short
      header + row + row.substr(0, row.size() - 2),                // whole but for its line end
      header + row + quoted_row.substr(0, quoted_row.size() - 2),  // the same with quoted line breaks
      std::string(kFirstHeader) + old_row + row + old_row.substr(0, old_row.size() - 2),
      std::string(kSecondHeader) + row,
      header.substr(0, 20),
      header + row + "a,b\"c\r\n" + row,                        // a quote inside an unquoted field
      header + row + "\"a\"b,c\r\n",                            // text after a closing quote
      header + row + "\"a\"b,c",                                // the same in a last row that could be whole
      header + "a,b\r\n" + row + "x,\"y\r\n",                   // a short row, then a quote never closed
      header + "a,b\r\n" + row,                                 // a short row
      "subject,rt\r\n" + row,                                   // no header
      header + quoted_row.substr(0, 25) + "\r\n" + row + "\"",  // an open quote cut short, after a line end inside it
  };
  for (const std::string& text : texts) {
    // A size larger than the text gives a single piece, the reference for all the smaller ones.
    const std::string whole = ReadInPiecesOf(text, text.size() + 1);
    const auto parsed = ParseAnswerLog(text);
    // The reader and ParseAnswerLog must agree on whether the text is valid and, if it is not, on
    // the message.
    EXPECT_EQ(whole.starts_with("error"), !parsed) << text;
    if (!parsed) {
      EXPECT_EQ(whole, "error " + parsed.error().Message()) << text;
    }
    // At size 1 each pair of neighbouring bytes is split; the other sizes shift the cuts to
    // different places.
    for (const std::size_t size : {1, 2, 3, 5, 7, 64})
      EXPECT_EQ(ReadInPiecesOf(text, size), whole) << size << "\n" << text;
  }
  // A last row whose quoted field holds line breaks is whole once its quotes close.
  const auto unended = ParseAnswerLog(header + row + quoted_row.substr(0, quoted_row.size() - 2));
  ASSERT_TRUE(unended) << unended.error().Message();
  ASSERT_EQ(unended->rows.size(), 2u);
  // The row is kept, and ended being false records that its line end was not there.
  EXPECT_FALSE(unended->rows[1].ended);
  EXPECT_EQ(unended->rows[1].fields[AnswerLogColumn("slide_base")], quoted.slide_base);
  EXPECT_FALSE(unended->cut_short_line);
  // Faults and rows that are none: the first fault of the text comes before a bad row earlier in it.
  EXPECT_EQ(ReadInPiecesOf(header + "a,b\r\n" + row + "\"a\"b,c\r\n", 3), "error line 4: text after a closing quote");
  // Without a later quoting fault the short row itself is the error, named with its own line.
  EXPECT_EQ(ReadInPiecesOf(header + "a,b\r\n" + row, 3), "error line 2: 2 fields instead of 24");
  EXPECT_EQ(ReadInPiecesOf(header + row + "\"a\"b,c", 2), "error line 3: text after a closing quote");
  // A fault in the piece after the last line end is none when that piece is a row cut short.
  const std::string one_row = ReadInPiecesOf(header + row, 4);
  ASSERT_TRUE(one_row.ends_with("\ncut short at -"));
  // The same rows with the final dash replaced by 3, the line on which each piece below begins.
  const std::string one_row_then_cut = one_row.substr(0, one_row.size() - 1) + "3";
  // A quote still open at the end, line ends inside it or not, is such a piece too.
  for (const std::string& piece : {row.substr(0, 31), std::string("x,\"a\"b,\""), std::string("a,b\"c"),
                                   std::string("x,\"y\r\n"), std::string("x,\"y\r\nz,\r\n")}) {
    // Size 4 cuts each piece several times, while 4096 takes the whole text at once.
    for (const std::size_t size : {std::size_t{4}, std::size_t{4096}})
      EXPECT_EQ(ReadInPiecesOf(header + row + piece, size), one_row_then_cut) << piece;
  }
}

TEST(AnswerLogReaderTest, ReadsALogFileInBoundedPieces) {
  TempWorkspace workspace;
  // A subject with quotes and a comma makes every second row a quoted one, so cuts can fall in
  // quoted fields of the file as well.
  AnswerRow quoted = SampleRow();
  quoted.subject = "a \"b\", c";
  std::string text(kHeader);
  while (text.size() < 3 * 1024 * 1024) text += AnswerLogRow(SampleRow()) + AnswerLogRow(quoted);
  // The unfinished piece stands more than 3 MB into the file, so finding it proves that the
  // reading went on to the end.
  text += AnswerLogRow(SampleRow()).substr(0, 30);
  ASSERT_TRUE(files::WriteAtomically("answers.csv", text));
  std::vector<CsvRecord> rows;
  // The name differs from the file's only in its letter case and must still find it.
  const auto read = ReadAnswerLogFile("ANSWERS.CSV", [&rows](const LoggedRow& row) {
    // The views are copied into strings of the record, because the rows are compared after the
    // reading is over.
    rows.push_back(CsvRecord{row.line, {row.fields.begin(), row.fields.end()}, row.ended});
    return rows.size() < 5;  // no more wanted: the rest is still checked
  });
  ASSERT_TRUE(read) << read.error().Message();
  const auto parsed = ParseAnswerLog(text);
  ASSERT_TRUE(parsed);
  // The callback says false at the fifth row and must not be called again.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), parsed->rows.begin()));
  // Though no row was wanted after the fifth, the piece at the end is still found.
  EXPECT_EQ(read->cut_short_line, parsed->cut_short_line);
  // The first line comes back as it stands in the file, without its CR LF.
  EXPECT_EQ(read->first_line, std::string(kHeader.substr(0, kHeader.size() - 2)));
  // The added line end closes the piece, so it is now a row with too few fields. The open quote
  // after it is the new unfinished piece.
  ASSERT_TRUE(files::WriteAtomically("answers.csv", text + "\r\n\"x"));
  EXPECT_EQ(ReadAnswerLogFile("answers.csv", [](const LoggedRow&) { return true; }).error().line,
            parsed->rows.size() + 2)
      << "the piece is a short row once a line end follows it";
  const auto missing = ReadAnswerLogFile("none.csv", [](const LoggedRow&) { return true; });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().line, 0u);
  EXPECT_NE(missing.error().code, 0);
}

}  // namespace
}  // namespace kaze

namespace kaze {
namespace {

// A row described from the manifest names its objects and kind, and a mirror
// slide has its angle too; an older row, without a kind, is described by its
// same_object and angle_deg and, for the other slides, by the image numbers.
TEST(AnswerLogTrialTest, RowsNameTheirObjectsKindAndAngleAndOlderRowsAreCompleted) {
  AnswerRow mirror = SampleRow();
  mirror.image1 = 5;
  mirror.image2 = 50;
  mirror.correct_key = 'n';
  // The description decides the object columns, the kind and the angle: same_object is false, yet
  // the angle 100 is written, which a pair known by its numbers alone would not get.
  mirror.trial_kind = TrialDescription{"ob101", "ob105", TrialKind::kMirror, 100, false};
  const std::string text = AnswerLogRow(mirror);
  EXPECT_NE(text.find(",5,50,false,100,n,"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(",standard,false,ob101,ob105,mirror,/\r\n")) << text;
  AnswerRow pyramid = SampleRow();
  pyramid.image1 = 1;
  // By number, 1 and 5 would be the same object at 80 degrees. The description overrides that and
  // leaves the angle empty.
  pyramid.image2 = 5;  // one group of ten: the image-number rule would call it same
  pyramid.trial_kind = TrialDescription{"pyr", "ob101", TrialKind::kDifferent, std::nullopt, false};
  EXPECT_NE(AnswerLogRow(pyramid).find(",1,5,false,,y,"), std::string::npos);

  struct Case {
    const char* name;
    std::string row;  // a row of the current form but for its last field, key_pressed
    // Empty where the row must be refused; error then holds the expected reason.
    std::optional<TrialDescription> read;
    std::string error;
  };
  // Head, the four image columns and tail make 20 fields; each case adds object1, object2 and
  // kind, and the loop adds the key. Two bare commas at the end leave all three empty, as in an
  // older row.
  const std::string head = "t,EXP,ann,1,";
  const std::string tail = ",y,y,true,1.000,0.00,1,2,measured,1,,standard,false,";
  // In the expected descriptions the last member is false where the row names its kind and true
  // where the older columns had to supply it. Images 5 and 50 are fifth and tenth in their groups,
  // five steps of 20 degrees, hence the angle 100.
  const Case cases[] = {
      {"a mirror row", head + "5,50,false,100" + tail + "ob101,ob105,mirror",
       TrialDescription{"ob101", "ob105", TrialKind::kMirror, 100, false}, ""},
      {"a different row", head + "1,5,false," + tail + "pyr,ob101,different",
       TrialDescription{"pyr", "ob101", TrialKind::kDifferent, std::nullopt, false}, ""},
      {"an old same row", head + "3,7,true,80" + tail + ",,", TrialDescription{"", "", TrialKind::kSame, 80, true}, ""},
      {"an old mirror row by number", head + "5,50,false," + tail + ",,",
       TrialDescription{"", "", TrialKind::kMirror, 100, true}, ""},
      {"an old row of two unpaired groups", head + "1,11,false," + tail + ",,",
       TrialDescription{"", "", TrialKind::kDifferent, std::nullopt, true}, ""},
      {"an unknown kind", head + "1,2,true,20" + tail + "a,a,alike", std::nullopt,
       "kind \"alike\" is not same, mirror or different"},
      {"a mirror without an angle", head + "1,2,false," + tail + "a,b,mirror", std::nullopt,
       "angle_deg \"\" is not an angle from 0 to 180"},
      {"an angle past 180", head + "1,2,true,190" + tail + "a,a,same", std::nullopt,
       "angle_deg \"190\" is not an angle from 0 to 180"},
      {"an old row with a bad image", head + "x,2,false," + tail + ",,", std::nullopt,
       "image1 is \"x\", not an image number"},
  };
  for (const Case& c : cases) {
    const auto log = ParseAnswerLog(std::string(kHeader) + c.row + ",/\r\n");
    // Even the rows with a bad kind, angle or image parse: the parser counts fields, and their
    // meaning is checked by LoggedTrial.
    ASSERT_TRUE(log) << c.name << ": " << log.error().Message();
    const CsvRecord& record = log->rows.at(0);
    // These views point into the strings of log, which must stay alive until the trial has been
    // read.
    const std::vector<std::string_view> fields(record.fields.begin(), record.fields.end());
    const auto trial = LoggedTrial(fields);
    if (c.read) {
      ASSERT_TRUE(trial) << c.name << ": " << trial.error().reason;
      EXPECT_EQ(*trial, *c.read) << c.name;
    } else {
      ASSERT_FALSE(trial) << c.name;
      EXPECT_EQ(trial.error().reason, c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace kaze
