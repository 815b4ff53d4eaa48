/*
 * Calculates on vectors of 64-bit limbs, with 128-bit intermediates that catch what each limb
 * passes on to the next. Zero is the empty vector and the top limb is never zero, so each number
 * has one form. Comparison, BitLength and IsZero rely on this, and operations that can leave zeros
 * at the top end in Trim.
 */
#include "protocol/Natural.h"

#include <algorithm>
#include <bit>

namespace kaze {

namespace {

using Wide = unsigned __int128;
constexpr int kLimbBits = 64;

}  // namespace

Natural::Natural(std::uint64_t value) {
  if (value != 0) limbs_.push_back(value);
}

void Natural::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

Natural& Natural::operator+=(const Natural& other) {
  if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
  std::uint64_t carry = 0;
  std::size_t i = 0;
  for (; i < other.limbs_.size(); ++i) {
    // At most 2^65 - 1, so the carry is 0 or 1.
    const Wide sum = Wide{limbs_[i]} + other.limbs_[i] + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> kLimbBits);
  }
  // Beyond `other` only the carry moves on, and only through limbs that wrap from all ones to 0.
  for (; carry != 0 && i < limbs_.size(); ++i) carry = ++limbs_[i] == 0 ? 1 : 0;
  if (carry != 0) limbs_.push_back(carry);
  return *this;
}

Natural& Natural::operator-=(const Natural& other) {
  std::uint64_t borrow = 0;
  std::size_t i = 0;
  for (; i < other.limbs_.size(); ++i) {
    const Wide subtrahend = Wide{other.limbs_[i]} + borrow;
    // The borrow must be found before the limb is overwritten. For 2^64 - 1, limbs {0, 1} less
    // {1}, the low limb wraps to all ones, the borrow clears the upper one and Trim drops it.
    borrow = Wide{limbs_[i]} < subtrahend ? 1 : 0;
    limbs_[i] = static_cast<std::uint64_t>(Wide{limbs_[i]} - subtrahend);
  }
  for (; borrow != 0 && i < limbs_.size(); ++i) borrow = limbs_[i]-- == 0 ? 1 : 0;
  Trim();
  return *this;
}

Natural& Natural::AddDifference(const Natural& plus, const Natural& minus) {
  limbs_.resize(std::max({limbs_.size(), plus.limbs_.size(), minus.limbs_.size()}), 0);
  __int128 carry = 0;  // -1, 0 or 1
  std::size_t i = 0;
  for (; i < plus.limbs_.size(); ++i) {
    const std::uint64_t taken = i < minus.limbs_.size() ? minus.limbs_[i] : 0;
    // Lies between -2^64 and 2^65 - 1, so the signed shift below yields -1, 0 or 1. A limb of 2 +
    // 3 - 7 is stored as 2^64 - 2 with carry -1.
    const __int128 sum = static_cast<__int128>(limbs_[i]) + plus.limbs_[i] - taken + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = sum >> kLimbBits;
  }
  for (; i < limbs_.size() && (carry != 0 || i < minus.limbs_.size()); ++i) {
    const std::uint64_t taken = i < minus.limbs_.size() ? minus.limbs_[i] : 0;
    const __int128 sum = static_cast<__int128>(limbs_[i]) - taken + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = sum >> kLimbBits;
  }
  // The carry cannot end at -1 while minus <= *this + plus holds.
  if (carry > 0) limbs_.push_back(1);
  Trim();
  return *this;
}

Natural operator*(const Natural& left, const Natural& right) {
  Natural product;
  if (left.IsZero() || right.IsZero()) return product;
  product.limbs_.assign(left.limbs_.size() + right.limbs_.size(), 0);
  for (std::size_t i = 0; i < left.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < right.limbs_.size(); ++j) {
      // Cannot overflow: (2^64 - 1)^2 + 2 * (2^64 - 1) is exactly 2^128 - 1.
      const Wide term = Wide{left.limbs_[i]} * right.limbs_[j] + product.limbs_[i + j] + carry;
      product.limbs_[i + j] = static_cast<std::uint64_t>(term);
      carry = static_cast<std::uint64_t>(term >> kLimbBits);
    }
    // No earlier row has reached this limb, so it is set rather than added to.
    product.limbs_[i + right.limbs_.size()] = carry;
  }
  product.Trim();
  return product;
}

std::strong_ordering operator<=>(const Natural& left, const Natural& right) {
  // More limbs means a larger number only because no top limb is zero.
  if (left.limbs_.size() != right.limbs_.size()) return left.limbs_.size() <=> right.limbs_.size();
  return std::lexicographical_compare_three_way(left.limbs_.rbegin(), left.limbs_.rend(), right.limbs_.rbegin(),
                                                right.limbs_.rend());
}

std::size_t Natural::BitLength() const {
  if (limbs_.empty()) return 0;
  return (limbs_.size() - 1) * kLimbBits + static_cast<std::size_t>(std::bit_width(limbs_.back()));
}

std::string Natural::Decimal() const {
  if (limbs_.empty()) return "0";
  // 10^19 is the largest power of ten that fits in 64 bits.
  constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000u;  // 19 digits at a time
  constexpr int kChunkDigits = 19;
  std::vector<std::uint64_t> rest = limbs_;
  std::string reversed;
  while (!rest.empty()) {
    std::uint64_t remainder = 0;
    for (auto limb = rest.rbegin(); limb != rest.rend(); ++limb) {
      const Wide value = (Wide{remainder} << kLimbBits) | *limb;
      *limb = static_cast<std::uint64_t>(value / kChunk);
      remainder = static_cast<std::uint64_t>(value % kChunk);
    }
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
    // While higher digits remain, a chunk gives all 19 digits, zeros included; the last stops at
    // its leading digit. 10^19 gives nineteen zeros, then 1.
    for (int digit = 0; digit < kChunkDigits && (remainder != 0 || !rest.empty()); ++digit) {
      reversed += static_cast<char>('0' + remainder % 10);
      remainder /= 10;
    }
  }
  return {reversed.rbegin(), reversed.rend()};
}

Natural Natural::UniformBelow(const Natural& bound, RandomSource& random) {
  const std::size_t bits = bound.BitLength();
  const std::size_t top_bits = bits % kLimbBits;
  // A bound of 5 has 3 bits and mask 7, so 5, 6 and 7 are drawn again. A full top limb needs its
  // own case, as the shift would give mask 0.
  const std::uint64_t top_mask = top_bits == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << top_bits) - 1;
  Natural drawn;
  do {
    // Trim may have shortened the previous try, so the limbs are restored each round.
    drawn.limbs_.resize(bound.limbs_.size());
    for (std::uint64_t& limb : drawn.limbs_) limb = random.Bits();
    drawn.limbs_.back() &= top_mask;
    drawn.Trim();
  } while (drawn >= bound);
  return drawn;
}

}  // namespace kaze
