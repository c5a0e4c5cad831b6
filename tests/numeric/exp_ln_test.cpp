// Exp and Ln against MPFR, which rounds e^x and ln x correctly to the 80-bit format (64
// bits, its exponent range, subnormals on their grid): every result the same bits, over the
// arguments that are hard for each function and those the law gives; the fast paths within
// their stated error bounds and the same with FMA and without; the accurate path right on
// its own; the special values and their flags as the table of logl and expl.

#include "numeric/exp_ln.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "exp_ln_cases.h"
#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_special.h"
#include "numeric/extended_bits.h"
#include "numeric/fp_check.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::Describe;
using testing::Function;
using testing::Generator;
using testing::Hex;
using testing::Judge;
using testing::Make;
using testing::NameOf;
using testing::NearOne;
using testing::Ours;
using testing::PathArguments;
using testing::Portable;
using testing::RecordedLawArguments;
using testing::SameBits;
using testing::ScaledCount;
using testing::SetExact;
using testing::ValueBytes;

// Expects our result to be MPFR's for every argument; stops after a few differences.
void ExpectJudged(Function f, const std::vector<Extended>& arguments) {
  int wrong = 0;
  for (Extended x : arguments) {
    const Extended ours = Ours(f, x), portable = Portable(f, x), judged = Judge(f, x);
    if (SameBits(ours, judged) && SameBits(portable, judged)) continue;
    ADD_FAILURE() << Describe(f, x) << " = " << Hex(ValueBytes(ours)) << ", portable "
                  << Hex(ValueBytes(portable)) << ", correctly rounded " << Hex(ValueBytes(judged));
    if (++wrong == 5) return;
  }
}

// ---- Exp ----

TEST(ExpAgainstMpfr, RandomOverTheWholeRange) {
  ExpectJudged(Function::Exp, testing::ExpRandomOverTheWholeRange());
}

TEST(ExpAgainstMpfr, NearTheOverflowThreshold) {
  ExpectJudged(Function::Exp, testing::ExpNearTheOverflowThreshold());
  EXPECT_TRUE(IsInf(Exp(Generator::Neighbour(testing::kExpOverflowThreshold, 1))));
  EXPECT_FALSE(IsInf(Exp(testing::kExpOverflowThreshold)));
}

TEST(ExpAgainstMpfr, AcrossTheSubnormalRangeAndItsBoundaries) {
  ExpectJudged(Function::Exp, testing::ExpAcrossTheSubnormalRange());
}

TEST(ExpAgainstMpfr, TinyArguments) { ExpectJudged(Function::Exp, testing::ExpTinyArguments()); }

// ---- Ln ----

TEST(LnAgainstMpfr, RandomOverTheWholeRange) {
  ExpectJudged(Function::Ln, testing::LnRandomOverTheWholeRange());
}

TEST(LnAgainstMpfr, NearOneOnBothSidesDownToOneUnit) {
  ExpectJudged(Function::Ln, testing::LnNearOneOnBothSides());
}

TEST(LnAgainstMpfr, SubnormalArguments) {
  ExpectJudged(Function::Ln, testing::LnSubnormalArguments());
}

TEST(LnAgainstMpfr, PowersOfTwoAndTheirNeighbours) {
  ExpectJudged(Function::Ln, testing::LnPowersOfTwoAndTheirNeighbours());
}

// ---- The law's own arguments ----

// How many of the arguments the fast path's rounding test leaves to the accurate path.
int AccurateCount(Function f, const std::vector<Extended>& xs) {
  int count = 0;
  for (Extended x : xs) {
    const ExtendedBits b = BitsOf(x);
    if (f == Function::Exp ? exp_ln::ExpSpecial(b).has_value() : exp_ln::LnSpecial(b).has_value())
      continue;
    const exp_ln::Unpacked u = exp_ln::Unpack(b);
    const exp_ln::Rounded r =
        f == Function::Exp
            ? exp_ln::RoundFast(exp_ln::ExpFastSplit(u), exp_ln::kExpErrorBits)
            : exp_ln::RoundFast({exp_ln::LnFastSplit(u), 0}, exp_ln::kLnErrorBits);
    count += !r.decided;
  }
  return count;
}

