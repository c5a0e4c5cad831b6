/*
 * Supplies the arguments on which Exp and Ln are tested and the reference that judges them.
 * ArgumentGroups pairs each function with generators that draw from fixed seeds or walk outward
 * from hard points, and with arguments recorded from the law itself while four presets run. Judge
 * takes an argument into MPFR through SetExact, computes there with the precision and exponent
 * range of an Extended, and brings the result back through ExactOf. The recording passes through
 * static pointers that are set only while RecordedLawArguments gathers its lists.
 */
#include "exp_ln_cases.h"

#include <limits>

#include "model/arithmetic.h"
#include "model/law_terms.h"
#include "model/time_step.h"
#include "numeric/exp_ln.h"
#include "numeric/exp_ln_core.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"

namespace tessaline::testing {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the counts that go through ScaledCount shrink to an eighth, 50000 to 6250
// for example; the walks over neighbours keep their full length.
constexpr int kCountDivisor = 8;
#else
constexpr int kCountDivisor = 1;
#endif

// A value of at most 64 bits, on the subnormal grid where it is that small, as an Extended.
Extended ExactOf(const mpfr_t v) {
  if (mpfr_nan_p(v)) return std::numeric_limits<Extended>::quiet_NaN();
  const bool negative = mpfr_signbit(v) != 0;
  if (mpfr_inf_p(v)) return FromBits(negative, kExponentAllOnes, kIntegerBit);
  if (mpfr_zero_p(v)) return FromBits(negative, 0, 0);
  const mpfr_exp_t e = mpfr_get_exp(v);  // v = m 2^e, 0.5 <= |m| < 1
  mpfr_t m;
  mpfr_init2(m, 64);
  mpfr_abs(m, v, MPFR_RNDN);
  // Scales |v| into [2^63, 2^64), so that the leading bit lands on the integer bit and the
  // conversion to an integer is exact. For v = 1, e is 1, the significand 2^63 and the field below
  // the bias itself.
  mpfr_mul_2si(m, m, 64 - e, MPFR_RNDN);
  std::uint64_t significand = mpfr_get_ui(m, MPFR_RNDN);
  mpfr_clear(m);
  int field = static_cast<int>(e) - 1 + kExponentBias;
  // Below the normal range the field stays 0 and the significand moves right instead. For
  // 2^-16445, e is -16444 and the field -62, so the shift is 63 and leaves 1. No set bit is lost,
  // as v lies on the subnormal grid.
  if (field <= 0) {
    significand >>= 1 - field;
    field = 0;
  }
  return FromBits(negative, field, significand);
}

// Writes down the argument of every Ln and Exp call of the literal law.
struct RecordingArithmetic : Unchecked {
  // Both pointers must be set before the first Ln or Exp call, which writes through them
  // unchecked.
  static inline std::vector<Extended>* ln = nullptr;
  static inline std::vector<Extended>* exp = nullptr;
  static Extended Ln(Extended x) {
    ln->push_back(x);
    return Unchecked::Ln(x);
  }
  static Extended Exp(Extended x) {
    exp->push_back(x);
    return Unchecked::Exp(x);
  }
};

}  // namespace

const char* NameOf(Function f) { return f == Function::Exp ? "Exp" : "Ln"; }

Extended Ours(Function f, Extended x) { return f == Function::Exp ? Exp(x) : Ln(x); }

Extended Portable(Function f, Extended x) {
  return f == Function::Exp ? exp_ln::ExpPortable(x) : exp_ln::LnPortable(x);
}

