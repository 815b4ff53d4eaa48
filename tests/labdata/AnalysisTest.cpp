// The rotation analysis against figures worked out by hand for a small log.
#include <gtest/gtest.h>

#include <string>

#include "labdata/RotationAnalysis.h"
#include "protocol/AnswerLog.h"

namespace kaze::labdata {
namespace {

// Builds small answer logs as CSV text and checks what the analysis makes of them. The tests join
// a header and lines from Row, and Analysed parses the text and passes its rows to Analyse. They
// then compare counts, means and fitted lines, in places also the printed table and CSV. HandLog
// serves several tests, so a changed row there shifts expected figures in each of them. Cases that
// expect an error call ParseAnswerLog and Analyse directly, because Analysed expects both to
// succeed.
constexpr const char* kHeader =
    "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    "is_correct,rt_ms,stored_time,onset_ns,key_ns";

// One row: subject, same object, angle, answer, correct, rt (and the session's start and slide base).
std::string Row(const std::string& subject, bool same, const std::string& angle, const std::string& answer,
                bool correct, const std::string& rt, const std::string& started = "2024-05-01T14:03:07+02:00",
                const std::string& base = "\"M\"\"R\"") {
  // The fields follow the order of kHeader, fifteen in all. The subject gets its quotes here, but
  // base goes in as given, so a caller passes it already in CSV form: the default is the quoted
  // field for M"R. Later tests cut off the closing \r\n, exactly two characters, to append more
  // columns.
  return started + "," + base + ",\"" + subject + "\",1,1,4," + (same ? "true," : "false,") + angle + ",y," + answer +
         "," + (correct ? "true," : "false,") + rt + ",1.00,1000,2000\r\n";
}

// ANNA: 0 deg 1000 and 1200 correct; 60 deg 1400, 1600, 2000 correct and one wrong;
// 120 deg 2100 correct; 180 deg only a wrong answer. BEN: 0 deg 800, 180 deg 1700.
// A different-object row and an ESC row are not trials.
std::string HandLog() {
  return std::string(kHeader) + "\r\n" + Row("ANNA", true, "0", "y", true, "1000.000") +
         Row("ANNA", true, "0", "y", true, "1200.000") + Row("ANNA", true, "60", "y", true, "1400.000") +
         Row("ANNA", true, "60", "y", true, "1600.000") + Row("ANNA", true, "60", "y", true, "2000.000") +
         Row("ANNA", true, "60", "n", false, "900.000") + Row("ANNA", true, "120", "y", true, "2100.000") +
         Row("ANNA", true, "180", "n", false, "3000.000") + Row("ANNA", false, "", "n", true, "500.000") +
         Row("BEN", true, "0", "y", true, "800.000") + Row("BEN", true, "180", "y", true, "1700.000") +
         Row("BEN", true, "40", "ESC", false, "300.000");
}

Analysis Analysed(const std::string& text, std::optional<std::string> subject = std::nullopt) {
  const auto log = ParseAnswerLog(text);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. The
  // streamed text is evaluated only when the check fails, so error() is not called on a good
  // result.
  EXPECT_TRUE(log.has_value()) << log.error().Message();
  auto analysis = Analyse(log->rows, subject);
  EXPECT_TRUE(analysis.has_value()) << analysis.error().Message();
  return *analysis;
}

TEST(RotationAnalysis, PerSubjectFiguresAsWorkedOutByHand) {
  const Analysis a = Analysed(HandLog());
  ASSERT_EQ(a.subjects.size(), 2u);
  const SeriesFigures& anna = a.subjects[0];
  EXPECT_EQ(anna.subject, "ANNA");
  // The index is the angle divided by 20: 0 deg is entry 0, 60 deg entry 3 and 180 deg entry 9.
  EXPECT_EQ(anna.angles[0].trials, 2);
  EXPECT_DOUBLE_EQ(*anna.angles[0].MeanMs(), 1100.0);
  EXPECT_DOUBLE_EQ(*anna.angles[0].MedianMs(), 1100.0);
  EXPECT_EQ(anna.angles[3].trials, 4);
  EXPECT_EQ(anna.angles[3].correct, 3);
  EXPECT_DOUBLE_EQ(*anna.angles[3].Accuracy(), 0.75);
  // Only correct answers give times: (1400 + 1600 + 2000) / 3. The wrong answer's 900 ms counts
  // towards the four trials and the accuracy, not towards the mean.
  EXPECT_NEAR(*anna.angles[3].MeanMs(), 5000.0 / 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(*anna.angles[3].MedianMs(), 1600.0);
  // The deviation is the sample one, with n - 1: the squared differences from 1666.67 sum to
  // 186666.67, half of that has the root 305.505, and dividing by the root of 3 gives 176.383.
  EXPECT_NEAR(*anna.angles[3].StandardErrorMs(), 176.38342, 1e-4);
  // 180 degrees: one trial, no correct answer, so no time and no point of the line.
  EXPECT_EQ(anna.angles[9].trials, 1);
  EXPECT_DOUBLE_EQ(*anna.angles[9].Accuracy(), 0.0);
  EXPECT_FALSE(anna.angles[9].MeanMs());
  EXPECT_FALSE(anna.angles[9].MedianMs());
  EXPECT_EQ(anna.angles[1].trials, 0);
  EXPECT_FALSE(anna.angles[1].Accuracy());
  // Through (0, 1100), (60, 1666.67), (120, 2100): sxx 7200, sxy 60000.
  const auto fit = anna.Fit();
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->points, 3);
  EXPECT_NEAR(fit->slope_ms_per_deg, 60000.0 / 7200.0, 1e-9);
  // The line goes through the angle means, each with equal weight however many trials it holds.
  // Their mean is 1622.22 at the mean angle 60, so the intercept is 1622.22 - 60 x 8.3333 =
  // 1122.22.
  EXPECT_NEAR(fit->intercept_ms, 1122.2222222, 1e-6);
  EXPECT_NEAR(*fit->r_squared, 0.99410898, 1e-7);

  const auto ben = a.subjects[1].Fit();  // two points: the line through them
  ASSERT_TRUE(ben);
  EXPECT_NEAR(ben->slope_ms_per_deg, 5.0, 1e-12);
  EXPECT_NEAR(ben->intercept_ms, 800.0, 1e-9);
  EXPECT_NEAR(*ben->r_squared, 1.0, 1e-12);
  EXPECT_EQ(a.different_object_rows, 1u);
  EXPECT_EQ(a.non_answers_left_out, 1u);
  EXPECT_EQ(a.practice_rows_left_out, 0u) << "a log begun before the phase column has only measured rows";
}

TEST(RotationAnalysis, PooledFiguresTakeEveryTrial) {
  const Analysis a = Analysed(HandLog());
  const SeriesFigures& pooled = a.pooled;
  EXPECT_EQ(pooled.angles[0].trials, 3);
  // Pooling takes the single times, not the subjects' means: (1000 + 1200 + 800) / 3 = 1000, where
  // averaging ANNA's 1100 and BEN's 800 would give 950.
  EXPECT_DOUBLE_EQ(*pooled.angles[0].MeanMs(), 1000.0);
  EXPECT_DOUBLE_EQ(*pooled.angles[0].MedianMs(), 1000.0);
  EXPECT_NEAR(*pooled.angles[0].StandardErrorMs(), 115.470054, 1e-5);
  EXPECT_EQ(pooled.angles[9].trials, 2);
  EXPECT_EQ(pooled.angles[9].correct, 1);
  // ANNA's wrong answer adds a trial but no time, so BEN's 1700 alone is the mean. It gives the
  // pooled line a point at 180 degrees that ANNA's own line lacks.
  EXPECT_DOUBLE_EQ(*pooled.angles[9].MeanMs(), 1700.0);
  // Through (0, 1000), (60, 1666.67), (120, 2100), (180, 1700): sxx 18000, sxy 76000.
  const auto fit = pooled.Fit();
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->slope_ms_per_deg, 76000.0 / 18000.0, 1e-9);
  EXPECT_NEAR(fit->intercept_ms, 1236.6666667, 1e-6);
  EXPECT_NEAR(*fit->r_squared, 0.51479501, 1e-7);
}

TEST(RotationAnalysis, OneSubjectAndTheTableAndCsv) {
  const Analysis a = Analysed(HandLog(), "BEN");
  ASSERT_EQ(a.subjects.size(), 1u);
  EXPECT_EQ(a.subjects[0].subject, "BEN");
  const std::string table = FormatAnalysisTable(a, false);
  EXPECT_NE(table.find("Subject BEN"), std::string::npos);
  EXPECT_NE(table.find("rt = 800.0 ms + 5.000 ms/deg x angle, r2 = 1.0000 (2 angles)"), std::string::npos) << table;
  EXPECT_EQ(table.find("pooled"), std::string::npos);

  const std::string csv = FormatAnalysisCsv(Analysed(HandLog()), true);
  // Three values here are not checked elsewhere. 7.222222 is the slope without the 0 degree point,
  // (2100 - 1666.67) / 60. -0.018518519 is the squared term of a parabola through the three means,
  // (1100 - 2 x 1666.67 + 2100) / 7200. 2222.222 is the mean time divided by the accuracy,
  // 1666.667 / 0.75.
  EXPECT_NE(
      csv.find("subject,ANNA,60,4,3,0.750000,1666.667,1600.000,176.383,1122.222,8.333333,0.994109,,,,,,,,7.222222,,,"
               "-0.018518519,,,,,2222.222,,,,,none\r\n"),
      std::string::npos)
      << csv;
  // With no correct answer the time fields stay empty rather than zero, and so does the time
  // divided by accuracy. The figures of the fit belong to the whole series and are repeated on
  // this row too.
  EXPECT_NE(
      csv.find("subject,ANNA,180,1,0,0.000000,,,,1122.222,8.333333,0.994109,,,,,,,,7.222222,,,-0.018518519,,,,,,,,,,"
               "none\r\n"),
      std::string::npos);
  // Pooled rows have an empty subject field. Without 0 degrees the slope is (1700 - 1666.67) / 120
  // = 0.277778.
  EXPECT_NE(csv.find("pooled,,0,3,3,1.000000,1000.000,1000.000,115.470,1236.667,4.222222,0.514795,,,,,,,,0.277778,,,"
                     "-0.074074074,,,,,1000.000,,,,,none\r\n"),
            std::string::npos);

  const auto log = ParseAnswerLog(HandLog());
  EXPECT_EQ(Analyse(log->rows, std::string("NOBODY")).error().Message(), "no row of the subject \"NOBODY\"");
}

TEST(RotationAnalysis, PracticeRowsOfALaterLogAreLeftOut) {
  std::string log = std::string(kHeader) + ",phase,trial,order_seed,key_map\r\n";
  const auto with = [](std::string row, const char* phase) {
    // Drops the row's \r\n so that the new fields land on the same line; the line end is put back
    // after them. The empty field is order_seed.
    row.resize(row.size() - 2);
    return row + "," + phase + ",1,,standard\r\n";
  };
  log += with(Row("ANNA", true, "0", "y", true, "1000.000"), "measured");
  log += with(Row("ANNA", true, "0", "y", true, "9000.000"), "practice");
  log += with(Row("ANNA", true, "20", "y", true, "1500.000"), "measured");
  const Analysis a = Analysed(log);
  EXPECT_EQ(a.practice_rows_left_out, 1u);
  EXPECT_EQ(a.subjects[0].angles[0].trials, 1);
  // With the practice row's 9000 ms counted, the mean would be 5000.
  EXPECT_DOUBLE_EQ(*a.subjects[0].angles[0].MeanMs(), 1000.0);
  EXPECT_NE(FormatAnalysisTable(a, true).find("Practice rows left out: 1"), std::string::npos);
}

// A trial during which F1 showed the help is left out and counted, whatever
// its phase; a help_shown that is neither true nor false is an error.
TEST(RotationAnalysis, TrialsWithTheHelpShownAreLeftOut) {
  std::string log = std::string(kHeader) + ",phase,trial,order_seed,key_map,help_shown\r\n";
  const auto with = [](std::string row, const char* help_shown) {
    row.resize(row.size() - 2);
    return row + ",measured,1,,standard," + help_shown + "\r\n";
  };
  log += with(Row("ANNA", true, "0", "y", true, "1000.000"), "false");
  log += with(Row("ANNA", true, "0", "y", true, "7000.000"), "true");
  log += with(Row("ANNA", true, "20", "n", false, "900.000"), "true");
  log += with(Row("ANNA", true, "20", "y", true, "1500.000"), "false");
  const Analysis a = Analysed(log);
  EXPECT_EQ(a.help_rows_left_out, 2u);
  EXPECT_EQ(a.practice_rows_left_out, 0u);
  EXPECT_EQ(a.subjects[0].angles[0].trials, 1);
  EXPECT_DOUBLE_EQ(*a.subjects[0].angles[0].MeanMs(), 1000.0);
  EXPECT_EQ(a.subjects[0].angles[1].trials, 1) << "the wrong answer after the help is no trial either";
  EXPECT_NE(FormatAnalysisTable(a, true).find("Rows with help shown left out: 2\n"), std::string::npos);
  EXPECT_EQ(Analysed(HandLog()).help_rows_left_out, 0u) << "an old log's rows had no help marked";

  const auto bad = ParseAnswerLog(log + with(Row("ANNA", true, "0", "y", true, "1.0"), "yes"));
  ASSERT_TRUE(bad.has_value());
  const auto analysis = Analyse(bad->rows, std::nullopt);
  ASSERT_FALSE(analysis.has_value());
  EXPECT_EQ(analysis.error().Message(), "line 6: help_shown is \"yes\", not true or false");
}

// A subject who pressed q withdrew: the program discarded those answers, so
// every row of that session (practice rows too) stays out of the figures.
// Another session of the same subject, or the same start on another slide
// base, is a session of its own and counts.
TEST(RotationAnalysis, EverySessionEndedWithQIsLeftOut) {
  const std::string later = "2024-05-02T09:00:00+02:00";
  std::string log = std::string(kHeader) + "\r\n";
  log += Row("ANNA", true, "0", "y", true, "1000.000");
  log += Row("CARL", true, "0", "y", true, "9000.000", later);  // withdrawn below
  log += Row("CARL", true, "20", "n", false, "9000.000", later);
  log += Row("CARL", false, "", "y", true, "9000.000", later);
  // The q comes after the session's other rows, so they can be judged only once the whole session
  // is known.
  log += Row("CARL", true, "40", "q", false, "100.000", later);
  log += Row("CARL", true, "0", "y", true, "1200.000");                  // his earlier session
  log += Row("CARL", true, "0", "y", true, "1400.000", later, "OTHER");  // same start, another base
  log += Row("DORA", true, "0", "y", true, "8000.000", later);           // withdrawn at once, second session of the day
  log += Row("DORA", true, "0", "q", false, "50.000", later);
  const Analysis a = Analysed(log);
  // CARL and DORA share the start and the slide base here, so the count of 2 holds only if the
  // subject is also part of what tells sessions apart.
  EXPECT_EQ(a.withdrawn_sessions_left_out, 2u);
  // Four rows of CARL and two of DORA, the q rows included.
  EXPECT_EQ(a.withdrawn_rows_left_out, 6u);
  // CARL's different-object row and the q rows are counted as withdrawn only, so no row is counted
  // under two reasons.
  EXPECT_EQ(a.different_object_rows, 0u);
  EXPECT_EQ(a.non_answers_left_out, 0u);
  ASSERT_EQ(a.subjects.size(), 2u);
  EXPECT_EQ(a.subjects[1].subject, "CARL");
  EXPECT_EQ(a.subjects[1].angles[0].trials, 2);
  // From the two sessions he finished: (1200 + 1400) / 2.
  EXPECT_DOUBLE_EQ(*a.subjects[1].angles[0].MeanMs(), 1300.0);
  EXPECT_EQ(a.subjects[1].angles[1].trials, 0);
  EXPECT_EQ(a.pooled.angles[0].trials, 3);
  EXPECT_NE(FormatAnalysisTable(a, true).find("Sessions ended with q (subject withdrew) left out: 2 (6 rows)\n"),
            std::string::npos);

  // The counts cover the chosen subject only, so CARL's withdrawn session is not in them. Unlike
  // an unknown name, a subject whose rows are all left out gives an empty result, not an error.
  const Analysis dora = Analysed(log, "DORA");  // her rows are all left out, but she has rows
  EXPECT_EQ(dora.withdrawn_sessions_left_out, 1u);
  EXPECT_EQ(dora.withdrawn_rows_left_out, 2u);
  EXPECT_TRUE(dora.subjects.empty());
}

TEST(RotationAnalysis, BadRowsNameTheirLine) {
  struct Case {
    std::string row;
    std::string message;
  };
  const Case cases[] = {
      {Row("ANNA", true, "190", "y", true, "1000.000"), "line 3: angle_deg \"190\" is not an angle from 0 to 180"},
      {Row("ANNA", true, "0", "y", true, "fast"), "line 3: rt_ms \"fast\" is not a time in milliseconds"},
      {Row("ANNA", true, "0", "y", true, "-5"), "line 3: rt_ms \"-5\""},
  };
  for (const Case& c : cases) {
    const auto log = ParseAnswerLog(std::string(kHeader) + "\r\n" + Row("ANNA", true, "0", "y", true, "1.0") + c.row);
    ASSERT_TRUE(log.has_value());
    const auto analysis = Analyse(log->rows, std::nullopt);
    ASSERT_FALSE(analysis.has_value()) << c.row;
    // rfind from position 0 matches only at the start, so c.message may be just the beginning of
    // the full message, as in the last case.
    EXPECT_EQ(analysis.error().Message().rfind(c.message, 0), 0u) << analysis.error().Message();
  }
}

}  // namespace
}  // namespace kaze::labdata