TEST(LawArgumentsAgainstMpfr, EveryRecordedLn) {
  const std::vector<Extended>& xs = RecordedLawArguments().ln;
  ASSERT_GT(xs.size(), 10000u);
  ExpectJudged(Function::Ln, xs);
  std::cout << xs.size() << " recorded Ln arguments, " << AccurateCount(Function::Ln, xs)
            << " taken by the accurate path\n";
}

TEST(LawArgumentsAgainstMpfr, EveryRecordedExp) {
  const std::vector<Extended>& xs = RecordedLawArguments().exp;
  ASSERT_GT(xs.size(), 10000u);
  ExpectJudged(Function::Exp, xs);
  std::cout << xs.size() << " recorded Exp arguments, " << AccurateCount(Function::Exp, xs)
            << " taken by the accurate path\n";
}

// ---- The paths on their own ----

// The relative error of a fast value, in MPFR at 300 bits, as a power of 2.
double Log2RelativeError(Function f, Extended x, const exp_ln::DoubleDouble& v, int exponent) {
  mpfr_t exact, fast;
  mpfr_inits2(300, exact, fast, static_cast<mpfr_ptr>(nullptr));
  SetExact(exact, x);
  if (f == Function::Exp)
    mpfr_exp(exact, exact, MPFR_RNDN);
  else
    mpfr_log(exact, exact, MPFR_RNDN);
  mpfr_set_d(fast, v.hi, MPFR_RNDN);
  mpfr_add_d(fast, fast, v.lo, MPFR_RNDN);
  mpfr_mul_2si(fast, fast, exponent, MPFR_RNDN);
  mpfr_sub(fast, fast, exact, MPFR_RNDN);
  mpfr_div(fast, fast, exact, MPFR_RNDN);
  const double e = std::fabs(mpfr_get_d(fast, MPFR_RNDN));
  mpfr_clears(exact, fast, static_cast<mpfr_ptr>(nullptr));
  return e == 0 ? -1000.0 : std::log2(e);
}

TEST(FastPaths, StayWithinTheirStatedErrorBounds) {
  for (Function f : {Function::Exp, Function::Ln}) {
    const int bound = f == Function::Exp ? exp_ln::kExpErrorBits : exp_ln::kLnErrorBits;
    double worst = -1000.0;
    Extended worst_x = 0;
    for (Extended x : PathArguments(f, ScaledCount(60000), 21)) {
      const exp_ln::Unpacked u = exp_ln::Unpack(BitsOf(x));
      double e;
      if (f == Function::Exp) {
        const exp_ln::Scaled s = exp_ln::ExpFastSplit(u);
        e = Log2RelativeError(f, x, s.v, s.exponent);
      } else {
        e = Log2RelativeError(f, x, exp_ln::LnFastSplit(u), 0);
      }
      if (e > worst) {
        worst = e;
        worst_x = x;
      }
    }
    EXPECT_LT(worst, -bound) << NameOf(f) << " at " << Hex(ValueBytes(worst_x));
    std::cout << NameOf(f) << ": largest relative error of the fast path 2^" << worst
              << ", bound 2^-" << bound << "\n";
  }
}

// The path in use is the one this processor calls for; CTest runs the suite once more under
// qemu-x86_64 with a processor that has no FMA and says so through TESSALINE_EXPECT_FMA.
TEST(FastPaths, TheProductIsChosenByTheProcessor) {
  const char* expected = std::getenv("TESSALINE_EXPECT_FMA");
  if (!expected) GTEST_SKIP() << "TESSALINE_EXPECT_FMA not set";
  EXPECT_EQ(exp_ln::HasFma(), std::string(expected) == "1");
}

TEST(FastPaths, GiveTheSamePairsWithFmaAndWithout) {
  if (!exp_ln::HasFma()) GTEST_SKIP() << "no FMA on this processor";
  for (Function f : {Function::Exp, Function::Ln}) {
    int differ = 0;
    for (Extended x : PathArguments(f, ScaledCount(200000), 22)) {
      const exp_ln::Unpacked u = exp_ln::Unpack(BitsOf(x));
      exp_ln::Scaled a, b;
      if (f == Function::Exp) {
        a = exp_ln::ExpFastFma(u);
        b = exp_ln::ExpFastSplit(u);
      } else {
        a.v = exp_ln::LnFastFma(u);
        b.v = exp_ln::LnFastSplit(u);
      }
      const bool same = std::memcmp(&a.v, &b.v, sizeof a.v) == 0 && a.exponent == b.exponent;
      if (!same && differ++ < 5) ADD_FAILURE() << Describe(f, x);
    }
  }
}

