// ExpBatch and LnBatch against the scalar Exp and Ln, on every instruction set this
// processor runs: the lanes' fast values bit for bit the scalar fast path's, over the
// argument groups that exp_ln_test judges with MPFR and the law's recorded arguments; every
// result the scalar call's bits, at the batches' edges and for lanes that the rounding test
// sends to the accurate path (whose results MPFR judges too); and the fault flags of a batch
// those of its scalar calls.

#include "numeric/exp_ln_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exp_ln_cases.h"
#include "numeric/double_double.h"
#include "numeric/exp_ln.h"
#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_special.h"
#include "numeric/exp_ln_steps.h"
#include "numeric/exp_ln_tables.h"
#include "numeric/extended_bits.h"
#include "numeric/fp_check.h"
#include "numeric/ln_fast.h"
#include "state_bytes.h"

namespace tessaline {

namespace testing {

// A group's name for GoogleTest's messages, which would otherwise print its bytes.
void PrintTo(const ArgumentGroup& group, std::ostream* out) { *out << group.name; }

}  // namespace testing

namespace {

using exp_ln::LaneSet;
using testing::ArgumentGroup;
using testing::Describe;
using testing::Function;
using testing::Generator;
using testing::Hex;
using testing::Judge;
using testing::Make;
using testing::NameOf;
using testing::Ours;
using testing::SameBits;
using testing::ValueBytes;

std::vector<LaneSet> RunnableSets() {
  std::vector<LaneSet> sets;
  for (LaneSet set : exp_ln::kLaneSets)
    if (exp_ln::CanRun(set)) sets.push_back(set);
  return sets;
}

int LaneCount(LaneSet set) {
  switch (set) {
    case LaneSet::Avx2: return 4;
    case LaneSet::Sse2:
    case LaneSet::Neon: return 2;
    case LaneSet::Scalar: return 1;
  }
  return 0;
}

exp_ln::BatchRoutes BatchOn(LaneSet set, Function f, std::span<const Extended> x,
                            std::span<Extended> out) {
  return f == Function::Exp ? exp_ln::ExpBatchOn(set, x, out) : exp_ln::LnBatchOn(set, x, out);
}

bool IsSpecial(Function f, ExtendedBits b) {
  return f == Function::Exp ? exp_ln::ExpSpecial(b).has_value() : exp_ln::LnSpecial(b).has_value();
}

// The scalar fast path as Exp and Ln run it on this processor.
exp_ln::Scaled ScalarFast(Function f, const exp_ln::Unpacked& u) {
  const bool fma = exp_ln::HasFma();
  if (f == Function::Exp) return fma ? exp_ln::ExpFastFma(u) : exp_ln::ExpFastSplit(u);
  return {fma ? exp_ln::LnFastFma(u) : exp_ln::LnFastSplit(u), 0};
}

bool ScalarFastDecides(Function f, const exp_ln::Unpacked& u) {
  return exp_ln::RoundFast(ScalarFast(f, u),
                           f == Function::Exp ? exp_ln::kExpErrorBits : exp_ln::kLnErrorBits)
      .decided;
}

// Whether the scalar Exp or Ln sends x straight to the fast path (u being x then), as the
// batch's lanes take it.
bool TakesTheLanes(Function f, Extended x, exp_ln::Unpacked& u) {
  const ExtendedBits b = BitsOf(x);
  return f == Function::Exp ? exp_ln::ExpEntry(b, u) : exp_ln::LnEntry(b, u);
}

std::string Pair(const exp_ln::Scaled& s) {
  std::uint8_t bytes[16];
  std::memcpy(bytes, &s.v.hi, 8);
  std::memcpy(bytes + 8, &s.v.lo, 8);
  return Hex(bytes, 16) + " 2^" + std::to_string(s.exponent);
}

// Expects every result of a batch to be the scalar call's bits; stops after a few.
void ExpectScalarResults(LaneSet set, Function f, std::span<const Extended> x,
                         std::span<const Extended> out) {
  int wrong = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Extended scalar = Ours(f, x[i]);
    if (SameBits(out[i], scalar)) continue;
    ADD_FAILURE() << NameOf(set) << ": lane " << i << " " << Describe(f, x[i]) << " = "
                  << Hex(ValueBytes(out[i])) << ", scalar " << Hex(ValueBytes(scalar));
    if (++wrong == 5) return;
  }
}

// ---- The sets ----

TEST(LaneSets, TheChosenSetIsTheWidestThisProcessorRuns) {
  const LaneSet chosen = exp_ln::ChosenLaneSet();
  ASSERT_TRUE(exp_ln::CanRun(chosen));
  for (LaneSet set : RunnableSets()) {
    EXPECT_LE(LaneCount(set), LaneCount(chosen)) << NameOf(set);
  }
  EXPECT_TRUE(exp_ln::CanRun(LaneSet::Scalar));
#if defined(__x86_64__)
  EXPECT_TRUE(exp_ln::CanRun(LaneSet::Sse2));
  EXPECT_FALSE(exp_ln::CanRun(LaneSet::Neon));
#elif defined(__aarch64__)
  EXPECT_TRUE(exp_ln::CanRun(LaneSet::Neon));
  EXPECT_FALSE(exp_ln::CanRun(LaneSet::Avx2));
#endif
  // CTest runs the suite once more under qemu-x86_64 with a processor that has no AVX2.
  if (const char* expected = std::getenv("TESSALINE_EXPECT_LANES")) {
    EXPECT_STREQ(NameOf(chosen), expected);
  }
}

TEST(LaneSets, ASetThisProcessorCannotRunIsRefused) {
  for (LaneSet set : exp_ln::kLaneSets) {
    if (exp_ln::CanRun(set)) continue;
    const Extended x[] = {1.5L};
    Extended out[1];
    EXPECT_THROW(exp_ln::ExpBatchOn(set, x, out), std::invalid_argument) << NameOf(set);
    EXPECT_THROW(exp_ln::LnBatchOn(set, x, out), std::invalid_argument) << NameOf(set);
  }
}

// ---- The splits the products take as known ----

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Dekker's product of Ln's exponent and ln 2's middle part from the split it takes as known,
// against the split made in place, for every exponent the fast path takes and more.
TEST(KnownSplits, GiveTheProductOfTheSplitMadeInPlace) {
  using exp_ln::SplitProduct;
  const double c = exp_ln::kLn2Parts[1];
  for (int n = -(1 << 15) + 1; n < (1 << 15); ++n) {
    const double e = n;
    const exp_ln::DoubleDouble split = SplitProduct::Split(e);
    const exp_ln::DoubleDouble known = exp_ln::TwoProdOfShort<SplitProduct>(e, c);
    const exp_ln::DoubleDouble in_place = SplitProduct::TwoProd(e, c);
    ASSERT_TRUE(SameDouble(split.hi, e) && SameDouble(split.lo, 0.0)) << n;
    ASSERT_TRUE(SameDouble(known.hi, in_place.hi) && SameDouble(known.lo, in_place.lo)) << n;
  }
  // The constant that Ln's product splits in compiling is the tables' 1/3.
  EXPECT_TRUE(SameDouble(exp_ln::ln_fast::kThirdHigh, exp_ln::kThird.hi));
}

// ---- The argument groups ----

class Groups : public ::testing::TestWithParam<ArgumentGroup> {};

// The pair and the exponent of every lane, for every argument of the fast path's domain
// (all but the special ones, so also those the batch hands whole to the scalar call).
TEST_P(Groups, TheLanesGiveTheScalarFastPathsPairsBitForBit) {
  const ArgumentGroup& group = GetParam();
  std::vector<exp_ln::Unpacked> us;
  for (Extended x : group.arguments()) {
    const ExtendedBits b = BitsOf(x);
    if (!IsSpecial(group.function, b)) us.push_back(exp_ln::Unpack(b));
  }
  ASSERT_FALSE(us.empty());
  std::vector<exp_ln::Scaled> scalar;
  for (const exp_ln::Unpacked& u : us) scalar.push_back(ScalarFast(group.function, u));
  for (LaneSet set : RunnableSets()) {
    std::vector<exp_ln::Scaled> lanes(us.size());
    if (group.function == Function::Exp) {
      exp_ln::ExpFastOn(set, us, lanes);
    } else {
      std::vector<exp_ln::DoubleDouble> values(us.size());
      exp_ln::LnFastOn(set, us, values);
      for (std::size_t i = 0; i < us.size(); ++i) lanes[i] = {values[i], 0};
    }
    int wrong = 0;
    for (std::size_t i = 0; i < us.size() && wrong < 5; ++i) {
      if (std::memcmp(&lanes[i].v, &scalar[i].v, sizeof scalar[i].v) == 0 &&
          lanes[i].exponent == scalar[i].exponent)
        continue;
      ADD_FAILURE() << NameOf(set) << ": " << NameOf(group.function) << " of m " << std::hex
                    << us[i].m << " e " << std::dec << us[i].e << " neg " << us[i].negative
                    << ": " << Pair(lanes[i]) << ", scalar " << Pair(scalar[i]);
      ++wrong;
    }
  }
}

// The group in batches of lengths around the passes' size and the lane counts.
TEST_P(Groups, TheBatchesGiveTheScalarResults) {
  const ArgumentGroup& group = GetParam();
  const std::vector<Extended> xs = group.arguments();
  constexpr std::size_t kLengths[] = {1, 3, 4, 7, 31, 32, 33, 64, 65, 320};
  for (LaneSet set : RunnableSets()) {
    std::vector<Extended> out(xs.size());
    exp_ln::BatchRoutes all;
    for (std::size_t start = 0, k = 0; start < xs.size(); ++k) {
      const std::size_t n = std::min(kLengths[k % std::size(kLengths)], xs.size() - start);
      const exp_ln::BatchRoutes r = BatchOn(set, group.function,
                                            std::span(xs).subspan(start, n),
                                            std::span(out).subspan(start, n));
      EXPECT_EQ(r.whole + r.lanes, n);
      all.lanes += r.lanes;
      start += n;
    }
    ExpectScalarResults(set, group.function, xs, out);
    std::size_t expected_lanes = 0;
    exp_ln::Unpacked u;
    for (Extended x : xs) expected_lanes += TakesTheLanes(group.function, x, u);
    EXPECT_EQ(all.lanes, expected_lanes) << NameOf(set);
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, Groups, ::testing::ValuesIn(testing::ArgumentGroups()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lanes that the rounding test leaves to the accurate path ----

// The arguments of the lanes whose scalar fast value the rounding test does not decide,
// among the near-midpoint cases of the groups: |x| near 2^-64 for Exp, x near 1 for Ln.
std::vector<Extended> UndecidedArguments(Function f) {
  Generator g(51);
  const std::vector<Extended> candidates =
      f == Function::Exp ? testing::ExpTinyArguments() : testing::NearOne(g, 3000, 0, -1);
  std::vector<Extended> xs;
  for (Extended x : candidates) {
    exp_ln::Unpacked u;
    if (TakesTheLanes(f, x, u) && !ScalarFastDecides(f, u)) xs.push_back(x);
  }
  return xs;
}

TEST(AccurateLanes, TakeTheAccuratePathAndGiveTheCorrectlyRoundedResults) {
  for (Function f : {Function::Exp, Function::Ln}) {
    const std::vector<Extended> undecided = UndecidedArguments(f);
    ASSERT_GE(undecided.size(), 8u) << NameOf(f);
    std::cout << undecided.size() << " " << NameOf(f) << " arguments for the accurate path\n";
    // Each among 0 to 4 ordinary arguments, so that they fall in every lane.
    Generator g(52);
    std::vector<Extended> xs;
    for (std::size_t i = 0; i < undecided.size(); ++i) {
      for (std::size_t k = 0; k < i % 5; ++k)
        xs.push_back(f == Function::Exp ? g.Uniform(-40.0L, 40.0L) : g.Uniform(0.01L, 100.0L));
      xs.push_back(undecided[i]);
    }
    for (LaneSet set : RunnableSets()) {
      std::vector<Extended> out(xs.size());
      const exp_ln::BatchRoutes r = BatchOn(set, f, xs, out);
      EXPECT_EQ(r.accurate, undecided.size()) << NameOf(set) << " " << NameOf(f);
      ExpectScalarResults(set, f, xs, out);
      int wrong = 0;
      for (std::size_t i = 0; i < xs.size() && wrong < 5; ++i) {
        const Extended judged = Judge(f, xs[i]);
        if (SameBits(out[i], judged)) continue;
        ADD_FAILURE() << NameOf(set) << ": " << Describe(f, xs[i]) << " = "
                      << Hex(ValueBytes(out[i])) << ", correctly rounded "
                      << Hex(ValueBytes(judged));
        ++wrong;
      }
    }
  }
}

// ---- The edges of a batch ----

constexpr std::uint64_t kI = kIntegerBit;

Extended QuietNaN() { return Make(false, kExponentAllOnes, kI | kQuietBit | 1); }
Extended SignallingNaN() { return Make(false, kExponentAllOnes, kI | 1); }
Extended Infinity(bool negative) { return Make(negative, kExponentAllOnes, kI); }

// Ordinary arguments of the lanes, special ones, those handed whole to the scalar call, and
// near-midpoint ones, mixed so that each kind falls in every lane.
std::vector<Extended> MixedArguments(Function f) {
  if (f == Function::Exp)
    return {0.5L,          -3.25L,       Make(false, 0, 5), 40.0L,       0x1p-64L,
            QuietNaN(),    -0x1p-65L,    12000.0L,          -11390.0L,   1e-5L,
            Infinity(true), 700.5L,      -0.0L,             0x1p-63L,    2.0L,
            -49.75L,       0x1.8p-70L};
  return {0.01L,         2.0L,       -1.0L,       Make(false, 0, 7), 100.0L,
          Make(false, kExponentBias - 1, ~0ULL - 1), 1.0L,   3.5L,    0.0L,
          Infinity(false), 0.7L,     Generator::Neighbour(1.0L, 1),   7e3L,
          QuietNaN(),    1e-300L,    55.5L,       0.125L};
}

class Lengths : public ::testing::TestWithParam<int> {};

// Every window of the mixed arguments of the length; nothing written past its end.
TEST_P(Lengths, EveryLaneIsTheScalarCall) {
  const std::size_t n = GetParam();
  const Extended sentinel = Make(false, 0x1234, kI | 0x5678);
  for (Function f : {Function::Exp, Function::Ln}) {
    const std::vector<Extended> mixed = MixedArguments(f);
    for (LaneSet set : RunnableSets()) {
      for (std::size_t start = 0; start + n <= mixed.size(); ++start) {
        const std::span<const Extended> x = std::span(mixed).subspan(start, n);
        std::vector<Extended> out(n + 1, sentinel);
        const exp_ln::BatchRoutes r = BatchOn(set, f, x, std::span(out).first(n));
        EXPECT_EQ(r.whole + r.lanes, n);
        ExpectScalarResults(set, f, x, out);
        EXPECT_TRUE(SameBits(out[n], sentinel)) << NameOf(set) << " wrote past the end";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Lengths, ::testing::Range(0, 10),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

// The form that writes each result through its pointer (the law's): the results of the
// form that fills an array, each at its own place, in an order unlike the arguments', and
// every other place left as it was.
TEST(ScatteredResults, GoWhereTheirPointersSayAndNowhereElse) {
  const Extended sentinel = Make(false, 0x1234, kI | 0x5678);
  for (Function f : {Function::Exp, Function::Ln}) {
    const std::vector<Extended> x = MixedArguments(f);
    const std::size_t n = x.size();
    std::vector<Extended> filled(n);
    if (f == Function::Exp)
      ExpBatch(x, filled);
    else
      LnBatch(x, filled);
    // Argument i's result at place 2 (n - 1 - i), the odd places between them untouched.
    std::vector<Extended> places(2 * n, sentinel);
    std::vector<Extended*> pointers(n);
    for (std::size_t i = 0; i < n; ++i) pointers[i] = &places[2 * (n - 1 - i)];
    if (f == Function::Exp)
      ExpBatch(x, pointers);
    else
      LnBatch(x, pointers);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(SameBits(*pointers[i], filled[i]))
          << Describe(f, x[i]) << ": " << ValueBytes(*pointers[i])
          << " against " << ValueBytes(filled[i]);
      EXPECT_TRUE(SameBits(places[2 * i + 1], sentinel)) << NameOf(f) << " wrote at " << 2 * i + 1;
    }
  }
}

// Arguments that the lanes never take: special, or out of the fast path's entry.
std::vector<Extended> SpecialArguments(Function f) {
  std::vector<Extended> xs = {0.0L,          -0.0L,
                              QuietNaN(),    Make(true, kExponentAllOnes, kI | kQuietBit | 9),
                              SignallingNaN(), Make(true, kExponentAllOnes, kI | 3),
                              Infinity(false), Infinity(true),
                              Make(false, 0, 1), Make(false, 0, kI >> 1),  // subnormal
                              Make(true, 0, 12345),
                              Make(false, 0x3FFF, kQuietBit)};  // unnormal
  if (f == Function::Exp) {
    xs.insert(xs.end(), {testing::kExpOverflowThreshold,
                         Generator::Neighbour(testing::kExpOverflowThreshold, 1),
                         Make(false, 0x7FFE, ~0ULL), 0x1p-69L, -0x1p-100L,
                         -11390.0L,     // a subnormal result
                         -11399.0L,     // the least subnormals
                         -11400.0L, -20000.0L, 9000.0L});
  } else {
    xs.insert(xs.end(), {1.0L, -1.0L, -1e-3L, Make(false, 0, kI), Make(false, 0, 3)});
  }
  return xs;
}

TEST(SpecialLanes, ABatchOfOnlySpecialArgumentsGivesTheScalarResultsAndFlags) {
  for (Function f : {Function::Exp, Function::Ln}) {
    const std::vector<Extended> xs = SpecialArguments(f);
    ClearFpFlags();
    std::vector<Extended> scalar;
    for (Extended x : xs) scalar.push_back(Ours(f, x));
    Settle(scalar);
    const int scalar_flags = RaisedFpFlags(kFaultFlags);
    for (LaneSet set : RunnableSets()) {
      std::vector<Extended> out(xs.size());
      ClearFpFlags();
      const exp_ln::BatchRoutes r = BatchOn(set, f, xs, out);
      Settle(out);
      EXPECT_EQ(RaisedFpFlags(kFaultFlags), scalar_flags) << NameOf(set) << " " << NameOf(f);
      EXPECT_EQ(r.lanes, 0u) << NameOf(set);
      ExpectScalarResults(set, f, xs, out);
    }
  }
}

// ---- Flags ----

struct FlagCase {
  const char* name;
  Function function;
  std::vector<Extended> arguments;
  int flags;  // exactly these of division by zero, invalid and overflow
};

const std::vector<FlagCase>& FlagCases() {
  static const std::vector<FlagCase> cases = {
      {"Exp_Ordinary", Function::Exp, {0.5L, -3.0L, 10.0L, 700.0L, -50.25L}, 0},
      {"Exp_NearMidpoints", Function::Exp, {0x1p-64L, -0x1p-65L, 0x1p-63L, 2.0L, -0x1p-64L}, 0},
      {"Exp_QuietNaNAndInfinities", Function::Exp,
       {QuietNaN(), Infinity(false), 1.0L, Infinity(true)}, 0},
      {"Exp_Overflow", Function::Exp, {1.0L, 11357.0L, 2.0L}, FE_OVERFLOW},
      {"Exp_SignallingNaN", Function::Exp, {3.0L, SignallingNaN(), 1.0L}, FE_INVALID},
      {"Exp_Unnormal", Function::Exp, {Make(false, 0x3FFF, kQuietBit), 0.25L}, FE_INVALID},
      {"Exp_OverflowAndInvalid", Function::Exp, {SignallingNaN(), 11400.0L, 3.0L},
       FE_OVERFLOW | FE_INVALID},
      {"Ln_Ordinary", Function::Ln, {0.01L, 100.0L, 2.0L, 0.5L, 1e-3L}, 0},
      {"Ln_QuietNaNInfinityAndOne", Function::Ln, {QuietNaN(), Infinity(false), 1.0L, 3.0L}, 0},
      {"Ln_Zero", Function::Ln, {1.5L, 0.0L, 2.0L}, FE_DIVBYZERO},
      {"Ln_Negative", Function::Ln, {-1.0L, 3.0L}, FE_INVALID},
      {"Ln_SignallingNaN", Function::Ln, {SignallingNaN(), 0.75L}, FE_INVALID},
      {"Ln_ZeroAndNegative", Function::Ln, {0.0L, 5.0L, -2.0L, 7.0L, 9.0L},
       FE_DIVBYZERO | FE_INVALID},
  };
  return cases;
}

void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, OfABatchAreThoseOfItsScalarCalls) {
  const FlagCase& c = GetParam();
  ClearFpFlags();
  std::vector<Extended> scalar;
  for (Extended x : c.arguments) scalar.push_back(Ours(c.function, x));
  Settle(scalar);
  const int scalar_flags = RaisedFpFlags(kFaultFlags);
  EXPECT_EQ(scalar_flags, c.flags) << "scalar";
  for (LaneSet set : RunnableSets()) {
    std::vector<Extended> out(c.arguments.size());
    ClearFpFlags();
    BatchOn(set, c.function, c.arguments, out);
    Settle(out);
    EXPECT_EQ(RaisedFpFlags(kFaultFlags), scalar_flags) << NameOf(set);
    ExpectScalarResults(set, c.function, c.arguments, out);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, Flags, ::testing::ValuesIn(FlagCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline
