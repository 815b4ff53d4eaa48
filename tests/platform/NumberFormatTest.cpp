// Numbers as text: integers in fields, with leading zeros, and fixed-point reals.
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kaze
