#include "numeric/soft_extended.h"

// The cases off the inline path, each as the x87 does it with every exception masked. The NaN
// rules, as the hardware shows them: an unsupported operand (unnormal, pseudo-infinity,
// pseudo-NaN) gives the default NaN with invalid, whatever the other operand; otherwise a
// quiet NaN beats a signalling one; of two NaNs of the same kind the larger significand wins,
// and of equal significands the positive one; a signalling NaN is quieted, with invalid.
// Pseudo-denormals are taken as the value they denote.

namespace tessaline {

namespace {


enum class Kind { kZero, kFinite, kInfinity, kQuietNan, kSignallingNan, kUnsupported };

// A finite nonzero value as an exponent field (below 1 for subnormals) and a significand
// with the integer bit set.
struct Parts {
  Kind kind;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Parts Unpack(SoftExtended x) {
  const bool negative = (x.sign_exponent() & kSignBit) != 0;
  const int e = x.sign_exponent() & kExponentAllOnes;
  const std::uint64_t m = x.significand();
  const bool integer_bit = (m & kIntegerBit) != 0;
  if (e == 0) {
    if (m == 0) return {Kind::kZero, negative, 0, 0};
    const int shift = std::countl_zero(m);
    return {Kind::kFinite, negative, 1 - shift, m << shift};
  }
  if (!integer_bit) return {Kind::kUnsupported, negative, e, m};
  if (e == 0x7FFF) {
    if (m == kIntegerBit) return {Kind::kInfinity, negative, e, m};
    return {(m & kQuietBit) ? Kind::kQuietNan : Kind::kSignallingNan, negative, e, m};
  }
  return {Kind::kFinite, negative, e, m};
}

// A sign as the inline path takes it: the sign bit of the sign and exponent word.
std::uint64_t SignWord(bool negative) { return negative ? kSignBit : 0; }

bool IsNanKind(Kind k) { return k == Kind::kQuietNan || k == Kind::kSignallingNan; }

SoftExtended DefaultNan() { return SoftExtended::FromFields(0xFFFF, 0xC000000000000000ULL); }

SoftExtended Invalid() {
  RaiseSoftFlags(FE_INVALID);
  return DefaultNan();
}

SoftExtended Infinity(bool negative) {
  return SoftExtended::FromFields(negative ? 0xFFFF : 0x7FFF, kIntegerBit);
}

SoftExtended Zero(bool negative) { return SoftExtended::FromFields(negative ? kSignBit : 0, 0); }

SoftExtended Quieted(SoftExtended x) {
  return SoftExtended::FromFields(x.sign_exponent(), x.significand() | kQuietBit);
}

// At least one operand a NaN, neither unsupported.
SoftExtended PickNan(SoftExtended a, Kind ka, SoftExtended b, Kind kb) {
  if (ka == Kind::kSignallingNan || kb == Kind::kSignallingNan) RaiseSoftFlags(FE_INVALID);
  if (!IsNanKind(kb)) return Quieted(a);
  if (!IsNanKind(ka)) return Quieted(b);
  if (ka != kb) return ka == Kind::kQuietNan ? a : b;
  const std::uint64_t ma = a.significand() | kQuietBit;
  const std::uint64_t mb = b.significand() | kQuietBit;
  if (ma != mb) return Quieted(ma > mb ? a : b);
  return Quieted((a.sign_exponent() & kSignBit) ? b : a);
}

}  // namespace

SoftExtended SoftExtended::RoundSpecial(bool negative, int e, u128 r) {
  if (e >= 1) {
    // Rounded at 64 bits, the value reached exponent 7FFF: overflow, infinity.
    RaiseSoftFlags(FE_OVERFLOW);
    return Infinity(negative);
  }
  // Tiny: rounded once, at the precision of the subnormals.
  const int shift = 1 - e;
  if (shift >= 128) {
    r = r != 0;
  } else {
    const bool sticky = (r << (128 - shift)) != 0;
    r = (r >> shift) | static_cast<u128>(sticky);
  }
  const auto high = static_cast<std::uint64_t>(r >> 64);
  const auto low = static_cast<std::uint64_t>(r);
  const bool up = low > kIntegerBit || (low == kIntegerBit && (high & 1));
  const std::uint64_t m = high + up;  // high is below 2^63, so no carry out
  return FromFields(static_cast<std::uint16_t>((negative ? kSignBit : 0) | (m >> 63)), m);
}

// RoundWords off its inline path: rounded up to 2^64 (the significand 2^63, one exponent up),
// or an exponent out of the normal range.
SoftExtended SoftExtended::RoundBeyond(std::uint64_t sign, int e, std::uint64_t hi, std::uint64_t lo) {
  if (static_cast<std::uint32_t>(e - 1) < 0x7FFD) return Make(sign | static_cast<unsigned>(e + 1), kIntegerBit);
  return RoundSpecial(sign != 0, e, (static_cast<u128>(hi) << 64) | lo);
}

// Exponents 64 or more apart: the smaller operand only rounds the larger; it becomes one
// bit of 62 below the larger's last place, or a sticky bit.
SoftExtended SoftExtended::AddFar(bool negative, int e, std::uint64_t m_large, bool subtract, std::uint64_t m_small,
                                  unsigned d) {
  const u128 a = static_cast<u128>(m_large) << 62;
  const u128 b = d < 126 ? (m_small >> (d - 62)) | static_cast<std::uint64_t>((m_small << (126 - d)) != 0) : 1;
  u128 r = subtract ? a - b : a + b;
  const auto high = static_cast<std::uint64_t>(r >> 64);
  const int shift = std::countl_zero(high);  // the top bit is bit 125 or 124
  r <<= shift;
  return RoundPack(negative, e + 2 - shift, r);
}

SoftExtended SoftExtended::AddSpecial(SoftExtended a, SoftExtended b, std::uint16_t flip) {
  const Parts pa = Unpack(a);
  const Parts pb = Unpack(b);
  if (pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported) return Invalid();
  if (IsNanKind(pa.kind) || IsNanKind(pb.kind)) return PickNan(a, pa.kind, b, pb.kind);
  const bool nb = pb.negative != (flip != 0);
  if (pa.kind == Kind::kInfinity) {
    if (pb.kind == Kind::kInfinity && pa.negative != nb) return Invalid();
    return Infinity(pa.negative);
  }
  if (pb.kind == Kind::kInfinity) return Infinity(nb);
  if (pa.kind == Kind::kZero) {
    if (pb.kind == Kind::kZero) return Zero(pa.negative && nb);
    return RoundPack(nb, pb.exponent, static_cast<u128>(pb.significand) << 64);
  }
  if (pb.kind == Kind::kZero) return RoundPack(pa.negative, pa.exponent, static_cast<u128>(pa.significand) << 64);
  return AddFinite(SignWord(pa.negative), pa.exponent, pa.significand, SignWord(nb), pb.exponent, pb.significand);
}

SoftExtended SoftExtended::MultiplySpecial(SoftExtended a, SoftExtended b) {
  const Parts pa = Unpack(a);
  const Parts pb = Unpack(b);
  if (pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported) return Invalid();
  if (IsNanKind(pa.kind) || IsNanKind(pb.kind)) return PickNan(a, pa.kind, b, pb.kind);
  const bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::kInfinity || pb.kind == Kind::kInfinity) {
    if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) return Invalid();
    return Infinity(negative);
  }
  if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) return Zero(negative);
  return MultiplyFinite(SignWord(negative), pa.exponent, pa.significand, pb.exponent, pb.significand);
}