// v must already be initialised, with at least 64 bits of precision, or the significand would be
// rounded.
void SetExact(mpfr_t v, Extended x) {
  const ExtendedBits b = BitsOf(x);
  const int field = b.exponent_field();
  if (field == kExponentAllOnes) {
    // The shift drops the integer bit; any fraction bit left means a NaN, none an infinity.
    if (b.significand << 1)
      mpfr_set_nan(v);
    else
      mpfr_set_inf(v, b.negative() ? -1 : 1);
    return;
  }
  static_assert(sizeof(unsigned long) == 8);
  // Field 0 has the same scale as field 1, hence the choice. A significand of 1 with field 0 gives
  // 2^(1 - 16383 - 63) = 2^-16445. The sign comes afterwards, so that -0 keeps it.
  mpfr_set_ui_2exp(v, b.significand, (field == 0 ? 1 : field) - kExponentBias - 63, MPFR_RNDN);
  if (b.negative()) mpfr_neg(v, v, MPFR_RNDN);
}

// The correctly rounded result in the Extended format. The exponent range set here is MPFR's own
// setting and stays in force after the return.
Extended Judge(Function f, Extended x) {
  mpfr_set_emin(-16444);  // MPFR's exponents count from 0.5: 2^-16445 is 0.5 * 2^-16444
  mpfr_set_emax(16384);
  mpfr_t v;
  mpfr_init2(v, 64);
  SetExact(v, x);
  int ternary = f == Function::Exp ? mpfr_exp(v, v, MPFR_RNDN) : mpfr_log(v, v, MPFR_RNDN);
  // A subnormal result has fewer than 64 bits and must be rounded again. The ternary value tells
  // which way the first rounding went, so the two together give the bits of a single rounding.
  ternary = mpfr_subnormalize(v, ternary, MPFR_RNDN);
  const Extended r = ExactOf(v);
  mpfr_clear(v);
  return r;
}

std::string Describe(Function f, Extended x) {
  return std::string(NameOf(f)) + "(" + Hex(ValueBytes(x)) + ")";
}

int ScaledCount(int count) { return count / kCountDivisor; }

// Gives 2 (units + count) arguments. The walk below 1 starts from 1 - 2^-64 because the spacing
// there is half that above 1; d is halved for the same reason.
std::vector<Extended> NearOne(Generator& g, int units, int count, int farthest) {
  std::vector<Extended> xs;
  const Extended below_one = Make(false, kExponentBias - 1, ~0ULL);  // 1 - 2^-64
  for (int k = 1; k <= units; ++k) {
    xs.push_back(Generator::Neighbour(1.0L, k));
    xs.push_back(Generator::Neighbour(below_one, 1 - k));
  }
  for (int i = 0; i < count; ++i) {
    const Extended d = g.Magnitude(-64, farthest, false);
    xs.push_back(1.0L + d);
    xs.push_back(1.0L - d / 2);
  }
  return xs;
}

std::vector<Extended> PathArguments(Function f, int count, std::uint64_t seed) {
  Generator g(seed);
  std::vector<Extended> xs;
  for (int i = 0; i < count; ++i) {
    if (f == Function::Exp) {
      xs.push_back(i % 2 ? g.Signed(-68, 12) : g.Uniform(-11399.0L, 11356.0L));
    } else {
      const Extended x = i % 3 == 0   ? 1.0L + g.Signed(-64, -2)
                         : i % 3 == 1 ? Make(false, g.Between(1, 0x7FFE), g.Bits() | kIntegerBit)
                                      : g.Magnitude(-12, 12, false);
      // A small enough distance rounds away: 1 + 2^-64 is a tie that goes to 1. Such arguments are
      // dropped, so Ln may get fewer than count.
      if (x != 1.0L) xs.push_back(x);
    }
  }
  return xs;
}

// ---- Exp ----

std::vector<Extended> ExpRandomOverTheWholeRange() {
  // The seed is fixed and the generator local, so each call gives the same list.
  Generator g(1);
  std::vector<Extended> xs;
  // Every finite normal number, most of which give 1, 0 or +inf ...
  for (int i = 0; i < ScaledCount(50000); ++i)
    xs.push_back(Make(g.Bits() & 1, g.Between(1, 0x7FFE), g.Bits() | kIntegerBit));
  // ... and every magnitude whose e^x is neither, log-uniform and uniform.
  for (int i = 0; i < ScaledCount(250000); ++i) xs.push_back(g.Signed(-68, 13));
  for (int i = 0; i < ScaledCount(200000); ++i) xs.push_back(g.Uniform(-11400.0L, 11357.0L));
  return xs;
}