// Expects the accurate path alone to decide each argument, with MPFR's result.
void ExpectAccurateJudged(Function f, const std::vector<Extended>& xs) {
  int wrong = 0;
  for (Extended x : xs) {
    const exp_ln::Unpacked u = exp_ln::Unpack(BitsOf(x));
    const exp_ln::Rounded r = f == Function::Exp
                                  ? exp_ln::ExpAccurate(u)
                                  : exp_ln::LnAccurate(u, exp_ln::LnFastSplit(u));
    const Extended judged = Judge(f, x);
    const Extended ours = r.overflow ? HUGE_VALL
                                     : Make(f == Function::Ln && u.e < 0, r.exponent_field,
                                            r.significand);
    if ((!r.decided || !SameBits(ours, judged)) && wrong++ < 5)
      ADD_FAILURE() << Describe(f, x) << " accurate " << Hex(ValueBytes(ours))
                    << (r.decided ? "" : " undecided") << ", correctly rounded "
                    << Hex(ValueBytes(judged));
  }
}

// The accurate path decides each of these by itself, as MPFR does; the fast path rarely
// leaves one to it, so it is run here on every argument.
TEST(AccuratePath, AloneGivesTheCorrectlyRoundedResult) {
  for (Function f : {Function::Exp, Function::Ln}) {
    std::vector<Extended> xs = PathArguments(f, ScaledCount(20000), 23);
    // The hardest of the near-midpoint cases of each.
    if (f == Function::Exp) {
      xs.insert(xs.end(), {0x1p-64L, -0x1p-65L, 0x1p-63L, -0x1p-64L});
    } else {
      xs.insert(xs.end(), {Make(false, kExponentBias - 1, ~0ULL - 1),  // 1 - 2^-63
                           Generator::Neighbour(1.0L, 1), Generator::Neighbour(1.0L, 2)});
    }
    ExpectAccurateJudged(f, xs);
  }
}

// Within 2^-8 of 1 the accurate path of Ln works in relative precision: the neighbours of 1
// on both sides, random arguments down to one unit from it, and the edges of that band.
TEST(AccuratePath, AloneGivesTheCorrectlyRoundedLnNearOne) {
  Generator g(41);
  std::vector<Extended> xs = NearOne(g, 1000, ScaledCount(20000), -9);
  for (const Extended edge : {Extended{1.0L + 0x1p-8L}, Extended{1.0L - 0x1p-8L}}) {
    for (int k = -3; k <= 3; ++k) xs.push_back(Generator::Neighbour(edge, k));
  }
  ExpectAccurateJudged(Function::Ln, xs);
}

// ---- Special values and flags ----

constexpr int kNone = 0;
constexpr int kDivByZero = FE_DIVBYZERO;
constexpr int kInvalid = FE_INVALID;
constexpr int kOverflow = FE_OVERFLOW;

struct FlagCase {
  const char* name;
  Function function;
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  std::uint16_t result_sign_exponent;
  std::uint64_t result_significand;
  int flags;  // exactly these of division by zero, invalid and overflow
};

constexpr std::uint64_t kI = kIntegerBit;
constexpr std::uint64_t kIndefinite = kIntegerBit | kQuietBit;

