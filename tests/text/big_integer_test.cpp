/*
 * Checks big-integer arithmetic on vectors of 64-bit limbs, least significant limb first. Each
 * operation has a row struct, a fixture taking such rows, one test body and a table; the body
 * builds fresh numbers from the row and compares the outcome with the expected one. Where limbs
 * are compared, the whole vector must match, so a result may hold no zero limb at its top and zero
 * must be the empty vector.
 */
#include "text/big_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaline {
namespace {

using Limbs = std::vector<std::uint64_t>;

// 2^64 - 1, the largest limb: adding 1 leaves 0 here and carries 1 into the next limb.
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Works for any row type with a name member. GoogleTest needs these names unique within a suite
// and made of letters, digits and underscores.
template <typename Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct SubtractCase {
  const char* name;
  Limbs minuend;
  // Not above the minuend in any row, since unsigned limbs leave no place for a negative
  // difference.
  Limbs subtrahend;
  Limbs expected;
};

class Subtract : public ::testing::TestWithParam<SubtractCase> {};

TEST_P(Subtract, GivesTheDifference) {
  const SubtractCase& c = GetParam();
  BigInteger n(c.minuend);
  n.Subtract(BigInteger(c.subtrahend));
  EXPECT_EQ(n.limbs(), c.expected);
}

// In BorrowThroughAllOnes the middle step takes away kAllOnes plus a borrow of 1, a sum that wraps
// to 0 in 64 bits. The borrow must survive that: the limbs come out as kAllOnes, kAllOnes and 2 -
// 1 = 1.
INSTANTIATE_TEST_SUITE_P(
    BigInteger, Subtract,
    ::testing::Values(
        SubtractCase{"NoBorrow", {7, 3}, {2, 1}, {5, 2}},
        SubtractCase{"Zero", {9}, {}, {9}},
        SubtractCase{"ItselfToZero", {5, 5}, {5, 5}, {}},
        // 2^128 + 5 x 2^64 - (5 x 2^64 + 1) = 2^128 - 1: the middle limbs are equal and
        // the borrow from below must still go on.
        SubtractCase{"EqualLimbWithBorrowIn", {0, 5, 1}, {1, 5}, {kAllOnes, kAllOnes}},
        SubtractCase{"EqualLimbWithoutBorrowIn", {3, 5, 1}, {1, 5}, {2, 0, 1}},
        SubtractCase{"BorrowThroughZeroLimbs", {0, 0, 1}, {1}, {kAllOnes, kAllOnes}},
        SubtractCase{"BorrowThroughAllOnes", {0, kAllOnes, 2}, {1, kAllOnes},
                     {kAllOnes, kAllOnes, 1}}),
    RowName<SubtractCase>);

struct ShiftCase {
  const char* name;
  Limbs value;
  // Splits into whole limbs and a rest: 130 = 2 x 64 + 2 puts two zero limbs below and shifts by
  // 2, giving {0, 0, 4, 2}. With a rest of 0 (0, 64, 128) nothing crosses between limbs, and
  // shifting a limb by 64 - 0 to find the crossing bits would be undefined in C++.
  int bits;
  Limbs expected;
};

class ShiftLeft : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftLeft, MultipliesByAPowerOfTwo) {
  const ShiftCase& c = GetParam();
  BigInteger n(c.value);
  // Shifts in place. In TwoLimbsBy1 the middle limb 3 is its own bottom bit moved up, 2, plus the
  // top bit of the limb below, 1.
  n.ShiftLeft(c.bits);
  EXPECT_EQ(n.limbs(), c.expected);
}

// 2^63 + 1, its top and bottom bits set, shows where each bit goes.
INSTANTIATE_TEST_SUITE_P(
    BigInteger, ShiftLeft,
    ::testing::Values(
        ShiftCase{"OneLimbBy0", {kTopBit + 1}, 0, {kTopBit + 1}},
        ShiftCase{"OneLimbBy1", {kTopBit + 1}, 1, {2, 1}},
        ShiftCase{"OneLimbBy63", {kTopBit + 1}, 63, {kTopBit, kTopBit >> 1}},
        ShiftCase{"OneLimbBy64", {kTopBit + 1}, 64, {0, kTopBit + 1}},
        ShiftCase{"OneLimbBy65", {kTopBit + 1}, 65, {0, 2, 1}},
        ShiftCase{"OneLimbBy128", {kTopBit + 1}, 128, {0, 0, kTopBit + 1}},
        ShiftCase{"OneLimbBy130", {kTopBit + 1}, 130, {0, 0, 4, 2}},
        ShiftCase{"TwoLimbsBy1", {kTopBit + 1, kTopBit + 1}, 1, {2, 3, 1}},
        ShiftCase{"TwoLimbsBy63", {kTopBit + 1, kTopBit + 1}, 63,
                  {kTopBit, kTopBit + (kTopBit >> 1), kTopBit >> 1}},
        ShiftCase{"TwoLimbsBy65", {kTopBit + 1, kTopBit + 1}, 65, {0, 2, 3, 1}},
        ShiftCase{"ZeroBy130", {}, 130, {}}),
    RowName<ShiftCase>);

struct MultiplyAddCase {
  const char* name;
  Limbs value;
  std::uint64_t factor;
  // Enters at the lowest limb even when the value has none: {} x 5 + 7 must grow to {7}, while an
  // addend of 0 must leave it empty.
  std::uint64_t addend;
  Limbs expected;
};