std::vector<Extended> ExpNearTheOverflowThreshold() {
  Generator g(2);
  std::vector<Extended> xs;
  // Neighbours here are 2^-50 apart, so this walk covers only about 2e-11 on each side; the
  // uniform draws fill the interval around it.
  for (int k = -20000; k <= 20000; ++k)
    xs.push_back(Generator::Neighbour(kExpOverflowThreshold, k));
  for (int i = 0; i < ScaledCount(40000); ++i) xs.push_back(g.Uniform(11356.0L, 11357.0L));
  return xs;
}

// e^x is subnormal for x below ln 2^-16382 = -11355.137, and rounds to 0 below
// ln 2^-16446 = -11399.498, half the least subnormal.
std::vector<Extended> ExpAcrossTheSubnormalRange() {
  Generator g(3);
  std::vector<Extended> xs;
  for (int i = 0; i < ScaledCount(150000); ++i) xs.push_back(g.Uniform(-11400.5L, -11355.0L));
  const Extended boundaries[] = {
      -0xb.17217f7d1cf79acp+10L,  // about ln 2^-16382, the least normal
      -0xb.1a7abe2c8dd7e2ap+10L,  // about ln 2^-16445, the least subnormal
      -0xb.21c4a4ad35c5e28p+10L,  // about ln 2^-16446, half of it
      -0xb.13c1212e7bd5532p+10L,  // about ln 2^-16381
  };
  for (Extended b : boundaries)
    for (int k = -5000; k <= 5000; ++k) xs.push_back(Generator::Neighbour(b, k));
  return xs;
}

// |x| near 2^-64, where e^x is 1 + x within a unit: 1 + 2^-64 is the midpoint above 1 and
// 1 - 2^-65 the one below; a hard case for every rounding test.
std::vector<Extended> ExpTinyArguments() {
  Generator g(4);
  std::vector<Extended> xs;
  for (int i = 0; i < ScaledCount(100000); ++i) xs.push_back(g.Signed(-90, -16));
  for (int e = -80; e <= -16; ++e) {
    for (bool negative : {false, true}) {
      const Extended p = Make(negative, e + kExponentBias, kIntegerBit);
      // The number next to p towards zero: all significand bits set under the next lower exponent.
      // The walks start from both, as the spacing changes at a power of two.
      const Extended below = Make(negative, e - 1 + kExponentBias, ~0ULL);
      for (int k = 0; k <= 200; ++k) {
        xs.push_back(Generator::Neighbour(p, k));
        xs.push_back(Generator::Neighbour(below, -k));
      }
    }
  }
  for (int i = 0; i < ScaledCount(20000); ++i) xs.push_back(Make(g.Bits() & 1, 0, g.Bits()));
  return xs;
}

// ---- Ln ----

std::vector<Extended> LnRandomOverTheWholeRange() {
  Generator g(11);
  std::vector<Extended> xs;
  for (int i = 0; i < ScaledCount(300000); ++i)
    xs.push_back(Make(false, g.Between(1, 0x7FFE), g.Bits() | kIntegerBit));
  // The law's scale.
  for (int i = 0; i < ScaledCount(200000); ++i) xs.push_back(g.Magnitude(-10, 10, false));
  return xs;
}

// Near 1 no term may be large beside ln x: the first units on both sides, and every distance
// 2^-j.
std::vector<Extended> LnNearOneOnBothSides() {
  Generator g(12);
  return NearOne(g, 10000, ScaledCount(60000), -1);
}

