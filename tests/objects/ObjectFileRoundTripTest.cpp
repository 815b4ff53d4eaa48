// Round trips of the object base file on random bases: what the reader accepts,
// written and read again, is the same base.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "objects/ObjectFile.h"

namespace kaze {
namespace {

constexpr int kBases = 1000;

// Printable characters, spaces included, as people type names.
std::string RandomName(std::mt19937& random) {
  // Both bounds are included, and the name has the full five characters, so no padding on reading
  // can make it differ from the original.
  std::uniform_int_distribution<int> printable(' ', '~');
  std::string name;
  for (int i = 0; i < 5; ++i) name += static_cast<char>(printable(random));
  return name;
}

// Reals as the file holds them: hundredths, here within a million.
double RandomReal(std::mt19937& random) {
  // Drawn as whole hundredths and divided once, so the value is the double nearest to its
  // two-decimal text and can be compared exactly after reading.
  std::uniform_int_distribution<std::int64_t> hundredths(-100'000'000, 100'000'000);
  std::bernoulli_distribution small(0.5);
  // The remainder brings about half of the values within 9.99 of zero and keeps the sign: -123456
  // becomes -456, which is -4.56. Without it, small numbers would hardly ever come up.
  const std::int64_t h = small(random) ? hundredths(random) % 1000 : hundredths(random);
  return static_cast<double>(h) / 100.0;
}

std::int16_t RandomInteger(std::mt19937& random) {
  return static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
}

// Builds a plain ObjectList, not an ObjectBase, so equal names would not be refused. Any of the
// counts can be zero, so empty bases and definitions with empty vertex, surface or part lists come
// up too. Surface and part numbers need not refer to anything that exists, since the file is read
// here without being drawn.
ObjectList RandomBase(std::mt19937& random) {
  std::uniform_int_distribution<int> count(0, 6), definitions(0, 8);
  ObjectList base;
  for (int d = definitions(random); d > 0; --d) {
    auto def = std::make_unique<ObjectDef>();
    def->Name = RandomName(random);
    for (int v = count(random); v > 0; --v) {
      def->Vertices.push_back({RandomReal(random), RandomReal(random), RandomReal(random)});
    }
    for (int s = count(random) * 3; s > 0; --s) def->Surfaces.push_back({RandomInteger(random)});
    for (int p = count(random) / 2; p > 0; --p) {
      // A braced list is evaluated from left to right, so the random numbers are drawn in a fixed
      // order.
      def->Parts.push_back({ShortName(RandomName(random)), RandomInteger(random), RandomInteger(random),
                            RandomInteger(random), RandomReal(random), RandomReal(random), RandomReal(random)});
    }
    base.push_back(std::move(def));
  }
  return base;
}

// A different size leaves this function at once, before the loop could index past the shorter
// list. The definitions are compared by content, not by pointer.
void ExpectSameBase(const ObjectList& read, const ObjectList& expected, int seed) {
  ASSERT_EQ(read.size(), expected.size()) << "base " << seed;
  for (std::size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(*read[i], *expected[i]) << "base " << seed << ", definition " << i;
}

TEST(ObjectFileRoundTrip, RandomBasesReadBackTheSame) {
  for (int seed = 0; seed < kBases; ++seed) {
    // Each base has its own generator, so the seed named in a failure is enough to build that one
    // base again.
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    const ObjectList base = RandomBase(random);
    const auto again = ParseObjectFile(FormatObjectFile(base));
    ASSERT_TRUE(again.has_value()) << "base " << seed << ": " << again.error().Message();
    ExpectSameBase(*again, base, seed);
  }
}

// Files written by hand read in more forms than Save writes: exponents, signs,
// no decimals, several blanks, tabs. Whatever such a file reads as, written and
// read again, is that base with its reals rounded to hundredths, and from then
// on the very same base.
std::string HandWrittenReal(std::mt19937& random) {
  // With n = 12345 the forms are "12345", "-12345.345", "+.12345", "45e0" and "12345.". The
  // largest exponent form is 99e4, so the values stay below a million in size.
  std::uniform_int_distribution<int> form(0, 4), digits(0, 99999);
  const int n = digits(random);
  switch (form(random)) {
    case 0: return std::to_string(n);
    case 1: return "-" + std::to_string(n) + "." + std::to_string(n % 1000);
    case 2: return "+." + std::to_string(n);
    case 3: return std::to_string(n % 100) + "e" + std::to_string(n % 5);
    default: return std::to_string(n) + ".";
  }
}

std::string Blank(std::mt19937& random) {
  const char* blanks[] = {" ", "  ", "\t", " \t "};
  return blanks[std::uniform_int_distribution<int>(0, 3)(random)];
}

// Writes four lines for each definition: name, vertex coordinates, surface numbers and parts. The
// name is cut to between none and five characters, so short and empty name lines occur.
// Coordinates come in multiples of three, so no vertex is left incomplete.
std::string HandWrittenFile(std::mt19937& random) {
  std::uniform_int_distribution<int> count(0, 5), integer(-32768, 32767);
  std::string text;
  for (int d = count(random); d > 0; --d) {
    text += RandomName(random).substr(0, static_cast<std::size_t>(count(random))) + "\r\n";
    for (int v = count(random) * 3; v > 0; --v) text += Blank(random) + HandWrittenReal(random);
    text += "\r\n";
    for (int s = count(random); s > 0; --s) text += Blank(random) + std::to_string(integer(random));
    text += "\r\n";
    for (int p = count(random) / 2; p > 0; --p) {
      // One space and not Blank() before the name: a random name may itself begin with spaces, and
      // further blanks could not be told from it.
      text += " " + RandomName(random);
      for (int r = 0; r < 3; ++r) text += Blank(random) + std::to_string(integer(random) % 720);
      for (int o = 0; o < 3; ++o) text += Blank(random) + HandWrittenReal(random);
    }
    text += "\r\n";
  }
  return text;
}

// Three readings are compared. The second may differ from the first by the rounding to hundredths,
// as when 0.12345 is written as 0.12. The third must equal the second exactly, because numbers
// already rounded have nothing left to lose.
TEST(ObjectFileRoundTrip, HandWrittenFilesReadBackRoundedToHundredths) {
  for (int seed = 0; seed < kBases; ++seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    const auto first = ParseObjectFile(HandWrittenFile(random));
    ASSERT_TRUE(first.has_value()) << "file " << seed << ": " << first.error().Message();
    const std::string written = FormatObjectFile(*first);
    const auto second = ParseObjectFile(written);
    ASSERT_TRUE(second.has_value()) << "file " << seed;
    // The sizes are asserted before the loops, here and below, because the same index is used on
    // both bases.
    ASSERT_EQ(second->size(), first->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
      const ObjectDef& a = *(*first)[i];
      const ObjectDef& b = *(*second)[i];
      EXPECT_EQ(b.Name, a.Name);
      EXPECT_EQ(b.Surfaces, a.Surfaces);
      ASSERT_EQ(b.Vertices.size(), a.Vertices.size());
      for (std::size_t v = 0; v < a.Vertices.size(); ++v) {
        // Half a hundredth is the most that rounding can move a value, and the 1e-9 allows for the
        // error of the doubles themselves.
        EXPECT_NEAR(b.Vertices[v].X, a.Vertices[v].X, 0.005 + 1e-9);
        EXPECT_NEAR(b.Vertices[v].Y, a.Vertices[v].Y, 0.005 + 1e-9);
        EXPECT_NEAR(b.Vertices[v].Z, a.Vertices[v].Z, 0.005 + 1e-9);
      }
      ASSERT_EQ(b.Parts.size(), a.Parts.size());
      for (std::size_t p = 0; p < a.Parts.size(); ++p) {
        EXPECT_EQ(b.Parts[p].Name, a.Parts[p].Name);
        // The parentheses around the braces keep the macro from taking the commas inside as
        // separators between its arguments.
        EXPECT_EQ(std::vector<int>({b.Parts[p].RotX, b.Parts[p].RotY, b.Parts[p].RotZ}),
                  std::vector<int>({a.Parts[p].RotX, a.Parts[p].RotY, a.Parts[p].RotZ}));
        EXPECT_NEAR(b.Parts[p].OriginX, a.Parts[p].OriginX, 0.005 + 1e-9);
      }
    }
    ExpectSameBase(*ParseObjectFile(FormatObjectFile(*second)), *second, seed);
  }
}

}  // namespace
}  // namespace kaze
