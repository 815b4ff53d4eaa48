// Numbers as text: integers in fields, with leading zeros, and fixed-point reals.
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kaze {
namespace {

TEST(NumberFormatTest, IntegerInAFieldIsRightAlignedWithBlanks) {
  EXPECT_EQ(FormatInteger(1, 2), " 1");
  EXPECT_EQ(FormatInteger(12, 2), "12");
  EXPECT_EQ(FormatInteger(123, 2), "123");  // wider when the number needs it
  EXPECT_EQ(FormatInteger(-3, 4), "  -3");
  EXPECT_EQ(FormatInteger(0, 0), "0");
}

TEST(NumberFormatTest, DigitsAreFilledWithLeadingZeros) {
  EXPECT_EQ(FormatDigits(7, 2), "07");
  EXPECT_EQ(FormatDigits(12, 2), "12");
  EXPECT_EQ(FormatDigits(152, 4), "0152");
  EXPECT_EQ(FormatDigits(0, 3), "000");
  EXPECT_EQ(FormatDigits(12345, 4), "12345");
  EXPECT_EQ(FormatDigits(-5, 3), "-005");
}

TEST(NumberFormatTest, FixedPointHasItsDecimalsAndMinimumWidth) {
  EXPECT_EQ(FormatFixed(0.5, 3, 2), "0.50");
  EXPECT_EQ(FormatFixed(12.346, 3, 2), "12.35");
  EXPECT_EQ(FormatFixed(1.5, 6, 2), "  1.50");
}

TEST(NumberFormatTest, ByteCountsTooLongForTheirPlaceTakeAUnit) {
  const struct {
    std::int64_t bytes;
    std::size_t max_length;
    const char* shown;
  } cases[] = {
      {21716254720, 6, "21.7G"},                             // free memory on a 32 GB machine, in the panel's 6 places
      {82900156416, 8, "82.9G"},                             // free disk in the panel's 8 places
      {829001564160, 8, "829G"}, {12345678, 8, "12345678"},  // fits: stays in bytes
      {123456, 6, "123456"},     {1234567, 6, "1.2M"},
      {999499, 5, "999k"},       {99960, 4, "100k"},  // 99.96 k rounds past one decimal's room
      {999600, 5, "1.0M"},                            // 999.6 k would round to 1000 k: the next unit
      {1000, 3, "1.0k"},         {-1, 1, "-1"},       // an unknown size stays as it is
      {INT64_MAX, 6, "9.2E"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteCount(c.bytes, c.max_length), c.shown) << c.bytes;
}

}  // namespace
}  // namespace kaze