std::vector<Extended> LnSubnormalArguments() {
  Generator g(13);
  std::vector<Extended> xs;
  // A shift of at least 1 clears the integer bit, as a subnormal needs, and varies the number of
  // leading zeros. A shift of 63 leaves 0 or 1, so zero can occur.
  for (int i = 0; i < ScaledCount(100000); ++i)
    xs.push_back(Make(false, 0, g.Bits() >> g.Between(1, 63)));
  // Every subnormal power of two, from 2^-16383 down to 2^-16445.
  for (int shift = 1; shift <= 63; ++shift) xs.push_back(Make(false, 0, kIntegerBit >> shift));
  return xs;
}

// x = 2^e, whose ln is e ln 2, and its neighbours.
std::vector<Extended> LnPowersOfTwoAndTheirNeighbours() {
  std::vector<Extended> xs;
  for (int field = 1; field <= 0x7FFE; ++field) {
    const Extended p = Make(false, field, kIntegerBit);
    for (int k = 0; k <= 3; ++k) xs.push_back(Generator::Neighbour(p, k));
    // Field 1 is left out, since the field below it is 0 and no longer that of a normal number.
    if (field > 1) xs.push_back(Generator::Neighbour(Make(false, field - 1, ~0ULL), -1));
  }
  return xs;
}

// ---- The law's own arguments ----

const LawArguments& RecordedLawArguments() {
  // Gathered once, at the first call, and shared by the LawLn and LawExp groups, since the runs
  // are long.
  static const LawArguments recorded = [] {
    LawArguments a;
    RecordingArithmetic::ln = &a.ln;
    RecordingArithmetic::exp = &a.exp;
    for (Structure structure : {Structure::ReversibleRotor, Structure::Rocket, Structure::BaronM,
                                Structure::ElementarySwifter}) {
      TaonState state;
      LoadPresetIntoState(*PresetFor(structure), state);
      StepOptions options = DefaultStepOptions();
      options.structure = structure;
      const int moving = RuleOf(structure).movingCount;
      for (int step = 0; step < 1500; ++step) {
        // Records at steps 0, 50, ... 1450, 30 states for each structure, before the state moves
        // on. Force's value is dropped; the call is made for the arguments it writes down.
        if (step % 50 == 0)
          for (int i = 0; i < moving; ++i)
            for (law::Axis axis : {law::Axis::X, law::Axis::Y})
              law::Force<RecordingArithmetic>(state, i, structure, options.form, axis);
        Step(state, options);
      }
    }
    // The pointers lead to a local object, so they are cleared before it goes out of scope.
    RecordingArithmetic::ln = RecordingArithmetic::exp = nullptr;
    return a;
  }();
  return recorded;
}

std::span<const ArgumentGroup> ArgumentGroups() {
  // Static, because the returned span only refers to the array. The batch tests use the names as
  // GoogleTest parameter names, so they must be unique and hold only letters, digits and
  // underscores.
  static const ArgumentGroup groups[] = {
      {"ExpRandomOverTheWholeRange", Function::Exp, ExpRandomOverTheWholeRange},
      {"ExpNearTheOverflowThreshold", Function::Exp, ExpNearTheOverflowThreshold},
      {"ExpAcrossTheSubnormalRange", Function::Exp, ExpAcrossTheSubnormalRange},
      {"ExpTinyArguments", Function::Exp, ExpTinyArguments},
      {"LnRandomOverTheWholeRange", Function::Ln, LnRandomOverTheWholeRange},
      {"LnNearOneOnBothSides", Function::Ln, LnNearOneOnBothSides},
      {"LnSubnormalArguments", Function::Ln, LnSubnormalArguments},
      {"LnPowersOfTwoAndTheirNeighbours", Function::Ln, LnPowersOfTwoAndTheirNeighbours},
      {"LawLn", Function::Ln, [] { return RecordedLawArguments().ln; }},
      {"LawExp", Function::Exp, [] { return RecordedLawArguments().exp; }},
  };
  return groups;
}

}  // namespace tessaline::testing
