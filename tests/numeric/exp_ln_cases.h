#pragma once

// What the tests of Exp and Ln share: MPFR's correctly rounded value of each as the judge,
// the generator of arguments, and the argument groups (the arguments that are hard for each
// function, and those the law gives), which exp_ln_test judges with MPFR and
// exp_ln_batch_test runs through the batches.

#include <mpfr.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"

namespace tessaline::testing {

enum class Function { Exp, Ln };

const char* NameOf(Function f);

// The function as the program calls it.
Extended Ours(Function f, Extended x);

// The path of a processor without FMA and without the x87: Dekker's products, and every
// result made from its bits.
Extended Portable(Function f, Extended x);

// An Extended into MPFR exactly, through its bits: a finite value, an infinity or a NaN.
void SetExact(mpfr_t v, Extended x);

// MPFR's value at 64 bits, rounded to nearest-even once, then put on the subnormal grid.
Extended Judge(Function f, Extended x);

// "Exp(<its 10 bytes>)" for messages.
std::string Describe(Function f, Extended x);

// The sanitizers' build runs the core several times slower: it takes a share of each count.
int ScaledCount(int count);

inline Extended Make(bool negative, int exponent_field, std::uint64_t significand) {
  return FromBits(negative, exponent_field, significand);
}

// ln of the largest finite value, 11356.52...: the last argument with a finite e^x.
inline const Extended kExpOverflowThreshold = 0xb.17217f7d1cf79abp+10L;

// Random arguments from one seed.
struct Generator {
  std::mt19937_64 random;

  explicit Generator(std::uint64_t seed) : random(seed) {}

  std::uint64_t Bits() { return random(); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  // Of magnitude 2^e, e in [low, high], with a random significand.
  Extended Magnitude(int low, int high, bool negative) {
    return Make(negative, Between(low, high) + kExponentBias, Bits() | kIntegerBit);
  }
  Extended Signed(int low, int high) { return Magnitude(low, high, Bits() & 1); }
  // Uniform in [a, b], with all 64 bits of the significand random.
  Extended Uniform(Extended a, Extended b) {
    const Extended u = static_cast<Extended>(Bits()) * 0x1p-64L;
    return a + (b - a) * u;
  }
  // The k-th neighbour of x, k ulps up (k may be negative), within one binade.
  static Extended Neighbour(Extended x, std::int64_t k) {
    ExtendedBits b = BitsOf(x);
    b.significand += static_cast<std::uint64_t>(k);
    return FromBits(b);
  }
};

// Arguments near 1 on both sides: the first `units` values above 1 (steps of 2^-63) and below
// it (steps of 2^-64), then `count` pairs 1 + d and 1 - d/2 with d of 2^-64 to 2^farthest.
std::vector<Extended> NearOne(Generator& g, int units, int count, int farthest);

// Arguments for the paths alone: the fast paths' whole domain, near 1 for Ln.
std::vector<Extended> PathArguments(Function f, int count, std::uint64_t seed);

// The argument groups, each from its own seed.
std::vector<Extended> ExpRandomOverTheWholeRange();
std::vector<Extended> ExpNearTheOverflowThreshold();
std::vector<Extended> ExpAcrossTheSubnormalRange();
std::vector<Extended> ExpTinyArguments();
std::vector<Extended> LnRandomOverTheWholeRange();
std::vector<Extended> LnNearOneOnBothSides();
std::vector<Extended> LnSubnormalArguments();
std::vector<Extended> LnPowersOfTwoAndTheirNeighbours();

// The arguments of the literal law's Ln and Exp calls at every 50th of 1500 steps from four
// presets, recorded once.
struct LawArguments {
  std::vector<Extended> ln, exp;
};
const LawArguments& RecordedLawArguments();

struct ArgumentGroup {
  const char* name;
  Function function;
  std::vector<Extended> (*arguments)();
};

// Every group above, and the recorded law arguments as LawLn and LawExp.
std::span<const ArgumentGroup> ArgumentGroups();

}  // namespace tessaline::testing