SoftExtended SoftExtended::DivideSpecial(SoftExtended a, SoftExtended b) {
  const Parts pa = Unpack(a);
  const Parts pb = Unpack(b);
  if (pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported) return Invalid();
  if (IsNanKind(pa.kind) || IsNanKind(pb.kind)) return PickNan(a, pa.kind, b, pb.kind);
  const bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::kInfinity) {
    if (pb.kind == Kind::kInfinity) return Invalid();
    return Infinity(negative);
  }
  if (pb.kind == Kind::kInfinity) return Zero(negative);
  if (pb.kind == Kind::kZero) {
    if (pa.kind == Kind::kZero) return Invalid();
    RaiseSoftFlags(FE_DIVBYZERO);
    return Infinity(negative);
  }
  if (pa.kind == Kind::kZero) return Zero(negative);
  return DivideFinite(SignWord(negative), pa.exponent, pa.significand, pb.exponent, pb.significand);
}

SoftExtended SoftExtended::SqrtSpecial(SoftExtended x) {
  const Parts p = Unpack(x);
  switch (p.kind) {
    case Kind::kUnsupported:
      return Invalid();
    case Kind::kQuietNan:
    case Kind::kSignallingNan:
      return PickNan(x, p.kind, SoftExtended(), Kind::kZero);
    case Kind::kZero:
      return x;
    case Kind::kInfinity:
      return p.negative ? Invalid() : x;
    case Kind::kFinite:
      break;
  }
  if (p.negative) return Invalid();
  return SqrtFinite(p.exponent, p.significand);
}