// What expl and logl give on this machine's x87, but for the rounding of finite results and
// for the encodings that only a file can hold (pseudo-infinities, pseudo-NaNs, unnormals):
// those give the x87's indefinite NaN with invalid alone, as an x87 operation on them does,
// where glibc's expl gives +inf with invalid and overflow for some of them.
constexpr FlagCase kFlagCases[] = {
    {"Ln_PlusZero", Function::Ln, 0x0000, 0, 0xFFFF, kI, kDivByZero},
    {"Ln_MinusZero", Function::Ln, 0x8000, 0, 0xFFFF, kI, kDivByZero},
    {"Ln_MinusOne", Function::Ln, 0xBFFF, kI, 0x7FFF, kIndefinite, kInvalid},
    {"Ln_MinusSubnormal", Function::Ln, 0x8000, 1, 0x7FFF, kIndefinite, kInvalid},
    {"Ln_MinusInfinity", Function::Ln, 0xFFFF, kI, 0x7FFF, kIndefinite, kInvalid},
    {"Ln_PlusInfinity", Function::Ln, 0x7FFF, kI, 0x7FFF, kI, kNone},
    {"Ln_One", Function::Ln, 0x3FFF, kI, 0x0000, 0, kNone},
    {"Ln_QuietNaN", Function::Ln, 0x7FFF, kIndefinite | 1, 0x7FFF, kIndefinite | 1, kNone},
    {"Ln_NegativeQuietNaN", Function::Ln, 0xFFFF, kIndefinite | 0x123, 0xFFFF,
     kIndefinite | 0x123, kNone},
    {"Ln_SignallingNaN", Function::Ln, 0x7FFF, kI | 1, 0x7FFF, kIndefinite | 1, kInvalid},
    {"Ln_NegativeSignallingNaN", Function::Ln, 0xFFFF, kI | 5, 0xFFFF, kIndefinite | 5,
     kInvalid},
    {"Ln_Unnormal", Function::Ln, 0x3FFF, kQuietBit, 0xFFFF, kIndefinite, kInvalid},
    {"Ln_UnnormalZero", Function::Ln, 0x3FFF, 0, 0xFFFF, kIndefinite, kInvalid},
    {"Ln_PseudoInfinity", Function::Ln, 0x7FFF, 0, 0xFFFF, kIndefinite, kInvalid},
    {"Ln_PseudoNaN", Function::Ln, 0x7FFF, kQuietBit, 0xFFFF, kIndefinite, kInvalid},
    // The value of 2^-16382, as the x87 reads a pseudo-denormal: ln 2^-16382.
    {"Ln_PseudoDenormal", Function::Ln, 0x0000, kI, 0xC00C, 0xB16C8C671210EB30, kNone},
    {"Ln_LargestFinite", Function::Ln, 0x7FFE, ~0ULL, 0x400C, 0xB17217F7D1CF79AC, kNone},
    {"Exp_PlusInfinity", Function::Exp, 0x7FFF, kI, 0x7FFF, kI, kNone},
    {"Exp_MinusInfinity", Function::Exp, 0xFFFF, kI, 0x0000, 0, kNone},
    {"Exp_PlusZero", Function::Exp, 0x0000, 0, 0x3FFF, kI, kNone},
    {"Exp_MinusZero", Function::Exp, 0x8000, 0, 0x3FFF, kI, kNone},
    {"Exp_QuietNaN", Function::Exp, 0x7FFF, kIndefinite | 1, 0x7FFF, kIndefinite | 1, kNone},
    {"Exp_NegativeQuietNaN", Function::Exp, 0xFFFF, kIndefinite | 0x123, 0xFFFF,
     kIndefinite | 0x123, kNone},
    {"Exp_SignallingNaN", Function::Exp, 0x7FFF, kI | 1, 0x7FFF, kIndefinite | 1, kInvalid},
    {"Exp_NegativeSignallingNaN", Function::Exp, 0xFFFF, kI | 5, 0xFFFF, kIndefinite | 5,
     kInvalid},
    {"Exp_Unnormal", Function::Exp, 0x3FFF, kQuietBit, 0xFFFF, kIndefinite, kInvalid},
    {"Exp_PseudoInfinity", Function::Exp, 0x7FFF, 0, 0xFFFF, kIndefinite, kInvalid},
    {"Exp_PseudoNaN", Function::Exp, 0x7FFF, kQuietBit, 0xFFFF, kIndefinite, kInvalid},
    {"Exp_PseudoDenormal", Function::Exp, 0x0000, kI | 0x123, 0x3FFF, kI, kNone},
    {"Exp_LargestFinite", Function::Exp, 0x7FFE, ~0ULL, 0x7FFF, kI, kOverflow},
    {"Exp_11357", Function::Exp, 0x400C, 11357ULL << 50, 0x7FFF, kI, kOverflow},
    {"Exp_FirstOverflowing", Function::Exp, 0x400C, 0xB17217F7D1CF79AC, 0x7FFF, kI, kOverflow},
    {"Exp_LastFinite", Function::Exp, 0x400C, 0xB17217F7D1CF79AB, 0x7FFE, 0xFFFFFFFFFFFFCD87,
     kNone},
    {"Exp_Minus11400", Function::Exp, 0xC00C, 11400ULL << 50, 0x0000, 0, kNone},
    {"Exp_Minus20000", Function::Exp, 0xC00D, 0x9C40000000000000, 0x0000, 0, kNone},
    {"Exp_MinusLargestFinite", Function::Exp, 0xFFFE, ~0ULL, 0x0000, 0, kNone},
    {"Exp_Minus11356_52", Function::Exp, 0xC00C, 0xB17217F7D1CF79AC, 0x0000,
     0x1FFFFFFFFFFFFE4F, kNone},
};

