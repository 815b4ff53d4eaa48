// Numbers typed at prompts and written by hand: what reads as what.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/NumberRead.h"

namespace kaze {
namespace {

// Only a text that is a number to its last character counts; anything else gives 0, just as an
// empty one does. Leading blanks and tabs are skipped, but a trailing blank spoils the number: "
// -7" gives -7, "5 " gives 0. Numbers out of range go to the nearer end, so "40000" gives 32767.
TEST(NumberRead, Integers) {
  const struct {
    std::string text;
    std::int16_t value;
  } cases[] = {
      {"12", 12},
      {"  -7", -7},
      {"+5", 5},
      {"\t3", 3},
      {"", 0},
      {"   ", 0},
      {"1.5", 0},
      {"12a", 0},
      {"-", 0},
      {"+-5", 0},
      {"5 ", 0},
      {"0x10", 0},
      {"32767", 32767},
      {"40000", 32767},
      {"-32768", -32768},
      {"-99999", -32768},
      {"99999999999999999999999", 32767},
      {"-99999999999999999999999", -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInteger16(c.text), c.value) << '"' << c.text << '"';
}

// Overflow is not held at an end as with integers: "1e999" gives 0.0. A point needs a digit on at
// least one side, so ".5" and "5." read but "." does not.
TEST(NumberRead, Reals) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"1.5", 1.5},   {" -0.25", -0.25}, {"+2", 2.0},    {".5", 0.5},  {"5.", 5.0},
      {"1e2", 100.0}, {"", 0.0},         {"abc", 0.0},   {"1,5", 0.0}, {"inf", 0.0},
      {"nan", 0.0},   {"1e", 0.0},       {"1e999", 0.0}, {"+-1", 0.0}, {".", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadReal(c.text), c.value) << '"' << c.text << '"';
}

// Tokens of data files: no number is no value (never 0), and nothing around the token is skipped.
TEST(NumberRead, StrictTokens) {
  EXPECT_EQ(ParseInteger("-12"), -12);
  EXPECT_EQ(ParseInteger("+7"), 7);
  // Too many digits are still a number here, held at the 64-bit end.
  EXPECT_EQ(ParseInteger("99999999999999999999999"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ParseInteger("-99999999999999999999999"), std::numeric_limits<std::int64_t>::min());
  // " 1" has no value here, though ReadInteger16 skips leading blanks.
  for (const char* bad : {"", " 1", "1 ", "1.5", "-", "0x10", "+-5", "12a"}) {
    EXPECT_EQ(ParseInteger(bad), std::nullopt) << '"' << bad << '"';
  }
  EXPECT_EQ(ParseReal("1.52"), 1.52);
  EXPECT_EQ(ParseReal("-.5"), -0.5);
  EXPECT_EQ(ParseReal("1e2"), 100.0);
  // Unlike the long integers above, "1e999" is no value at all.
  for (const char* bad : {"", " 1", "1 ", "inf", "nan", "1e999", "1,5", "."}) {
    EXPECT_EQ(ParseReal(bad), std::nullopt) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace kaze
