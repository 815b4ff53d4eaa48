// Text cells a spreadsheet would take for a formula: written after an
// apostrophe, read back as they were; numbers and other texts as they are.
#include <gtest/gtest.h>

#include <string>

#include "platform/CellText.h"
#include "platform/Csv.h"

namespace kaze {
namespace {

TEST(CellText, FormulaTextsAreNeutralisedAndReadBackAsTheyWere) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+1+2", "'+1+2"},
      {"-1+2", "'-1+2"},
      {"@SUM(1,2)", "'@SUM(1,2)"},
      {"-", "'-"},
      {"'=x", "''=x"},  // apostrophes already before a formula: one more
      {"''@x", "'''@x"},
      {"'-5", "''-5"},
      {"-12.5", "-12.5"},  // numbers are no formulas
      {"+3", "+3"},
      {"-0.5e-3", "-0.5e-3"},
      {"-.5", "-.5"},
      {"1e5", "1e5"},
      {"-1e", "'-1e"},
      {"-e5", "'-e5"},
      {"'ann", "'ann"},  // an apostrophe before anything else stays as it is
      {"'", "'"},
      {"ann", "ann"},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeutralisedCell(c.text), c.written) << c.text;
    EXPECT_EQ(OriginalCell(NeutralisedCell(c.text)), c.text) << c.text;
  }
}

TEST(CellText, CsvFieldsAreNeutralisedBeforeTheyAreQuoted) {
  EXPECT_EQ(CsvField("=SUM(1,2)"), "\"'=SUM(1,2)\"");
  EXPECT_EQ(CsvLine({"=1", "-2", "x"}), "'=1,-2,x\r\n");
}

TEST(CellText, ATsvCellHasNoTabAndNoLineBreak) {
  const struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"a\tb", "a b"}, {"two\r\nlines", "two  lines"}, {"one\nrow", "one row"}, {"=1\t2", "'=1 2"}, {"ann", "ann"},
  };
  for (const auto& c : cases) EXPECT_EQ(TsvCell(c.text), c.cell) << c.text;
}

}  // namespace
}  // namespace kaze