class FlagTable : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagTable, GivesTheResultBitsAndExactlyTheFaultFlagsOfTheCLibrary) {
  const FlagCase& c = GetParam();
  const Extended x = FromBits(ExtendedBits{c.significand, c.sign_exponent});
  const Extended expected = FromBits(ExtendedBits{c.result_significand, c.result_sign_exponent});
  for (auto* function : {&Ours, &Portable}) {
    ClearFpFlags();
    Extended r = function(c.function, x);
    Settle(r);
    const int flags = RaisedFpFlags(kFaultFlags);
    const char* path = function == &Ours ? "ours" : "portable";
    EXPECT_EQ(Hex(ValueBytes(r)), Hex(ValueBytes(expected))) << path;
    EXPECT_EQ(flags, c.flags) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(SpecialValues, FlagTable, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No ordinary argument raises a fault flag, however near the ends of the range.
TEST(Flags, NoOrdinaryArgumentRaisesAFault) {
  Generator g(31);
  for (Function f : {Function::Exp, Function::Ln}) {
    for (Extended x : PathArguments(f, ScaledCount(100000), 32)) {
      if (f == Function::Exp && x > 11356.0L) continue;
      for (auto* function : {&Ours, &Portable}) {
        ClearFpFlags();
        Extended r = function(f, x);
        Settle(r);
        ASSERT_EQ(RaisedFpFlags(kFaultFlags), 0)
            << Describe(f, x) << (function == &Ours ? "" : ", portable");
      }
    }
  }
}

// ---- The long campaign ----

// Run by scripts/exp_ln_campaign.sh with TESSALINE_EXP_LN_COUNT arguments per function from
// the seed TESSALINE_EXP_LN_SEED, outside the test suite.
TEST(DISABLED_Campaign, RandomArgumentsOfBothFunctions) {
  const char* count_text = std::getenv("TESSALINE_EXP_LN_COUNT");
  const char* seed_text = std::getenv("TESSALINE_EXP_LN_SEED");
  const long count = count_text ? std::atol(count_text) : 1000000;
  const std::uint64_t seed = seed_text ? std::strtoull(seed_text, nullptr, 10) : 1;
  Generator g(seed);
  const long batch = 100000;
  for (long done = 0; done < count && !HasFailure(); done += batch) {
    std::vector<Extended> exp_xs, ln_xs;
    for (long i = 0; i < batch; ++i) {
      switch (i % 4) {
        case 0: exp_xs.push_back(g.Signed(-68, 13)); break;
        case 1: exp_xs.push_back(g.Uniform(-11400.0L, 11357.0L)); break;
        case 2: exp_xs.push_back(g.Signed(-80, -16)); break;
        default: exp_xs.push_back(g.Uniform(-11400.0L, -11355.0L)); break;
      }
      switch (i % 4) {
        case 0: ln_xs.push_back(Make(false, g.Between(1, 0x7FFE), g.Bits() | kIntegerBit)); break;
        case 1: ln_xs.push_back(1.0L + g.Signed(-64, -1) / 2); break;
        case 2: ln_xs.push_back(Make(false, 0, g.Bits() >> g.Between(1, 63))); break;
        default: ln_xs.push_back(g.Magnitude(-10, 10, false)); break;
      }
    }
    ExpectJudged(Function::Exp, exp_xs);
    ExpectJudged(Function::Ln, ln_xs);
  }
}

}  // namespace
}  // namespace tessaline