SoftExtended::Order SoftExtended::CompareSpecial(SoftExtended a, SoftExtended b, bool signalling) {
  const Parts pa = Unpack(a);
  const Parts pb = Unpack(b);
  const auto refused = [](Kind k) { return k == Kind::kUnsupported || k == Kind::kSignallingNan; };
  if (refused(pa.kind) || refused(pb.kind)) {
    RaiseSoftFlags(FE_INVALID);
    return Order::kUnordered;
  }
  if (pa.kind == Kind::kQuietNan || pb.kind == Kind::kQuietNan) {
    if (signalling) RaiseSoftFlags(FE_INVALID);
    return Order::kUnordered;
  }
  // Magnitudes ordered by kind, then exponent, then significand.
  const auto rank = [](const Parts& p) { return p.kind == Kind::kZero ? 0 : p.kind == Kind::kFinite ? 1 : 2; };
  const auto magnitude_order = [&]() {
    if (rank(pa) != rank(pb)) return rank(pa) < rank(pb) ? -1 : 1;
    if (pa.kind != Kind::kFinite) return 0;
    if (pa.exponent != pb.exponent) return pa.exponent < pb.exponent ? -1 : 1;
    if (pa.significand != pb.significand) return pa.significand < pb.significand ? -1 : 1;
    return 0;
  };
  if (pa.kind == Kind::kZero && pb.kind == Kind::kZero) return Order::kEqual;
  int order;
  if (pa.negative != pb.negative) {
    order = pa.negative ? -1 : 1;
    if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) {
      // A zero against a nonzero value of the other sign: the sign of the nonzero decides.
      order = pa.kind == Kind::kZero ? (pb.negative ? 1 : -1) : (pa.negative ? -1 : 1);
    }
  } else {
    order = magnitude_order();
    if (pa.negative) order = -order;
  }
  return order < 0 ? Order::kLess : order > 0 ? Order::kGreater : Order::kEqual;
}

std::uint64_t SoftExtended::ToBinary(int digits, int exponent_bits) const {
  const Parts p = Unpack(*this);
  const std::uint64_t sign = static_cast<std::uint64_t>(p.negative) << (digits + exponent_bits - 1);
  const std::uint64_t all_ones = (1ULL << exponent_bits) - 1;
  const std::uint64_t infinity = all_ones << (digits - 1);
  const std::uint64_t quiet = 1ULL << (digits - 2);
  switch (p.kind) {
    case Kind::kZero:
      return sign;
    case Kind::kInfinity:
      return sign | infinity;
    case Kind::kUnsupported:
      RaiseSoftFlags(FE_INVALID);
      return (1ULL << (digits + exponent_bits - 1)) | infinity | quiet;
    case Kind::kSignallingNan:
      RaiseSoftFlags(FE_INVALID);
      [[fallthrough]];
    case Kind::kQuietNan:
      return sign | infinity | quiet | ((p.significand & ~kIntegerBit) >> (64 - digits));
    case Kind::kFinite:
      break;
  }
  const int bias = static_cast<int>(all_ones >> 1);
  int field = p.exponent - kExponentBias + bias;
  int shift = 64 - digits;
  if (field < 1) {
    shift += 1 - field;
    field = 0;
  }
  if (shift > 64) return sign;  // below half the smallest subnormal
  const std::uint64_t m = p.significand;
  const std::uint64_t kept = shift == 64 ? 0 : m >> shift;
  const std::uint64_t rest = shift == 64 ? m : m & ((1ULL << shift) - 1);
  const std::uint64_t half = 1ULL << (shift - 1);
  const bool up = rest > half || (rest == half && (kept & 1));
  std::uint64_t result = kept + up;
  // A carry into the integer bit's place moves the exponent up by one, and turns the largest
  // subnormal into the smallest normal, by the same addition.
  if (field == 0) return sign | result;
  if (result >> digits) {
    result >>= 1;
    ++field;
  }
  if (field >= static_cast<int>(all_ones)) {
    RaiseSoftFlags(FE_OVERFLOW);
    return sign | infinity;
  }
  return sign | (static_cast<std::uint64_t>(field) << (digits - 1)) | (result & ((1ULL << (digits - 1)) - 1));
}

std::int64_t SoftExtended::Truncate(int width) const {
  const Parts p = Unpack(*this);
  const std::uint64_t limit = 1ULL << (width - 1);
  const auto indefinite = static_cast<std::int64_t>(0 - limit);
  if (p.kind == Kind::kZero) return 0;
  if (p.kind != Kind::kFinite) {
    RaiseSoftFlags(FE_INVALID);
    return indefinite;
  }
  const int e = p.exponent - kExponentBias;
  if (e < 0) return 0;
  if (e > 63) {
    RaiseSoftFlags(FE_INVALID);
    return indefinite;
  }
  const std::uint64_t magnitude = p.significand >> (63 - e);
  if (p.negative ? magnitude > limit : magnitude >= limit) {
    RaiseSoftFlags(FE_INVALID);
    return indefinite;
  }
  return static_cast<std::int64_t>(p.negative ? 0 - magnitude : magnitude);
}

// GCC compares with 2^63 (fcomi, so a NaN goes the first way) and below it truncates as a
// signed value; from 2^63 on it truncates the value less 2^63 and flips the top bit back.
std::uint64_t SoftExtended::TruncateUnsigned64() const {
  const Parts p = Unpack(*this);
  const bool from_top = !p.negative && (p.kind == Kind::kInfinity ||
                                        (p.kind == Kind::kFinite && p.exponent - kExponentBias >= 63));
  if (!from_top) return static_cast<std::uint64_t>(Truncate(64));
  if (p.kind == Kind::kFinite && p.exponent - kExponentBias == 63) return p.significand;
  RaiseSoftFlags(FE_INVALID);
  return 0;
}

}  // namespace tessaline
