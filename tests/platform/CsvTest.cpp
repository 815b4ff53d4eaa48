// The one RFC 4180 reader and writer: quoted fields, the line each record
// starts on, records cut short at the end, and errors naming their line.
#include "platform/Csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaze {
namespace {

using Fields = std::vector<std::string>;

TEST(ParseCsvTest, QuotedFieldsHoldCommasQuotesAndLineBreaks) {
  const auto records = ParseCsv("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",,x\nlast,row");
  ASSERT_TRUE(records) << records.error().Message();
  EXPECT_EQ(*records, (std::vector<CsvRecord>{{1, {"a", "b,c", "say \"hi\""}, true},
                                              {2, {"two\r\nlines", "", "x"}, true},
                                              {4, {"last", "row"}, false}}));
  EXPECT_TRUE(ParseCsv("")->empty());
  EXPECT_EQ(*ParseCsv("x\ny,\r\n"), (std::vector<CsvRecord>{{1, {"x"}, true}, {2, {"y", ""}, true}}));
}

// A spreadsheet's CR-only file reads like the CR LF file it was.
TEST(ParseCsvTest, ALoneCarriageReturnEndsALineToo) {
  EXPECT_EQ(*ParseCsv("a,b\rc\r\nd\r"),
            (std::vector<CsvRecord>{{1, {"a", "b"}, true}, {2, {"c"}, true}, {3, {"d"}, true}}));
  EXPECT_EQ(*ParseCsv("\"x\ry\"\r"), (std::vector<CsvRecord>{{1, {"x\ry"}, true}}));
}

TEST(ParseCsvTest, MalformedTextIsAnErrorNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {Case{"a,b\r\nc,\"open\r\nstill open", "line 2: a quoted field without its closing quote"},
                       Case{"a\r\nb\"c", "line 2: a quote inside an unquoted field"},
                       Case{"\"two\nlines\"b", "line 2: text after a closing quote"},
                       Case{"a\r\n\"x\"y\r\n", "line 2: text after a closing quote"}}) {
    const auto records = ParseCsv(c.text);
    ASSERT_FALSE(records) << c.text;
    EXPECT_EQ(records.error().Message(), c.error);
  }
}

TEST(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField("a,\"b\""), "\"a,\"\"b\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(CsvField("plain"), "plain");
  const Fields fields = {"run, with \"quotes\"", "", "x\r\ny", "1.00"};
  const std::string line = CsvLine(fields);
  EXPECT_EQ(line, "\"run, with \"\"quotes\"\"\",,\"x\r\ny\",1.00\r\n");
  const auto back = ParseCsv(line);  // what is written reads back the same
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front().fields, fields);
  EXPECT_TRUE(back->front().ended);
}

}  // namespace
}  // namespace kaze
