#pragma once

// The operands of SoftExtended's tests, and the golden stream: every operation on a fixed
// sequence of them, each result and flag word folded into one hash. The x86-64 test gives
// the stream to the x87 as well, so the checked-in hash is the x87's; every other machine
// checks that the software type gives it too.

#include <bit>
#include <cfenv>
#include <cstdint>
#include <ostream>
#include <type_traits>
#include <utility>

#include "numeric/soft_extended.h"

namespace tessaline::soft_extended_testing {

// SplitMix64: fast, and every seed gives its own stream.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Significands with long runs of equal bits make exact and halfway results common.
std::uint64_t RandomSignificand(Random& random) {
  switch (random.Below(4)) {
    case 0: {
      const std::uint64_t top = random.Next() | (1ULL << 63);
      return top & ~((1ULL << random.Below(64)) - 1);
    }
    case 1: {
      const std::uint64_t runs = random.Next() & random.Next() & random.Next();
      return runs | (1ULL << 63);
    }
    case 2:
      return (1ULL << 63) | ~((1ULL << random.Below(64)) - 1) | (random.Next() & 0xF);
    default:
      return random.Next() | (1ULL << 63);
  }
}

// Exponent fields where something happens: around 1, the subnormals, overflow, and the
// middles of the range whose sums or differences make a product or quotient overflow or
// become tiny.
int RandomExponent(Random& random) {
  switch (random.Below(8)) {
    case 0:
      return random.Below(0x8000);
    case 1:
      return random.Below(70);
    case 2:
      return 0x7FFF - random.Below(70);
    case 3:
      return 0x1FFF + random.Below(140) - 70;
    case 4:
      return 0x5FFF + random.Below(140) - 70;
    default:
      return 0x3FFF + random.Below(140) - 70;
  }
}

SoftExtended RandomOperand(Random& random) {
  const auto sign = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
  int e = RandomExponent(random);
  std::uint64_t m = RandomSignificand(random);
  const int odd = random.Below(64);
  if (odd == 0) m &= ~(1ULL << 63);  // unnormals, and subnormals at exponent 0
  if (odd == 1) e = 0;
  if (odd == 2 && e == 0) m |= 1ULL << 63;  // pseudo-denormals
  return SoftExtended::FromFields(static_cast<std::uint16_t>(sign | e), m);
}

// Folds each value into a 64-bit FNV-1a hash, byte by byte.
class Hash {
 public:
  void Add(std::uint64_t v, int bytes = 8) {
    for (int i = 0; i < bytes; ++i) {
      value_ = (value_ ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
    }
  }
  void Add(SoftExtended x) {
    Add(x.significand());
    Add(x.sign_exponent(), 2);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

// The flags as one small number, the same on every machine whatever <cfenv>'s bit values.
inline int PortableFlags(int flags) {
  return ((flags & FE_INVALID) ? 1 : 0) | ((flags & FE_DIVBYZERO) ? 2 : 0) | ((flags & FE_OVERFLOW) ? 4 : 0);
}

// The software type as a machine of the stream; each operation gives its result and flags.
struct SoftMachine {
  template <typename F>
  static auto Run(F f) {
    ClearSoftFlags();
    const auto r = f();
    return std::pair{r, SoftFlags()};
  }
  static std::pair<SoftExtended, int> Add(SoftExtended a, SoftExtended b) { return Run([&] { return a + b; }); }
  static std::pair<SoftExtended, int> Subtract(SoftExtended a, SoftExtended b) { return Run([&] { return a - b; }); }
  static std::pair<SoftExtended, int> Multiply(SoftExtended a, SoftExtended b) { return Run([&] { return a * b; }); }
  static std::pair<SoftExtended, int> Divide(SoftExtended a, SoftExtended b) { return Run([&] { return a / b; }); }
  static std::pair<SoftExtended, int> Root(SoftExtended a) { return Run([&] { return Sqrt(a); }); }
  static std::pair<bool, int> Less(SoftExtended a, SoftExtended b) { return Run([&] { return a < b; }); }
  static std::pair<bool, int> Equal(SoftExtended a, SoftExtended b) { return Run([&] { return a == b; }); }
  static std::pair<bool, int> GreaterOrEqual(SoftExtended a, SoftExtended b) { return Run([&] { return a >= b; }); }
  static std::pair<std::uint64_t, int> ToDouble(SoftExtended a) {
    return Run([&] { return std::bit_cast<std::uint64_t>(static_cast<double>(a)); });
  }
  static std::pair<std::uint64_t, int> ToInt64(SoftExtended a) {
    return Run([&] { return static_cast<std::uint64_t>(static_cast<std::int64_t>(a)); });
  }
};

inline constexpr std::uint64_t kGoldenSeed = 11;
inline constexpr int kGoldenCount = 300000;
inline constexpr std::uint64_t kGoldenHash = 0x29C108A68DD1B9D0ULL;  // the x87's, printed by the test on a difference

template <typename Machine>
std::uint64_t GoldenStreamHash() {
  Random random(kGoldenSeed);
  Hash hash;
  const auto fold = [&](const auto& result) {
    if constexpr (std::is_same_v<std::decay_t<decltype(result.first)>, SoftExtended>) {
      hash.Add(result.first);
    } else {
      hash.Add(static_cast<std::uint64_t>(result.first));
    }
    hash.Add(static_cast<std::uint64_t>(PortableFlags(result.second)), 1);
  };
  for (int i = 0; i < kGoldenCount; ++i) {
    const SoftExtended a = RandomOperand(random);
    const SoftExtended b = RandomOperand(random);
    fold(Machine::Add(a, b));
    fold(Machine::Subtract(a, b));
    fold(Machine::Multiply(a, b));
    fold(Machine::Divide(a, b));
    fold(Machine::Root(a));
    fold(Machine::Less(a, b));
    fold(Machine::Equal(a, b));
    fold(Machine::GreaterOrEqual(a, b));
    fold(Machine::ToDouble(a));
    fold(Machine::ToInt64(a));
  }
  return hash.value();
}

// Literals of the law and a few more, with the bits the x87's long double literal has; the
// x86-64 test checks each row against the hardware literal.
struct LiteralBits {
  const char* text;
  SoftExtended soft;
  long double literal;  // the x87 format only on x86-64
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

#define TESSALINE_LITERAL(x, sign_exponent, significand) {#x, x, x, sign_exponent, significand}
inline const LiteralBits kLiteralBits[] = {
    TESSALINE_LITERAL(9.45L, 0x4002, 0x9733333333333333ULL),
    TESSALINE_LITERAL(0.1029L, 0x3FFB, 0xD2BD3C36113404EAULL),
    TESSALINE_LITERAL(1.029L, 0x3FFF, 0x83B645A1CAC08312ULL),
    TESSALINE_LITERAL(2.72L, 0x4000, 0xAE147AE147AE147BULL),
    TESSALINE_LITERAL(0.0005L, 0x3FF4, 0x83126E978D4FDF3BULL),
    TESSALINE_LITERAL(0.09L, 0x3FFB, 0xB851EB851EB851ECULL),
    TESSALINE_LITERAL(205.8L, 0x4006, 0xCDCCCCCCCCCCCCCDULL),
    TESSALINE_LITERAL(0xCDCCCCCCCCCCCCCCp-56L, 0x4006, 0xCDCCCCCCCCCCCCCCULL),
    TESSALINE_LITERAL(-14.0L, 0xC002, 0xE000000000000000ULL),
    TESSALINE_LITERAL(2.5L, 0x4000, 0xA000000000000000ULL),
    TESSALINE_LITERAL(0.0L, 0x0000, 0x0000000000000000ULL),
    TESSALINE_LITERAL(-0.0L, 0x8000, 0x0000000000000000ULL),
    TESSALINE_LITERAL(0.1L, 0x3FFB, 0xCCCCCCCCCCCCCCCDULL),
    TESSALINE_LITERAL(1e4000L, 0x73E6, 0xD1BA8323FE558C61ULL),
    TESSALINE_LITERAL(1e-4000L, 0x0C17, 0x9C3D73864F3805C0ULL),
    TESSALINE_LITERAL(3.141592653589793238462643383279L, 0x4000, 0xC90FDAA22168C235ULL),
    TESSALINE_LITERAL(1.18973149535723176502e+4932L, 0x7FFE, 0xFFFFFFFFFFFFFFFFULL),
};
#undef TESSALINE_LITERAL

inline void PrintTo(const LiteralBits& c, std::ostream* out) { *out << c.text; }

}  // namespace tessaline::soft_extended_testing
