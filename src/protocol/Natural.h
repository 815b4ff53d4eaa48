#pragma once
// A whole number of any size, for counting the orders a run limit allows
// exactly (counts of thousands of slides have thousands of digits). Only what
// the counting needs: sums, differences, products, comparisons, a uniform
// draw and the decimal text. Storage is a std::vector, so running out of
// memory is std::bad_alloc like any other allocation.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RandomSource.h"

namespace kaze {

class Natural {
 public:
  Natural() = default;
  explicit Natural(std::uint64_t value);

  Natural& operator+=(const Natural& other);
  // Only for other <= *this.
  Natural& operator-=(const Natural& other);
  // *this += plus - minus, for minus <= *this + plus (one pass).
  Natural& AddDifference(const Natural& plus, const Natural& minus);
  friend Natural operator+(Natural left, const Natural& right) { return left += right; }
  friend Natural operator-(Natural left, const Natural& right) { return left -= right; }
  friend Natural operator*(const Natural& left, const Natural& right);

  friend std::strong_ordering operator<=>(const Natural& left, const Natural& right);
  friend bool operator==(const Natural& left, const Natural& right) = default;

  bool IsZero() const { return limbs_.empty(); }
  // The number of binary digits (0 for zero).
  std::size_t BitLength() const;
  std::string Decimal() const;

  // A number from 0 to bound - 1, every one equally likely (bound > 0): as
  // many random bits as the bound has, drawn again when at or above it (each
  // try succeeds with a chance above one half).
  static Natural UniformBelow(const Natural& bound, RandomSource& random);

 private:
  void Trim();
  std::vector<std::uint64_t> limbs_;  // least significant first, no zero at the top
};

}  // namespace kaze