class MultiplyAdd : public ::testing::TestWithParam<MultiplyAddCase> {};

TEST_P(MultiplyAdd, GivesTheProductPlusTheAddend) {
  const MultiplyAddCase& c = GetParam();
  BigInteger n(c.value);
  n.MultiplyAdd(c.factor, c.addend);
  EXPECT_EQ(n.limbs(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BigInteger, MultiplyAdd,
    ::testing::Values(
        MultiplyAddCase{"ZeroPlus7", {}, 5, 7, {7}},
        MultiplyAddCase{"ZeroPlus0", {}, 5, 0, {}},
        MultiplyAddCase{"TimesZero", {5, 1}, 0, 0, {}},
        MultiplyAddCase{"OneTimesTopBit", {1}, kTopBit, 0, {kTopBit}},
        // (2^64 - 1)^2 + 2^64 - 1 = 2^128 - 2^64.
        MultiplyAddCase{"AllOnesSquaredPlusAllOnes", {kAllOnes}, kAllOnes, kAllOnes, {0, kAllOnes}},
        // 2 (2^128 - 1) + 1 = 2^129 - 1.
        MultiplyAddCase{"TwoLimbsOfOnesTimes2Plus1", {kAllOnes, kAllOnes}, 2, 1,
                        {kAllOnes, kAllOnes, 1}}),
    RowName<MultiplyAddCase>);

struct CompareCase {
  const char* name;
  Limbs a;
  Limbs b;
  int expected_sign;
};

class CompareNumbers : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareNumbers, GivesTheSignOfTheDifference) {
  const CompareCase& c = GetParam();
  const int order = Compare(BigInteger(c.a), BigInteger(c.b));
  // Reduces the order to -1, 0 or 1, so the test relies on the sign alone: an order of 5 gives 1 -
  // 0 = 1.
  EXPECT_EQ((order > 0) - (order < 0), c.expected_sign);
}

// TopLimbDecides has low limbs that point the other way, so comparison must start at the top.
// TopZeroLimbDropped needs the zero limb gone before lengths are compared, or {4, 7, 0} would
// count as larger.
INSTANTIATE_TEST_SUITE_P(
    BigInteger, CompareNumbers,
    ::testing::Values(CompareCase{"ZeroAndOne", {}, {1}, -1},
                      CompareCase{"ZeroAndZero", {}, {}, 0},
                      CompareCase{"AllOnesAnd2To64", {kAllOnes}, {0, 1}, -1},
                      CompareCase{"2To64AndAllOnes", {0, 1}, {kAllOnes}, 1},
                      CompareCase{"TopLimbDecides", {4, 7}, {3, 8}, -1},
                      CompareCase{"LowLimbDecides", {4, 7}, {3, 7}, 1},
                      CompareCase{"Equal", {4, 7}, {4, 7}, 0},
                      CompareCase{"TopZeroLimbDropped", {4, 7, 0}, {4, 7}, 0}),
    RowName<CompareCase>);

struct DivideCase {
  const char* name;
  Limbs dividend;
  Limbs divisor;
  // A single limb, so each row keeps its dividend below 2^64 times the divisor.
  std::uint64_t quotient;
  Limbs remainder;
};

class DivideSmallQuotient : public ::testing::TestWithParam<DivideCase> {};

TEST_P(DivideSmallQuotient, GivesQuotientAndRemainder) {
  const DivideCase& c = GetParam();
  BigInteger n(c.dividend);
  // Returns the quotient and leaves the remainder in n, so the limbs are checked after the call.
  // In EstimateTwoTooHigh the estimate is (2^63 - 1) x 2^64 / 2^63 = kAllOnes - 1, which must come
  // down to kAllOnes - 3.
  EXPECT_EQ(n.DivideSmallQuotient(BigInteger(c.divisor)), c.quotient);
  EXPECT_EQ(n.limbs(), c.remainder);
}

// The divisor 2^127 + 2^64 - 1 is normalised; its top limb alone estimates the quotient
// from the dividend's top two limbs, too high by one or two in the last two rows.
INSTANTIATE_TEST_SUITE_P(
    BigInteger, DivideSmallQuotient,
    ::testing::Values(
        DivideCase{"BelowTheDivisor", {2}, {3}, 0, {2}},
        DivideCase{"TenByThree", {10}, {3}, 3, {1}},
        DivideCase{"Exact", {0, 6}, {0, 2}, 3, {}},
        // (2^100 + 12345) / (2^40 + 7), the divisor shifted up 23 bits first.
        DivideCase{"2To100Plus12345By2To40Plus7", {12345, std::uint64_t{1} << 36},
                   {(std::uint64_t{1} << 40) + 7}, 0x0FFFFFFFFF900000, {0x3103039}},
        DivideCase{"EstimateOneTooHigh", {0, kTopBit - 1, kTopBit - 1}, {kAllOnes, kTopBit},
                   kAllOnes - 2, {kAllOnes - 2, 2}},
        DivideCase{"EstimateTwoTooHigh", {0, 0, kTopBit - 1}, {kAllOnes, kTopBit}, kAllOnes - 3,
                   {kAllOnes - 3, 4}}),
    RowName<DivideCase>);

}  // namespace
}  // namespace tessaline
