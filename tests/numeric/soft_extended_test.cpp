// SoftExtended against the x87 of this machine: every operation on the same operands gives
// the same 10 value bytes and the same invalid, division-by-zero and overflow flags. The
// x87's results come from its instructions in inline assembly, one per operation, in the
// operand order the operation models; the compiled long double expressions are checked to
// agree with them. Operands: every edge class crossed with every other, rounding made to
// fall on or next to a midpoint, and random bit patterns biased to the interesting
// exponents. TESSALINE_SOFT_EXTENDED_COUNT scales the random share (operations per
// operation kind) and TESSALINE_SOFT_EXTENDED_SEED picks it; scripts/soft_extended_campaign.sh
// runs a long campaign over every core.

#include "numeric/soft_extended.h"
#include "soft_extended_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

using soft_extended_testing::GoldenStreamHash;
using soft_extended_testing::kGoldenHash;
using soft_extended_testing::kLiteralBits;
using soft_extended_testing::LiteralBits;
using soft_extended_testing::Random;
using soft_extended_testing::RandomOperand;
using soft_extended_testing::RandomSignificand;
using soft_extended_testing::SoftMachine;

#if defined(__SANITIZE_ADDRESS__)
// The divisor applies to a count taken from the environment as well as to the default: with 16,
// the default 13,000,000 becomes 812,500 before a test divides it further.
constexpr std::uint64_t kCountDivisor = 16;  // the sanitizers' build is many times slower
#else
constexpr std::uint64_t kCountDivisor = 1;
#endif

// The status word also carries the denormal-operand, underflow and precision bits, the condition
// codes and the stack top. The mask drops these, so a difference in underflow or inexactness
// between the two sides does not count as a failure.
constexpr int kX87Faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;  // also the x87 status bits
// This caps the printed messages, not the count: the checks go on counting differences past it, so
// the closing expectation of a test still fails and shows the full number.
constexpr int kMaxReported = 12;
// Random cases per test in CI; the campaign gives many more.
constexpr std::uint64_t kDefaultCount = 13000000;

// An unset variable and an empty one both give the fallback. Base 0 lets the number be written in
// decimal, in hexadecimal with 0x or in octal with a leading 0.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

// The result is the base share. A test whose iterations cost several operations, or which covers a
// narrower case, divides it again: the midpoint tests take an eighth, 1,625,000 iterations of the
// default at divisor 1.
std::uint64_t RandomCount(std::uint64_t fallback) {
  return EnvNumber("TESSALINE_SOFT_EXTENDED_COUNT", fallback) / kCountDivisor;
}

// The tests do not use this seed bare: they add a small number of their own or mix in the
// operation's name. So one value repeats a whole run, while two tests do not walk through the same
// operands.
std::uint64_t Seed() { return EnvNumber("TESSALINE_SOFT_EXTENDED_SEED", 20261222); }

// A value as sign-exponent:significand, the form the differences print in.
std::string Hex(SoftExtended x) {
  // The text takes 4 + 1 + 16 characters and the closing zero, 22 bytes, so 32 leaves room. Both
  // fields are padded with zeros, which keeps two printed values aligned digit by digit.
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent(), x.significand());
  return text;
}

std::string FlagText(int flags) {
  std::string text;
  if (flags & FE_INVALID) text += "invalid ";
  if (flags & FE_DIVBYZERO) text += "division-by-zero ";
  if (flags & FE_OVERFLOW) text += "overflow ";
  return text.empty() ? "no flag" : text;
}

// Operands cross to the hardware type through Hard and results come back through Soft, so the
// comparing is done on SoftExtended's two fields and not with a long double comparison.
SoftExtended Soft(long double x) { return SoftExtended::FromHardware(x); }
long double Hard(SoftExtended x) { return x.ToHardware(); }

// ---- The x87, one instruction each; the status word read in the same assembly. ----------

struct X87 {
  long double value;
  int flags;
};

X87 HardAdd(long double a, long double b) {
  long double r;
  unsigned short status;
  // The status bits are sticky, so fnclex must come first or an earlier operation's flags would be
  // read as this one's. Clearing, adding and reading sit in one asm statement so that the compiler
  // cannot place x87 code of its own between them. a enters in st(0), where the result replaces
  // it; b stays untouched in st(1), and nothing is popped.
  asm volatile("fnclex\n\tfadd %%st(1), %%st\n\tfnstsw %1" : "=t"(r), "=a"(status) : "0"(a), "u"(b));
  return {r, status & kX87Faults};
}
X87 HardSubtract(long double a, long double b) {
  long double r;
  unsigned short status;
  // In this AT&T form the destination st(0) is the minuend, so the result is a − b. Unlike the
  // sum, it depends on which operand sits in which register; a small test further down pins the
  // order with 3 − 1.
  asm volatile("fnclex\n\tfsub %%st(1), %%st\n\tfnstsw %1" : "=t"(r), "=a"(status) : "0"(a), "u"(b));
  return {r, status & kX87Faults};
}
X87 HardMultiply(long double a, long double b) {
  long double r;
  unsigned short status;
  asm volatile("fnclex\n\tfmul %%st(1), %%st\n\tfnstsw %1" : "=t"(r), "=a"(status) : "0"(a), "u"(b));
  return {r, status & kX87Faults};
}
X87 HardDivide(long double a, long double b) {
  long double r;
  unsigned short status;
  // The dividend is st(0) and the divisor st(1), giving a / b. Swapping the two constraints would
  // still assemble and would quietly give b / a.
  asm volatile("fnclex\n\tfdiv %%st(1), %%st\n\tfnstsw %1" : "=t"(r), "=a"(status) : "0"(a), "u"(b));
  return {r, status & kX87Faults};
}
X87 HardSqrt(long double a) {
  long double r;
  unsigned short status;
  // fsqrt works in place on the top of the stack, so a single operand tied to the output register
  // is enough.
  asm volatile("fnclex\n\tfsqrt\n\tfnstsw %1" : "=t"(r), "=a"(status) : "0"(a));
  return {r, status & kX87Faults};
}

// A pair with a NaN in it is neither less, equal nor greater, so it needs a fourth outcome;
// folding it into one of the others would make some comparison come out true for a NaN.
enum class Order { kLess, kEqual, kGreater, kUnordered };

struct X87Order {
  Order order;
  int flags;
};

// The parameter picks the instruction: fcomi raises invalid for a quiet NaN too, while fucomi
// keeps silent on a quiet NaN and raises it for a signalling one. Both put their answer into the
// processor's carry, zero and parity flags, which the set instructions copy out before anything
// else can change them.
template <bool kSignalling>
X87Order HardCompare(long double a, long double b) {
  unsigned char below, equal, unordered;
  unsigned short status;
  if constexpr (kSignalling) {
    asm volatile("fnclex\n\tfcomi %%st(1), %%st\n\tsetb %0\n\tsete %1\n\tsetp %2\n\tfnstsw %3"
                 : "=q"(below), "=q"(equal), "=q"(unordered), "=a"(status)
                 : "t"(a), "u"(b));
  } else {
    asm volatile("fnclex\n\tfucomi %%st(1), %%st\n\tsetb %0\n\tsete %1\n\tsetp %2\n\tfnstsw %3"
                 : "=q"(below), "=q"(equal), "=q"(unordered), "=a"(status)
                 : "t"(a), "u"(b));
  }
  // Unordered must be tested first: the instruction then sets carry, zero and parity all together,
  // so a NaN would otherwise be taken for less. After that carry alone means less, zero alone
  // means equal, and none of them means greater.
  const Order order = unordered ? Order::kUnordered : below ? Order::kLess : equal ? Order::kEqual : Order::kGreater;
  return {order, status & kX87Faults};
}

struct X87Bits {
  std::uint64_t bits;
  int flags;
};

X87Bits HardToDouble(long double a) {
  double r;
  unsigned short status;
  // The store rounds to double and pops the register stack. The operand came in on st(0), so st is
  // listed as clobbered; without that the compiler would think the value still there and lose
  // track of the stack's depth. The result goes straight to memory, because the rounding happens
  // in the store itself.
  asm volatile("fnclex\n\tfstpl %0\n\tfnstsw %1" : "=m"(r), "=a"(status) : "t"(a) : "st");
  return {std::bit_cast<std::uint64_t>(r), status & kX87Faults};
}
X87Bits HardToFloat(long double a) {
  float r;
  unsigned short status;
  asm volatile("fnclex\n\tfstps %0\n\tfnstsw %1" : "=m"(r), "=a"(status) : "t"(a) : "st");
  // The 32 bits are widened without a sign, so the upper half is zero. The software row builds its
  // number the same way, which lets one 64-bit comparison serve both.
  return {std::bit_cast<std::uint32_t>(r), status & kX87Faults};
}
X87Bits HardTruncate64(long double a) {
  std::int64_t r;
  unsigned short status;
  // fisttp truncates toward zero whatever rounding mode the control word holds, as a C++ cast
  // does: −7.99 gives −7. A NaN or a value out of range stores the lowest integer, here
  // 0x8000000000000000, and raises invalid.
  asm volatile("fnclex\n\tfisttpll %0\n\tfnstsw %1" : "=m"(r), "=a"(status) : "t"(a) : "st");
  return {static_cast<std::uint64_t>(r), status & kX87Faults};
}
X87Bits HardTruncate32(long double a) {
  std::int32_t r;
  unsigned short status;
  asm volatile("fnclex\n\tfisttpl %0\n\tfnstsw %1" : "=m"(r), "=a"(status) : "t"(a) : "st");
  // Going through the unsigned type of the same width stops sign extension: −1 becomes
  // 0x00000000FFFFFFFF and not sixty-four ones. The out-of-range result of this width is
  // 0x80000000.
  return {static_cast<std::uint32_t>(r), status & kX87Faults};
}
X87Bits HardTruncate16(long double a) {
  std::int16_t r;
  unsigned short status;
  asm volatile("fnclex\n\tfisttps %0\n\tfnstsw %1" : "=m"(r), "=a"(status) : "t"(a) : "st");
  // The 16-bit store has its own range check, so 40000 is out of range here and gives 0x8000 with
  // invalid, although the wider stores take it without a flag.
  return {static_cast<std::uint16_t>(r), status & kX87Faults};
}
X87 HardFromDouble(double d) {
  long double r;
  unsigned short status;
  // Widening a double is exact, so no rounding comes into it. The flag worth watching is invalid:
  // loading a signalling NaN in this format raises it and makes the NaN quiet.
  asm volatile("fnclex\n\tfldl %2\n\tfnstsw %1" : "=t"(r), "=a"(status) : "m"(d));
  return {r, status & kX87Faults};
}
X87 HardFromInteger(std::int64_t i) {
  long double r;
  unsigned short status;
  // A 64-bit significand holds any 64-bit integer, so this load is exact and gives a reference
  // without rounding.
  asm volatile("fnclex\n\tfildll %2\n\tfnstsw %1" : "=t"(r), "=a"(status) : "m"(i));
  return {r, status & kX87Faults};
}

// ---- Operands. -----------------------------------------------------------------------------

SoftExtended F(std::uint16_t se, std::uint64_t m) { return SoftExtended::FromFields(se, m); }

// Every edge class, each of both signs where the sign matters.
std::vector<SoftExtended> EdgeOperands() {
  // The table holds positive encodings only, 53 of them, and the loop below doubles them to 106;
  // crossing the list with itself therefore makes 11,236 pairs. It includes encodings that
  // ordinary arithmetic does not produce, which have to be built field by field.
  const std::vector<SoftExtended> positive = {
      F(0x0000, 0),                        // zero
      F(0x0000, 1),                        // smallest subnormal
      F(0x0000, 2),
      F(0x0000, 0x0000000080000001ULL),
      F(0x0000, 0x4000000000000000ULL),
      F(0x0000, 0x7FFFFFFFFFFFFFFEULL),
      F(0x0000, 0x7FFFFFFFFFFFFFFFULL),    // largest subnormal
      F(0x0001, 0x8000000000000000ULL),    // smallest normal
      F(0x0001, 0x8000000000000001ULL),
      F(0x0001, 0x8000000000000003ULL),
      F(0x0002, 0x8000000000000000ULL),
      F(0x0002, 0xFFFFFFFFFFFFFFFFULL),
      F(0x003F, 0x8000000000000000ULL),    // products and quotients that land near the boundary
      F(0x0041, 0xC000000000000000ULL),
      F(0x1FFF, 0x8000000000000000ULL),
      F(0x2000, 0xFFFFFFFFFFFFFFFFULL),
      F(0x3FBF, 0x8000000000000000ULL),    // half an ulp of 1
      F(0x3FC0, 0x8000000000000000ULL),    // an ulp of 1
      F(0x3FFE, 0xFFFFFFFFFFFFFFFFULL),    // 1 − ulp/2
      F(0x3FFF, 0x8000000000000000ULL),    // 1
      F(0x3FFF, 0x8000000000000001ULL),    // 1 + ulp
      F(0x3FFF, 0xC000000000000000ULL),    // 1.5
      F(0x3FFF, 0xFFFFFFFFFFFFFFFFULL),
      F(0x4000, 0x8000000000000000ULL),    // 2
      F(0x4000, 0xC000000000000000ULL),    // 3
      F(0x4002, 0x9733333333333333ULL),    // 9.45
      F(0x403E, 0x8000000000000000ULL),    // 2^63
      F(0x5FFE, 0xFFFFFFFFFFFFFFFFULL),
      F(0x6000, 0x8000000000000000ULL),
      F(0x7FFD, 0xFFFFFFFFFFFFFFFFULL),
      F(0x7FFE, 0x8000000000000000ULL),
      F(0x7FFE, 0xFFFFFFFFFFFFFFFEULL),
      F(0x7FFE, 0xFFFFFFFFFFFFFFFFULL),    // largest finite
      F(0x7FFF, 0x8000000000000000ULL),    // infinity
      F(0x7FFF, 0xC000000000000000ULL),    // quiet NaNs
      F(0x7FFF, 0xC000000000000001ULL),
      F(0x7FFF, 0xE000000000000000ULL),
      F(0x7FFF, 0xFFFFFFFFFFFFFFFFULL),
      F(0x7FFF, 0x8000000000000001ULL),    // signalling NaNs
      F(0x7FFF, 0xA000000000000000ULL),
      F(0x7FFF, 0xB000000000000000ULL),
      F(0x7FFF, 0xBFFFFFFFFFFFFFFFULL),
      F(0x0000, 0x8000000000000000ULL),    // pseudo-denormals
      F(0x0000, 0x8000000000000001ULL),
      F(0x0000, 0xFFFFFFFFFFFFFFFFULL),
      F(0x0001, 0x0000000000000001ULL),    // unnormals
      F(0x3FFF, 0x0000000000000000ULL),
      F(0x3FFF, 0x4000000000000000ULL),
      F(0x7FFE, 0x7FFFFFFFFFFFFFFFULL),
      F(0x7FFF, 0x0000000000000000ULL),    // pseudo-infinity
      F(0x7FFF, 0x4000000000000000ULL),    // pseudo-NaNs
      F(0x7FFF, 0x0000000000000001ULL),
      F(0x7FFF, 0x7FFFFFFFFFFFFFFFULL),
  };
  std::vector<SoftExtended> all;
  for (SoftExtended x : positive) {
    all.push_back(x);
    // Negation gives the second copy, so zeros, infinities and NaNs appear with their sign bit set
    // too. The list thus leans on the unary minus, which the classification test compares with the
    // hardware's.
    all.push_back(-x);
  }
  return all;
}

// The second operand of a pair near the first: close exponents make cancellation, carries
// and rounding at the last place.
SoftExtended Near(Random& random, SoftExtended a) {
  // The shift runs from −70 to 69. That goes past the 64 bits of a significand on both sides, so
  // the pairs include operands that overlap and ones where the smaller can merely affect rounding.
  const int shift = random.Below(140) - 70;
  int e = (a.sign_exponent() & 0x7FFF) + shift;
  e = e < 0 ? 0 : e > 0x7FFF ? 0x7FFF : e;
  // Half the time the significand is a's own moved by −4 to 4, which makes a subtraction cancel
  // nearly all the bits. The negative steps rely on unsigned wrap-around.
  std::uint64_t m = random.Below(2) ? RandomSignificand(random) : a.significand() + (random.Below(9) - 4);
  // The step above may wrap and lose the integer bit, so it is put back for a nonzero exponent. At
  // exponent 0 the bit stays as it came, since a subnormal has it clear.
  if (e != 0) m |= 1ULL << 63;
  const auto sign = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
  return F(static_cast<std::uint16_t>(sign | e), m);
}

__extension__ typedef unsigned __int128 u128;

int BitLength(u128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  // countl_zero of 0 is 64, so an input of 0 gives length 0 without a branch of its own. With x =
  // 2^64 the high half is 1, and 128 − 63 = 65.
  return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// An odd integer of `bits` bits, at random.
std::uint64_t OddOfBits(Random& random, int bits) {
  // Oddness is what the caller needs: two odd factors have an odd product, so its lowest bit is 1
  // and counts as significant. For 5 bits top is 16 and the result is an odd number from 17 to 31.
  // bits must lie from 1 to 64, or the shift is undefined.
  const std::uint64_t top = 1ULL << (bits - 1);
  return bits == 1 ? 1 : (top | (random.Next() & (top - 1)) | 1);
}

// A pair whose exact product has exactly `digits` significant bits; with the product placed
// so that `digits` − 1 bits are kept, it is a midpoint. `nudge` then moves the second
// significand by a few units, so that the product lies next to the midpoint.
struct Pair {
  SoftExtended a;
  SoftExtended b;
};

// The pair is found by drawing and rejecting: a draw that fails one of the conditions starts
// afresh. result_field is the exponent field that the product's leading bit is to have; it may be
// zero or negative, which places the product in the subnormal range.
Pair MidpointProduct(Random& random, int digits, int result_field, int nudge) {
  for (;;) {
    const int bits_a = 1 + random.Below(digits < 64 ? digits : 64);
    // Factors of p and q bits give a product of p + q or p + q − 1 bits, so the second length is
    // chosen to make either possible. For 65 digits and a 33-bit first factor it is 33 or 32; the
    // length check below keeps the draws that came out at 65.
    const int bits_b = digits + 1 - bits_a - random.Below(2);
    if (bits_b < 1 || bits_b > 64) continue;
    const std::uint64_t x = OddOfBits(random, bits_a);
    const std::uint64_t y = OddOfBits(random, bits_b);
    const u128 product = static_cast<u128>(x) * y;
    if (BitLength(product) != digits) continue;
    // Shifting the factor up until its top bit is at place 63 makes a normal significand. It adds
    // only trailing zeros, so the count of significant bits in the product does not change.
    const std::uint64_t ma = x << (64 - bits_a);
    const std::uint64_t mb = (y << (64 - bits_b)) + static_cast<std::uint64_t>(nudge);
    // A nudge can push the significand out of range: 2^63 less one loses the integer bit, and a
    // value near 2^64 wraps to a small one. Either leaves bit 63 clear, and the draw is dropped.
    if (!(mb >> 63)) continue;
    // The product's integer bit lies at exponent field ea + eb − 16383 + top, top 0 or 1.
    const int top = static_cast<int>((static_cast<u128>(ma) * (y << (64 - bits_b))) >> 127);
    const int ea = 0x3FFF + random.Below(200) - 100;
    // This solves the equation above for eb. With ea = 16383, top = 0 and a wanted field of 1, eb
    // is 1. top was taken from the factors before the nudge, so it describes the exact midpoint.
    const int eb = result_field - ea + 0x3FFF - top;
    // Both factors have to stay normal and finite, since a clamped exponent would move the product
    // away from the wanted field. ea spans 200 values around 1, so another draw can succeed even
    // for a field near the ends.
    if (eb < 1 || eb > 0x7FFE) continue;
    const auto sa = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
    const auto sb = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
    return {F(static_cast<std::uint16_t>(sa | ea), ma), F(static_cast<std::uint16_t>(sb | eb), mb)};
  }
}

// A pair whose sum lies on or next to a midpoint: a half-ulp (or a little more or less) of the
// first operand added or taken away.
Pair MidpointSum(Random& random, int field) {
  const std::uint64_t ma = RandomSignificand(random);
  // An ulp of the first operand is 63 places below its integer bit, so 64 with a significand of
  // 2^63 is exactly half an ulp. 65 is the half-ulp just below a power of two, where the spacing
  // is halved; 63 and 66 lie on either side.
  const int below = 63 + random.Below(4);  // the second operand's integer bit, in ulps below
  std::uint64_t mb = random.Below(2) ? (1ULL << 63) : RandomSignificand(random);
  mb += static_cast<std::uint64_t>(random.Below(3)) - 1;
  // The step of −1 to 1 can clear the integer bit. Putting it back turns 2^63 − 1 into all ones,
  // nearly twice as large; at 65 places below, that is just under half an ulp.
  mb |= 1ULL << 63;
  const int fb = field - below;
  const auto sa = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
  const auto sb = static_cast<std::uint16_t>(random.Below(2) ? 0x8000 : 0);
  // When the exponent would fall under 1, the operand is written as a subnormal, whose field 0 has
  // the same scale as field 1. fb = −3 therefore shifts right by 4. From −63 down the shift would
  // reach 64, which is undefined, so the smallest subnormal stands in.
  SoftExtended b = fb >= 1 ? F(static_cast<std::uint16_t>(sb | fb), mb)
                           : F(sb, fb > -63 ? mb >> (1 - fb) : 1);
  return {F(static_cast<std::uint16_t>(sa | field), ma), b};
}

// ---- Comparing. -----------------------------------------------------------------------------

struct Tally {
  // One tally lives for one test. operations goes into the failure message, and differences
  // decides the outcome.
  std::uint64_t operations = 0;
  int differences = 0;
};

bool SameBits(SoftExtended a, SoftExtended b) {
  // The fields are compared and not the values: with == a NaN would differ from itself, and −0
  // would pass for +0. Two encodings of the same number count as different here as well.
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

using SoftBinary = SoftExtended (*)(SoftExtended, SoftExtended);
using HardBinary = X87 (*)(long double, long double);

// Plain function pointers suffice because the lambdas in the table capture nothing. A row joins a
// software operator with the assembly that it must match.
struct BinaryOperation {
  const char* name;
  SoftBinary soft;
  HardBinary hard;
};

// GoogleTest finds this overload and prints a parameter by its name in place of its raw bytes.
void PrintTo(const BinaryOperation& op, std::ostream* out) { *out << op.name; }

// The names have two more uses: they end the test names, so they may hold letters, digits and
// underscores only, and they are mixed into the random seed. The order counts too, since the
// estimate test takes the first two rows as addition and subtraction.
const BinaryOperation kBinaryOperations[] = {
    {"Add", [](SoftExtended a, SoftExtended b) { return a + b; }, HardAdd},
    {"Subtract", [](SoftExtended a, SoftExtended b) { return a - b; }, HardSubtract},
    {"Multiply", [](SoftExtended a, SoftExtended b) { return a * b; }, HardMultiply},
    {"Divide", [](SoftExtended a, SoftExtended b) { return a / b; }, HardDivide},
};

void CheckBinary(const BinaryOperation& op, SoftExtended a, SoftExtended b, Tally& tally) {
  ++tally.operations;
  const X87 hard = op.hard(Hard(a), Hard(b));
  // Software flags accumulate until cleared, so they are cleared right before the operation and
  // read right after it. An operation slipped in between would add its own flags to the result
  // under test.
  ClearSoftFlags();
  const SoftExtended soft = op.soft(a, b);
  const int soft_flags = SoftFlags();
  const SoftExtended expected = Soft(hard.value);
  // Both the bits and the flags must agree. A right result with a missing invalid flag is a
  // difference just as a wrong last bit is.
  if (SameBits(soft, expected) && soft_flags == hard.flags) return;
  if (++tally.differences <= kMaxReported) {
    ADD_FAILURE() << op.name << "(" << Hex(a) << ", " << Hex(b) << "): soft " << Hex(soft) << " "
                  << FlagText(soft_flags) << ", x87 " << Hex(expected) << " " << FlagText(hard.flags);
  }
}

void CheckSqrt(SoftExtended a, Tally& tally) {
  ++tally.operations;
  const X87 hard = HardSqrt(Hard(a));
  // The same order as for two operands: the hardware first, then clear, compute and read the
  // software's flags with nothing in between.
  ClearSoftFlags();
  const SoftExtended soft = Sqrt(a);
  const int soft_flags = SoftFlags();
  const SoftExtended expected = Soft(hard.value);
  if (SameBits(soft, expected) && soft_flags == hard.flags) return;
  if (++tally.differences <= kMaxReported) {
    ADD_FAILURE() << "Sqrt(" << Hex(a) << "): soft " << Hex(soft) << " " << FlagText(soft_flags) << ", x87 "
                  << Hex(expected) << " " << FlagText(hard.flags);
  }
}

// Each of the six comparisons against what fucomi (== and !=) or fcomi (the others) says.
void CheckComparisons(SoftExtended a, SoftExtended b, Tally& tally) {
  // Two hardware comparisons serve all six rows, since the operators differ in how they read the
  // order and in which of the two flag sets applies.
  const X87Order quiet = HardCompare<false>(Hard(a), Hard(b));
  const X87Order signalling = HardCompare<true>(Hard(a), Hard(b));
  struct Row {
    const char* name;
    bool (*soft)(SoftExtended, SoftExtended);
    bool expected;
    int flags;
  };
  // A NaN makes the order unordered, so != is expected true and the other five false. That is why
  // <= is written as less or equal and not as the opposite of greater, which would be true for a
  // NaN.
  const Row rows[] = {
      {"==", [](SoftExtended x, SoftExtended y) { return x == y; }, quiet.order == Order::kEqual, quiet.flags},
      {"!=", [](SoftExtended x, SoftExtended y) { return x != y; }, quiet.order != Order::kEqual, quiet.flags},
      {"<", [](SoftExtended x, SoftExtended y) { return x < y; }, signalling.order == Order::kLess,
       signalling.flags},
      {"<=", [](SoftExtended x, SoftExtended y) { return x <= y; },
       signalling.order == Order::kLess || signalling.order == Order::kEqual, signalling.flags},
      {">", [](SoftExtended x, SoftExtended y) { return x > y; }, signalling.order == Order::kGreater,
       signalling.flags},
      {">=", [](SoftExtended x, SoftExtended y) { return x >= y; },
       signalling.order == Order::kGreater || signalling.order == Order::kEqual, signalling.flags},
  };
  for (const Row& row : rows) {
    ++tally.operations;
    ClearSoftFlags();
    const bool soft = row.soft(a, b);
    const int soft_flags = SoftFlags();
    if (soft == row.expected && soft_flags == row.flags) continue;
    if (++tally.differences <= kMaxReported) {
      ADD_FAILURE() << Hex(a) << " " << row.name << " " << Hex(b) << ": soft " << soft << " " << FlagText(soft_flags)
                    << ", x87 " << row.expected << " " << FlagText(row.flags);
    }
  }
}

// The conversions out: to double and float (fstp) and to integers (fisttp).
void CheckConversions(SoftExtended a, Tally& tally) {
  struct Row {
    const char* name;
    std::uint64_t (*soft)(SoftExtended);
    X87Bits (*hard)(long double);
  };
  // The software results are brought to the same 64-bit form as the hardware's, narrower ones with
  // zeros above. Rows of different widths can then share the one comparison in the loop.
  static const Row rows[] = {
      {"double", [](SoftExtended x) { return std::bit_cast<std::uint64_t>(static_cast<double>(x)); },
       HardToDouble},
      {"float",
       [](SoftExtended x) { return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(static_cast<float>(x))); },
       HardToFloat},
      {"int64", [](SoftExtended x) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(x)); },
       HardTruncate64},
      {"int32",
       [](SoftExtended x) {
         // The middle cast to the unsigned 32-bit type keeps a negative result from spreading its
         // sign into the upper half, matching the hardware side.
         return static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x)));
       },
       HardTruncate32},
      {"int16",
       [](SoftExtended x) {
         return static_cast<std::uint64_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(x)));
       },
       HardTruncate16},
  };
  for (const Row& row : rows) {
    ++tally.operations;
    const X87Bits hard = row.hard(Hard(a));
    ClearSoftFlags();
    const std::uint64_t soft = row.soft(a);
    const int soft_flags = SoftFlags();
    if (soft == hard.bits && soft_flags == hard.flags) continue;
    if (++tally.differences <= kMaxReported) {
      ADD_FAILURE() << row.name << "(" << Hex(a) << "): soft " << std::hex << soft << " " << FlagText(soft_flags)
                    << ", x87 " << hard.bits << std::dec << " " << FlagText(hard.flags);
    }
  }
}

// The argument is the bit pattern and not a double, so that the caller can name an exact NaN
// payload and the message can print it.
void CheckFromDouble(std::uint64_t bits, Tally& tally) {
  ++tally.operations;
  const double d = std::bit_cast<double>(bits);
  const X87 hard = HardFromDouble(d);
  ClearSoftFlags();
  const SoftExtended soft = d;
  const int soft_flags = SoftFlags();
  if (SameBits(soft, Soft(hard.value)) && soft_flags == hard.flags) return;
  if (++tally.differences <= kMaxReported) {
    ADD_FAILURE() << "FromDouble(" << std::hex << bits << std::dec << "): soft " << Hex(soft) << " "
                  << FlagText(soft_flags) << ", x87 " << Hex(Soft(hard.value)) << " " << FlagText(hard.flags);
  }
}

// The integer is read twice, as signed and as unsigned: −1 is also tested as 2^64 − 1. Flags are
// not compared here, as both conversions are exact.
void CheckFromInteger(std::int64_t i, Tally& tally) {
  ++tally.operations;
  const X87 hard = HardFromInteger(i);
  const SoftExtended soft = static_cast<long long>(i);
  const SoftExtended from_unsigned = static_cast<unsigned long long>(i);
  // fild reads signed numbers, so a value from 2^63 up is halved first to fit. For 2^64 − 1 the
  // half is 2^63 − 1; doubled it is 2^64 − 2, and the low bit gives back 2^64 − 1, all within 64
  // bits.
  const X87 hard_unsigned = HardFromInteger(static_cast<std::int64_t>(static_cast<std::uint64_t>(i) >> 1));
  // An unsigned 64-bit value is exact too: its half through fild, then doubled, plus the low bit.
  const SoftExtended expected_unsigned =
      Soft(Hard(Soft(hard_unsigned.value)) * 2 + static_cast<long double>(static_cast<std::uint64_t>(i) & 1));
  if (SameBits(soft, Soft(hard.value)) && SameBits(from_unsigned, expected_unsigned)) return;
  if (++tally.differences <= kMaxReported) {
    ADD_FAILURE() << "FromInteger(" << i << "): soft " << Hex(soft) << " / " << Hex(from_unsigned) << ", x87 "
                  << Hex(Soft(hard.value)) << " / " << Hex(expected_unsigned);
  }
}

// ---- The tests. -----------------------------------------------------------------------------

class SoftExtendedBinary : public testing::TestWithParam<BinaryOperation> {};

TEST_P(SoftExtendedBinary, EveryEdgeCrossedWithEveryOther) {
  const std::vector<SoftExtended> edges = EdgeOperands();
  Tally tally;
  for (SoftExtended a : edges) {
    for (SoftExtended b : edges) CheckBinary(GetParam(), a, b, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST_P(SoftExtendedBinary, RandomOperands) {
  // The test body is shared by the four operations. Mixing in the name gives each its own operands
  // for one seed, in place of the same stream four times.
  Random random(Seed() ^ std::hash<std::string>()(GetParam().name));
  const std::uint64_t count = RandomCount(kDefaultCount);
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    const SoftExtended a = RandomOperand(random);
    // Two independent operands often lie so far apart that the smaller one hardly matters to a
    // sum. Half the pairs are therefore drawn close to each other.
    const SoftExtended b = random.Below(2) ? Near(random, a) : RandomOperand(random);
    CheckBinary(GetParam(), a, b, tally);
    // The swapped call checks the other order as well, so the number of operations is twice the
    // number of iterations.
    CheckBinary(GetParam(), b, a, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

// Products, and the quotients that undo them, exactly on a midpoint of the normal precision
// or of the subnormal one, and a few units beside it.
TEST_P(SoftExtendedBinary, MidpointsOfProducts) {
  Random random(Seed() + 1);
  const std::uint64_t count = RandomCount(kDefaultCount) / 8;
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Three quarters of the draws stay in the normal range. The rest lose 0 to 65 bits, up to and
    // past the point where no bit of the significand is left.
    const int shift = random.Below(4) ? 0 : random.Below(66);  // bits lost to the subnormal range
    // A midpoint has one significant bit more than the result keeps. At shift 10 the result keeps
    // 54 bits, so the product needs 55, and its leading bit belongs at field −9, ten places below
    // field 1.
    const int digits = 65 - shift < 1 ? 1 : 65 - shift;
    const int field = shift == 0 ? 1 + random.Below(0x7FFE) : 1 - shift;
    const int nudge = random.Below(2) ? 0 : random.Below(9) - 4;
    const Pair p = MidpointProduct(random, digits < 2 ? 2 : digits, field, nudge);
    CheckBinary(GetParam(), p.a, p.b, tally);
    CheckBinary(GetParam(), p.b, p.a, tally);
    // The product itself (rounded or not) divided by either factor, and the sum with it.
    const SoftExtended product = p.a * p.b;
    // These quotients come back to the other factor or close to it, which makes near-exact
    // divisions common. As the test runs for each row of the table, the other operations get the
    // same operands.
    CheckBinary(GetParam(), product, p.a, tally);
    CheckBinary(GetParam(), product, p.b, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST_P(SoftExtendedBinary, MidpointsOfSums) {
  Random random(Seed() + 2);
  const std::uint64_t count = RandomCount(kDefaultCount) / 8;
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    // A quarter of the fields lie from 1 to 70. The second operand is 63 to 66 places lower, so
    // there it mostly drops into the subnormals.
    const int field = random.Below(4) ? 1 + random.Below(0x7FFE) : 1 + random.Below(70);
    const Pair p = MidpointSum(random, field);
    CheckBinary(GetParam(), p.a, p.b, tally);
    CheckBinary(GetParam(), p.b, p.a, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

// The generated names end in the operation, as in
// Operations/SoftExtendedBinary.RandomOperands/Add, so one operation can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Operations, SoftExtendedBinary, testing::ValuesIn(kBinaryOperations),
                         [](const testing::TestParamInfo<BinaryOperation>& info) { return info.param.name; });

// Significands at the edges of the estimates that the quotient and the root start from: the
// smallest and the largest, beside the last place of a double's 53 bits (2^11 above 2^63,
// 2^11 below 2^64), half such a place off it (the largest rounding into a double), and a few
// between; each nudged by up to two units.
std::vector<std::uint64_t> EstimateEdgeSignificands() {
  const std::uint64_t centres[] = {
      0x8000000000000000ULL, 0x8000000000000400ULL, 0x8000000000000800ULL, 0x8000000000000C00ULL,
      0xAAAAAAAAAAAAAAABULL, 0xB504F333F9DE6484ULL, 0xC000000000000000ULL, 0xFFFFFFFFFFFFF400ULL,
      0xFFFFFFFFFFFFF800ULL, 0xFFFFFFFFFFFFFC00ULL, 0xFFFFFFFFFFFFFFFFULL,
  };
  std::vector<std::uint64_t> significands;
  for (std::uint64_t centre : centres) {
    for (int nudge = -2; nudge <= 2; ++nudge) {
      const std::uint64_t m = centre + static_cast<std::uint64_t>(nudge);
      // A nudge past the top wraps: all ones plus 1 is 0. Below 2^63 nothing wraps, but the
      // integer bit is lost, and the second half of the next condition catches that. The two ends
      // lose two values each, leaving 51 of the 55.
      const bool wrapped = (nudge < 0 && m > centre) || (nudge > 0 && m < centre);
      if (!wrapped && (m >> 63)) significands.push_back(m);
    }
  }
  return significands;
}

// Every pair of those significands in each operation, with the exponents that give both
// scalings of a quotient; their square roots at both parities of the exponent; and sums whose
// exponents lie 60 to 70 apart, where the smaller either rounds the larger or is left out,
// the larger a power of two among them (the spacing below it is half the one above).
TEST(SoftExtendedEstimates, EdgeSignificandsCrossed) {
  const std::vector<std::uint64_t> significands = EstimateEdgeSignificands();
  Tally tally;
  for (std::uint64_t ma : significands) {
    // Fields 0x3FFF and 0x4000 stand for exponents 0 and 1. A root halves the exponent, so an odd
    // one must move a factor of two into the significand, and the two calls take the two paths.
    CheckSqrt(F(0x3FFF, ma), tally);
    CheckSqrt(F(0x4000, ma), tally);
    for (std::uint64_t mb : significands) {
      for (const BinaryOperation& op : kBinaryOperations) {
        CheckBinary(op, F(0x3FFF, ma), F(0x3FFF, mb), tally);
        // 0xBFFE is field 0x3FFE with the sign bit set. Opposite signs turn the addition into a
        // difference of magnitudes and the subtraction into a sum, so both orders of that work are
        // reached.
        CheckBinary(op, F(0x4000, ma), F(0xBFFE, mb), tally);
      }
      for (int apart = 60; apart <= 70; ++apart) {
        // The field goes from 0x3FC4 down to 0x3FBA. The last bit of the larger operand is 63
        // places below its integer bit, so this range crosses from overlapping it to lying wholly
        // beneath it.
        const SoftExtended small = F(static_cast<std::uint16_t>(0x4000 - apart), mb);
        for (const BinaryOperation& op : {kBinaryOperations[0], kBinaryOperations[1]}) {
          CheckBinary(op, F(0x4000, ma), small, tally);
          // Here the small operand comes first and is negated, so the code must put the larger one
          // in front by itself and must handle a tiny part that pulls the result the other way.
          CheckBinary(op, -small, F(0x4000, ma), tally);
        }
      }
    }
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST(SoftExtendedSqrt, EveryEdge) {
  Tally tally;
  for (SoftExtended a : EdgeOperands()) CheckSqrt(a, tally);
  EXPECT_EQ(tally.differences, 0);
}

TEST(SoftExtendedSqrt, RandomOperands) {
  Random random(Seed() + 3);
  const std::uint64_t count = RandomCount(kDefaultCount);
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) CheckSqrt(RandomOperand(random), tally);
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

// Square roots next to the midpoints between two 64-bit significands.
TEST(SoftExtendedSqrt, NextToMidpoints) {
  Random random(Seed() + 4);
  const std::uint64_t count = RandomCount(kDefaultCount) / 4;
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    // s + 1/2 squared is s² + s + 1/4; the significand is the top of s² + s, so that its square
    // root lies within a quarter of an ulp of the midpoint s + 1/2, often much closer.
    const std::uint64_t s = random.Next() | (1ULL << 63);
    // s² + s is s(s + 1), at most (2^64 − 1)·2^64, which still fits in 128 bits. It is at least
    // 2^126, so the leading bit is at place 126 or 127 and the next line needs to test just the
    // one.
    const u128 near_square = static_cast<u128>(s) * s + s;
    const bool odd = near_square >> 127;  // then the significand is shifted by 64, else by 63
    const auto m = static_cast<std::uint64_t>(near_square >> (odd ? 64 : 63)) +
                   static_cast<std::uint64_t>(random.Below(5) - 2);
    // The step of −2 to 2 may carry out of 64 bits or fall below 2^63. Both leave the top bit
    // clear, and such a draw is skipped.
    if (!(m >> 63)) continue;
    // The exponent field's parity gives the shift: odd unbiased exponents shift by 64.
    const int field = ((1 + random.Below(0x7FFE)) & ~1) | (odd ? 0 : 1);
    CheckSqrt(F(static_cast<std::uint16_t>(field), m), tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST(SoftExtendedComparisons, EveryEdgeCrossedWithEveryOther) {
  const std::vector<SoftExtended> edges = EdgeOperands();
  Tally tally;
  for (SoftExtended a : edges) {
    for (SoftExtended b : edges) CheckComparisons(a, b, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST(SoftExtendedComparisons, RandomOperands) {
  Random random(Seed() + 5);
  // One call checks six operators, so dividing by 6 keeps the number of operations in line with
  // the other tests.
  const std::uint64_t count = RandomCount(kDefaultCount) / 6;
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    const SoftExtended a = RandomOperand(random);
    const int pick = random.Below(3);
    // Two random operands are almost never equal, so a third of the pairs repeat the first one.
    // This reaches the equal outcome, and also a NaN compared with its own bits.
    const SoftExtended b = pick == 0 ? a : pick == 1 ? Near(random, a) : RandomOperand(random);
    CheckComparisons(a, b, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST(SoftExtendedConversions, EveryEdge) {
  Tally tally;
  for (SoftExtended a : EdgeOperands()) CheckConversions(a, tally);
  EXPECT_EQ(tally.differences, 0);
}

// Random operands, with exponents also near the ranges of double, float and the integers.
TEST(SoftExtendedConversions, RandomOperands) {
  Random random(Seed() + 6);
  // One call makes five conversions, hence the division by 5.
  const std::uint64_t count = RandomCount(kDefaultCount) / 5;
  Tally tally;
  // The centres are the exponents where a target changes its behaviour: for double the smallest
  // normal at −1022, the smallest subnormal at −1074 and the largest at 1023; for float −126, −149
  // and 127; for signed integers the limits 15, 31 and 63.
  static const int kCentres[] = {0x3FFF - 1022, 0x3FFF - 1074, 0x3FFF + 1023, 0x3FFF - 126, 0x3FFF - 149,
                                 0x3FFF + 127,  0x3FFF + 15,   0x3FFF + 31,   0x3FFF + 63,  0x3FFF};
  for (std::uint64_t i = 0; i < count; ++i) {
    SoftExtended a = RandomOperand(random);
    if (random.Below(2)) {
      const int field = kCentres[random.Below(10)] + random.Below(130) - 65;
      // The fields made here run from 15,244 to 17,470, so they never reach the sign bit and can
      // be joined to it directly. The integer bit is set to make the value a normal number,
      // whatever encoding it was drawn as.
      a = F(static_cast<std::uint16_t>((a.sign_exponent() & 0x8000) | field), a.significand() | (1ULL << 63));
    }
    CheckConversions(a, tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

TEST(SoftExtendedConversions, FromDoubleAndIntegers) {
  Random random(Seed() + 7);
  const std::uint64_t count = RandomCount(kDefaultCount) / 10;
  Tally tally;
  // The patterns are zero, the ends of the subnormals and of the normals, one, infinity, and
  // signalling and quiet NaNs. The loop after it runs each with both signs.
  static const std::uint64_t kDoubles[] = {0, 1, 0x000FFFFFFFFFFFFFULL, 0x0010000000000000ULL,
                                           0x3FF0000000000000ULL, 0x7FEFFFFFFFFFFFFFULL, 0x7FF0000000000000ULL,
                                           0x7FF0000000000001ULL, 0x7FF4000000000000ULL, 0x7FF8000000000000ULL,
                                           0x7FFFFFFFFFFFFFFFULL};
  for (std::uint64_t d : kDoubles) {
    CheckFromDouble(d, tally);
    CheckFromDouble(d | (1ULL << 63), tally);
  }
  // 2^53 + 1 has no exact double, so a conversion that passed through double would show here.
  // INT64_MIN is also the case where the signed and the unsigned reading differ in sign but not in
  // size.
  static const std::int64_t kIntegers[] = {0, 1, -1, 2, INT64_MAX, INT64_MIN, INT64_MIN + 1, 1LL << 53, (1LL << 53) + 1};
  for (std::int64_t i : kIntegers) CheckFromInteger(i, tally);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t bits = random.Next();
    // The mask clears the exponent and keeps the sign, so a quarter of these doubles are subnormal
    // or zero, which random bits would give about once in 2,000 draws.
    CheckFromDouble(random.Below(4) ? bits : bits & 0x800FFFFFFFFFFFFFULL, tally);
    // Setting all the exponent bits makes a NaN, or an infinity if the fraction happens to be 0.
    // The fraction stays random, so the payload must be carried over bit by bit.
    CheckFromDouble(bits | 0x7FF0000000000000ULL, tally);
    // Shifting by 0 to 63 spreads the sizes from full width to a single bit. Unshifted random
    // integers would nearly all have more than 55 bits.
    CheckFromInteger(static_cast<std::int64_t>(bits >> random.Below(64)) * (random.Below(2) ? 1 : -1), tally);
  }
  EXPECT_EQ(tally.differences, 0) << tally.operations << " operations";
}

// ---- The hardware reference itself, against the compiled long double expressions and the
// <cfenv> flags that the program reads. --------------------------------------------------------

int CfenvFlags() { return std::fetestexcept(kX87Faults); }

template <typename F>
X87 Compiled(F f) {
  // The <cfenv> flags are sticky as well, so what an earlier expression left is cleared before f
  // runs.
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double r = f();  // stored before the flags are read
  const int flags = CfenvFlags();
  return {r, flags};
}

// A conversion's result as its bits, and its flags.
using Truncation = std::pair<std::uint64_t, int>;
template <typename T>
std::uint64_t IntegerBits(T v) {
  // The unsigned type of the same width comes in between, so a signed char of −1 gives 0xFF and
  // not sixty-four ones. Both sides of a row use this function and are padded alike.
  return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
}
template <typename T>
Truncation CompiledTruncation(long double x) {
  // Reading the operand from a volatile keeps the compiler from doing the cast at compile time,
  // where no flag would be raised.
  volatile long double in = x;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile T r = static_cast<T>(in);  // stored before the flags are read
  const int flags = CfenvFlags();
  return {IntegerBits<T>(r), flags};
}
template <typename T>
Truncation SoftTruncation(SoftExtended x) {
  ClearSoftFlags();
  // The cast is done before the return expression reads the flags, so what is read belongs to this
  // conversion.
  const T r = static_cast<T>(x);
  return {IntegerBits<T>(r), SoftFlags()};
}
struct IntegerRow {
  const char* name;
  Truncation (*compiled)(long double);
  Truncation (*soft)(SoftExtended);
};
// The macro uses the type's spelling as the row's name and makes both columns from the same type,
// so a row cannot compare two different casts.
#define TESSALINE_INTEGER_ROW(T) {#T, CompiledTruncation<T>, SoftTruncation<T>}
const IntegerRow kIntegerRows[] = {
    TESSALINE_INTEGER_ROW(signed char),    TESSALINE_INTEGER_ROW(char),          TESSALINE_INTEGER_ROW(short),
    TESSALINE_INTEGER_ROW(int),            TESSALINE_INTEGER_ROW(long),          TESSALINE_INTEGER_ROW(long long),
    TESSALINE_INTEGER_ROW(wchar_t),        TESSALINE_INTEGER_ROW(unsigned char), TESSALINE_INTEGER_ROW(char8_t),
    TESSALINE_INTEGER_ROW(unsigned short), TESSALINE_INTEGER_ROW(char16_t),      TESSALINE_INTEGER_ROW(unsigned),
    TESSALINE_INTEGER_ROW(char32_t),       TESSALINE_INTEGER_ROW(unsigned long), TESSALINE_INTEGER_ROW(unsigned long long),
};
#undef TESSALINE_INTEGER_ROW

// Values where the unsigned casts part from fisttp of their width: negative, from 2^63, from
// 2^64, and beyond 16 and 32 bits.
const SoftExtended kIntegerEdges[] = {
    F(0xC000, 0x8B5C839DEF75652EULL),  // −2.18
    F(0xC001, 0xFFFFFFFFFFFFFFFDULL),  // −7.99…
    F(0xBFFF, 0x8000000000000000ULL),  // −1
    F(0xBFFE, 0xFFFFFFFFFFFFFFFFULL),  // just above −1
    F(0xC01E, 0x8000000000000000ULL),  // −2^31
    F(0xC01E, 0x8000000100000000ULL),  // −2^31 − 1
    F(0xC03E, 0x8000000000000000ULL),  // −2^63
    F(0xC03E, 0x8000000000000001ULL),  // −2^63 − 1
    F(0xC03D, 0xFFFFFFFFFFFFFFFFULL),  // −2^63 + 1/2
    F(0x403E, 0x8000000000000000ULL),  // 2^63
    F(0x403E, 0xFFFFFFFFFFFFFFFFULL),  // 2^64 − 1
    F(0x403D, 0xFFFFFFFFFFFFFFFFULL),  // 2^63 − 1/2
    F(0x403F, 0x8000000000000000ULL),  // 2^64
    F(0x403F, 0x8000000000000001ULL),  // 2^64 + 2
    F(0x4023, 0xFAE3662D6BB24424ULL),  // 1.3·10^11
    F(0x400E, 0xFFFF000000000000ULL),  // 2^16 − 1
    F(0x400D, 0xFFFF000000000000ULL),  // 2^15 − 1/2
    F(0x401E, 0xFFFFFFFF00000000ULL),  // 2^32 − 1
    F(0x4007, 0x9600000000000000ULL),  // 300
};

TEST(SoftExtendedX87Reference, AgreesWithCompiledExpressionsAndCfenv) {
  std::vector<SoftExtended> operands = EdgeOperands();
  for (SoftExtended a : kIntegerEdges) operands.push_back(a);
  Random random(Seed() + 8);
  // The number is fixed and does not follow the environment. With 106 edges and 19 integer edges
  // the list has 3,125 operands.
  for (int i = 0; i < 3000; ++i) operands.push_back(RandomOperand(random));
  int differences = 0;
  // This checks the hardware helpers and not the software type: both results come from the x87,
  // one through assembly and one through the compiler. For the square root the second operand is
  // printed but plays no part.
  const auto expect_same = [&](const char* what, SoftExtended a, SoftExtended b, X87 asm_result, X87 compiled) {
    if (SameBits(Soft(asm_result.value), Soft(compiled.value)) && asm_result.flags == compiled.flags) return;
    if (++differences <= kMaxReported) {
      ADD_FAILURE() << what << "(" << Hex(a) << ", " << Hex(b) << "): assembly " << Hex(Soft(asm_result.value))
                    << " " << FlagText(asm_result.flags) << ", compiled " << Hex(Soft(compiled.value)) << " "
                    << FlagText(compiled.flags);
    }
  };
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const SoftExtended a = operands[i];
    // The multiplier shares no factor with 3,125, so the index visits each operand once as b, in a
    // scattered order. Index 0 is paired with 13 and index 1 with 1,682.
    const SoftExtended b = operands[(i * 7919 + 13) % operands.size()];
    // volatile makes the compiler load the operands at run time, so the expressions below are
    // computed by the processor and raise its flags.
    volatile long double va = Hard(a);
    volatile long double vb = Hard(b);
    // The two arguments may be evaluated in either order. That is harmless, because both sides
    // clear and read their flags within their own call.
    expect_same("+", a, b, HardAdd(va, vb), Compiled([&] { return va + vb; }));
    expect_same("-", a, b, HardSubtract(va, vb), Compiled([&] { return va - vb; }));
    expect_same("*", a, b, HardMultiply(va, vb), Compiled([&] { return va * vb; }));
    expect_same("/", a, b, HardDivide(va, vb), Compiled([&] { return va / vb; }));
    expect_same("sqrtl", a, b, HardSqrt(va), Compiled([&] { return sqrtl(va); }));
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double d = static_cast<double>(va);
    // The flags are read before the helper runs, since its fnclex clears the x87 status that this
    // reads.
    const int flags = CfenvFlags();
    const X87Bits to_double = HardToDouble(va);
    if (std::bit_cast<std::uint64_t>(static_cast<double>(d)) != to_double.bits || flags != to_double.flags) {
      ++differences;
      ADD_FAILURE() << "double(" << Hex(a) << ")";
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile float f = static_cast<float>(va);
    const int float_flags = CfenvFlags();
    const X87Bits to_float = HardToFloat(va);
    if (std::bit_cast<std::uint32_t>(static_cast<float>(f)) != to_float.bits || float_flags != to_float.flags) {
      ++differences;
      ADD_FAILURE() << "float(" << Hex(a) << ")";
    }
    // GCC truncates with fistp under a changed control word, the same result as fisttp.
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long long i64 = static_cast<long long>(va);
    const int i64_flags = CfenvFlags();
    const X87Bits truncated64 = HardTruncate64(va);
    // The 64-bit conversions just made may have left invalid behind. Without this line a value
    // such as 2^63 would pass that flag on to the 32-bit cast.
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile int i32 = static_cast<int>(va);
    const int i32_flags = CfenvFlags();
    const X87Bits truncated32 = HardTruncate32(va);
    if (static_cast<std::uint64_t>(i64) != truncated64.bits || i64_flags != truncated64.flags ||
        static_cast<std::uint32_t>(i32) != truncated32.bits || i32_flags != truncated32.flags) {
      ++differences;
      ADD_FAILURE() << "integer(" << Hex(a) << ")";
    }
    // Every integer type against GCC's own code for the cast, out of range included.
    for (const IntegerRow& row : kIntegerRows) {
      const auto [compiled, compiled_flags] = row.compiled(va);
      const auto [soft, soft_flags] = row.soft(a);
      // The count goes up only on a mismatch, as the right side of && is skipped otherwise; the
      // limit on messages then applies to the new count.
      if ((soft != compiled || soft_flags != compiled_flags) && ++differences <= kMaxReported) {
        ADD_FAILURE() << row.name << "(" << Hex(a) << "): soft " << std::hex << soft << " " << FlagText(soft_flags)
                      << ", compiled " << compiled << std::dec << " " << FlagText(compiled_flags);
      }
    }
    // GCC compiles == to fucomi and the order comparisons to fcomi, whatever the operands.
    const X87Order quiet = HardCompare<false>(va, vb);
    const X87Order signalling = HardCompare<true>(va, vb);
    struct Comparison {
      const char* name;
      bool (*compiled)(long double, long double);
      bool expected;
      int flags;
    };
    // Calling through a pointer with long double parameters gives the compiler's own comparison of
    // two loaded values. Its result and flags are then set against the assembly's reading of the
    // same pair.
    const Comparison comparisons[] = {
        {"==", [](long double x, long double y) { return x == y; }, quiet.order == Order::kEqual, quiet.flags},
        {"<", [](long double x, long double y) { return x < y; }, signalling.order == Order::kLess, signalling.flags},
        {"<=", [](long double x, long double y) { return x <= y; },
         signalling.order == Order::kLess || signalling.order == Order::kEqual, signalling.flags},
        {">", [](long double x, long double y) { return x > y; }, signalling.order == Order::kGreater,
         signalling.flags},
        {">=", [](long double x, long double y) { return x >= y; },
         signalling.order == Order::kGreater || signalling.order == Order::kEqual, signalling.flags},
    };
    for (const Comparison& c : comparisons) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile bool result = c.compiled(va, vb);
      const int flags = CfenvFlags();
      if (result != c.expected || flags != c.flags) {
        ++differences;
        ADD_FAILURE() << Hex(a) << " " << c.name << " " << Hex(b) << ": compiled " << result << " "
                      << FlagText(flags) << ", assembly " << c.expected << " " << FlagText(c.flags);
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(SoftExtendedX87Reference, SubtractionAndDivisionTakeTheirOperandsInOrder) {
  // Swapped operands would give −2 here, 0.5 in the next line and greater in the last. All the
  // values are exact, so no rounding can blur the answer.
  EXPECT_TRUE(SameBits(Soft(HardSubtract(3.0L, 1.0L).value), Soft(2.0L)));
  EXPECT_TRUE(SameBits(Soft(HardDivide(3.0L, 1.5L).value), Soft(2.0L)));
  EXPECT_EQ(HardCompare<true>(1.0L, 2.0L).order, Order::kLess);
}

// ---- Literals, limits, classification, flags. -------------------------------------------------

class SoftExtendedLiteral : public testing::TestWithParam<LiteralBits> {};

// The table of literal bits that every machine checks is the x87's.
TEST_P(SoftExtendedLiteral, HasTheBitsOfTheHardwareLiteral) {
  // The fields written in the table are set against the literal that the compiler made for the
  // hardware type. Comparing the printed forms makes a failure show both values at once.
  EXPECT_EQ(Hex(F(GetParam().sign_exponent, GetParam().significand)), Hex(Soft(GetParam().literal)))
      << GetParam().text;
}

// Rows named by the literal's text, each sign and point an underscore.
INSTANTIATE_TEST_SUITE_P(Literals, SoftExtendedLiteral, testing::ValuesIn(kLiteralBits),
                         [](const testing::TestParamInfo<LiteralBits>& info) {
                           std::string name = info.param.text;
                           for (char& c : name) {
                             // isalnum is undefined for a negative char, hence the cast.
                             // GoogleTest takes letters, digits and underscores in a name and
                             // wants names to be unique: 0.0L becomes 0_0L and -0.0L becomes
                             // _0_0L, which stay apart.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A subnormal literal, which only the x87's own format can give: 10^-4940 in units of
// 2^-16445, 27 433 340 514.108…, to nearest.
TEST(SoftExtendedLiteral, SubnormalHasTheBitsOfItsValue) {
  // constexpr forces the literal to be converted during compilation. The expected significand is
  // 27,433,340,514 in hexadecimal, with exponent field 0 and the integer bit clear.
  constexpr SoftExtended soft = 1e-4940L;
  EXPECT_EQ(Hex(soft), Hex(F(0x0000, 0x0000000663278E62ULL)));
}

// The golden stream that the other machines check, through the x87 itself.
struct X87Machine {
  // The members carry the names and result types that GoldenStreamHash calls on a machine, so the
  // same template can run on either. A signature changed here has to change in SoftMachine too.
  static std::pair<SoftExtended, int> Of(X87 r) { return {Soft(r.value), r.flags}; }
  static std::pair<SoftExtended, int> Add(SoftExtended a, SoftExtended b) { return Of(HardAdd(Hard(a), Hard(b))); }
  static std::pair<SoftExtended, int> Subtract(SoftExtended a, SoftExtended b) {
    return Of(HardSubtract(Hard(a), Hard(b)));
  }
  static std::pair<SoftExtended, int> Multiply(SoftExtended a, SoftExtended b) {
    return Of(HardMultiply(Hard(a), Hard(b)));
  }
  static std::pair<SoftExtended, int> Divide(SoftExtended a, SoftExtended b) {
    return Of(HardDivide(Hard(a), Hard(b)));
  }
  static std::pair<SoftExtended, int> Root(SoftExtended a) { return Of(HardSqrt(Hard(a))); }
  static std::pair<bool, int> Less(SoftExtended a, SoftExtended b) {
    // The order comparisons use the signalling form and equality the quiet one. Mixing them up
    // would change the invalid flag for quiet NaNs, and with it the hash.
    const X87Order o = HardCompare<true>(Hard(a), Hard(b));
    return {o.order == Order::kLess, o.flags};
  }
  static std::pair<bool, int> Equal(SoftExtended a, SoftExtended b) {
    const X87Order o = HardCompare<false>(Hard(a), Hard(b));
    return {o.order == Order::kEqual, o.flags};
  }
  static std::pair<bool, int> GreaterOrEqual(SoftExtended a, SoftExtended b) {
    const X87Order o = HardCompare<true>(Hard(a), Hard(b));
    // Greater or equal is spelled out in full, so an unordered pair gives false, as the operator
    // does for a NaN.
    return {o.order == Order::kGreater || o.order == Order::kEqual, o.flags};
  }
  static std::pair<std::uint64_t, int> ToDouble(SoftExtended a) {
    const X87Bits r = HardToDouble(Hard(a));
    return {r.bits, r.flags};
  }
  static std::pair<std::uint64_t, int> ToInt64(SoftExtended a) {
    const X87Bits r = HardTruncate64(Hard(a));
    return {r.bits, r.flags};
  }
};

TEST(SoftExtendedGoldenStream, IsTheX87s) {
  const std::uint64_t x87 = GoldenStreamHash<X87Machine>();
  // The first check ties the stored constant to the hardware, the second ties the software to the
  // hardware's fresh result. If the operand stream is changed, the first fails while the second
  // can still hold.
  EXPECT_EQ(x87, kGoldenHash) << std::hex << "the x87 gives 0x" << x87;
  EXPECT_EQ(GoldenStreamHash<SoftMachine>(), x87);
}

// The rounding of the binary128 literals, against GCC's own conversion of __float128 to the
// x87 format, on random values and on the midpoints it must refuse.
__extension__ typedef __float128 Binary128;

// The low half comes first because x86-64 is little-endian: bit_cast copies the bytes as they lie,
// and the first eight of a __float128 are its low ones.
struct Halves {
  std::uint64_t low;
  std::uint64_t high;
};

TEST(SoftExtendedBinary128Rounding, AgreesWithTheHardwareAwayFromMidpoints) {
  Random random(Seed() + 9);
  int differences = 0;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t high = random.Next();
    std::uint64_t low = random.Next();
    const int field = 1 + random.Below(0x7FFE);
    // The high half holds the sign, 15 exponent bits and 48 fraction bits. The exponent is
    // replaced by a field from 1 to 0x7FFE, so the inputs are normal and finite, and an infinite
    // result can come from rounding alone.
    high = (high & 0x8000FFFFFFFFFFFFULL) | (static_cast<std::uint64_t>(field) << 48);
    if (random.Below(4) == 0) low |= (1ULL << 49) - 1;          // next to a midpoint, from below or above
    // The x87 format keeps 63 fraction bits, 48 from the high half and 15 from the low, so 49 bits
    // are dropped. Clearing the lower 48 leaves the value exact or exactly halfway, as bit 48
    // decides; if the line before ran as well, bit 48 is set and it is a midpoint.
    if (random.Below(4) == 0) low &= ~((1ULL << 48) - 1);
    if (random.Below(8) == 0) high |= 0x0000FFFFFFFFFFFFULL;    // the carry into the exponent
    const bool midpoint = (low & ((1ULL << 49) - 1)) == (1ULL << 48);
    if (midpoint) {
      EXPECT_THROW(SoftExtended::FromBinary128(high, low), std::domain_error);
      // At a midpoint the compiler's conversion would round to one side while FromBinary128
      // throws, so there is no value to compare.
      continue;
    }
    const Binary128 q = std::bit_cast<Binary128>(Halves{low, high});
    const long double hardware = static_cast<long double>(q);
    // The input is finite, so infinity means that it rounded past the largest finite value. The
    // software conversion is expected to refuse this as well.
    const bool overflow = std::isinf(hardware);
    if (overflow) {
      EXPECT_THROW(SoftExtended::FromBinary128(high, low), std::domain_error);
      continue;
    }
    const SoftExtended soft = SoftExtended::FromBinary128(high, low);
    if (!SameBits(soft, Soft(hardware)) && ++differences <= kMaxReported) {
      ADD_FAILURE() << std::hex << high << ":" << low << std::dec << " soft " << Hex(soft) << ", hardware "
                    << Hex(Soft(hardware));
    }
  }
  EXPECT_EQ(differences, 0);
}

struct Binary128Case {
  const char* name;
  std::uint64_t high;
  std::uint64_t low;
  bool refused;
};

// Half an ulp is bit 48 of the low half. An even and an odd significand both appear with it, since
// ties-to-even would send them in opposite directions, yet both must be refused. One unit to
// either side of the midpoint is accepted again.
const Binary128Case kBinary128Cases[] = {
    {"One", 0x3FFF000000000000ULL, 0, false},
    {"OneAndHalfAnUlp", 0x3FFF000000000000ULL, 1ULL << 48, true},
    {"OneAndJustOverHalfAnUlp", 0x3FFF000000000000ULL, (1ULL << 48) + 1, false},
    {"OneAndJustUnderHalfAnUlp", 0x3FFF000000000000ULL, (1ULL << 48) - 1, false},
    {"OddSignificandAndHalfAnUlp", 0x3FFF000000000000ULL, (1ULL << 49) | (1ULL << 48), true},
    {"NegativeZero", 0x8000000000000000ULL, 0, false},
    {"Infinity", 0x7FFF000000000000ULL, 0, false},
    {"SmallestSubnormal", 0, 1, true},
    {"LargestFinite", 0x7FFEFFFFFFFFFFFFULL, 0xFFFE000000000000ULL, false},
    {"RoundsBeyondTheLargestFinite", 0x7FFEFFFFFFFFFFFFULL, 0xFFFF000000000001ULL, true},
    {"SmallestNormal", 0x0001000000000000ULL, 0, false},
};

void PrintTo(const Binary128Case& c, std::ostream* out) { *out << c.name; }

class SoftExtendedBinary128Literal : public testing::TestWithParam<Binary128Case> {};

TEST_P(SoftExtendedBinary128Literal, RoundsOrIsRefused) {
  const Binary128Case& c = GetParam();
  if (c.refused) {
    // Refusal is by exception, so such a row has no value to compare and the test ends here.
    EXPECT_THROW(SoftExtended::FromBinary128(c.high, c.low), std::domain_error);
    return;
  }
  const long double hardware = static_cast<long double>(std::bit_cast<Binary128>(Halves{c.low, c.high}));
  EXPECT_EQ(Hex(SoftExtended::FromBinary128(c.high, c.low)), Hex(Soft(hardware)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftExtendedBinary128Literal, testing::ValuesIn(kBinary128Cases),
                         [](const testing::TestParamInfo<Binary128Case>& info) { return info.param.name; });

// In a constant expression the refusal is a compile error, which a requirement can observe.
template <std::uint64_t kHigh, std::uint64_t kLow>
concept AcceptedAsConstant =
    requires { typename std::integral_constant<std::uint64_t, SoftExtended::FromBinary128(kHigh, kLow).significand()>; };
// A throw during constant evaluation makes the expression no constant, so the requirement fails
// and the concept is false with no compile error. One below the halfway bit is accepted; the next
// line adds that one and is refused.
static_assert(AcceptedAsConstant<0x3FFF000000000000ULL, (1ULL << 48) - 1>);
static_assert(!AcceptedAsConstant<0x3FFF000000000000ULL, 1ULL << 48>);
static_assert(!AcceptedAsConstant<0x0000000000000000ULL, 1>);

TEST(SoftExtendedLimits, AreThoseOfLongDouble) {
  using S = std::numeric_limits<SoftExtended>;
  using L = std::numeric_limits<long double>;
  // The constants are compared one by one with those of the hardware type, so generic code that
  // reads numeric_limits behaves alike with either.
  EXPECT_EQ(S::digits, L::digits);
  EXPECT_EQ(S::digits10, L::digits10);
  EXPECT_EQ(S::max_digits10, L::max_digits10);
  EXPECT_EQ(S::radix, L::radix);
  EXPECT_EQ(S::min_exponent, L::min_exponent);
  EXPECT_EQ(S::min_exponent10, L::min_exponent10);
  EXPECT_EQ(S::max_exponent, L::max_exponent);
  EXPECT_EQ(S::max_exponent10, L::max_exponent10);
  EXPECT_EQ(S::has_infinity, L::has_infinity);
  EXPECT_EQ(S::has_quiet_NaN, L::has_quiet_NaN);
  EXPECT_EQ(S::has_signaling_NaN, L::has_signaling_NaN);
  EXPECT_EQ(S::has_denorm, L::has_denorm);
  EXPECT_EQ(S::has_denorm_loss, L::has_denorm_loss);
  EXPECT_EQ(S::is_iec559, L::is_iec559);
  EXPECT_EQ(S::is_bounded, L::is_bounded);
  EXPECT_EQ(S::is_modulo, L::is_modulo);
  EXPECT_EQ(S::traps, L::traps);
  EXPECT_EQ(S::tinyness_before, L::tinyness_before);
  EXPECT_EQ(S::round_style, L::round_style);
  // From here on the members are values and are compared as text of their bits. A plain comparison
  // would fail for the NaNs, which are not equal to themselves.
  EXPECT_EQ(Hex(S::min()), Hex(Soft(L::min())));
  EXPECT_EQ(Hex(S::max()), Hex(Soft(L::max())));
  EXPECT_EQ(Hex(S::lowest()), Hex(Soft(L::lowest())));
  EXPECT_EQ(Hex(S::epsilon()), Hex(Soft(L::epsilon())));
  EXPECT_EQ(Hex(S::round_error()), Hex(Soft(L::round_error())));
  EXPECT_EQ(Hex(S::infinity()), Hex(Soft(L::infinity())));
  EXPECT_EQ(Hex(S::quiet_NaN()), Hex(Soft(L::quiet_NaN())));
  EXPECT_EQ(Hex(S::signaling_NaN()), Hex(Soft(L::signaling_NaN())));
  EXPECT_EQ(Hex(S::denorm_min()), Hex(Soft(L::denorm_min())));
}

TEST(SoftExtendedClassification, AsTheStandardFunctionsOfTheSameBits) {
  int differences = 0;
  for (SoftExtended x : EdgeOperands()) {
    // volatile keeps the classification calls working on a value loaded at run time and not on one
    // the compiler already knows.
    volatile long double h = Hard(x);
    const bool same = IsNan(x) == static_cast<bool>(std::isnan(h)) && IsInf(x) == static_cast<bool>(std::isinf(h)) &&
                      IsFinite(x) == static_cast<bool>(std::isfinite(h)) &&
                      SignBit(x) == static_cast<bool>(std::signbit(h));
    if (!same && ++differences <= kMaxReported) ADD_FAILURE() << Hex(x);
    const SoftExtended abs = Abs(x);
    // Taking the absolute value clears the sign bit and touches nothing else, for a NaN as well,
    // so the whole encoding is compared.
    if (!SameBits(abs, Soft(fabsl(h))) && ++differences <= kMaxReported) ADD_FAILURE() << "Abs " << Hex(x);
    const SoftExtended negated = -x;
    if (!SameBits(negated, Soft(-h)) && ++differences <= kMaxReported) ADD_FAILURE() << "negation " << Hex(x);
  }
  EXPECT_EQ(differences, 0);
}

TEST(SoftExtendedFlags, AreKeptPerThreadAndAccumulate) {
  ClearSoftFlags();
  EXPECT_EQ(SoftFlags(), 0);
  const SoftExtended zero;
  const SoftExtended one = 1;
  (void)(one / zero);
  (void)(zero / zero);
  // 1/0 raises division by zero, and 0/0 raises invalid instead. Seeing both shows that the second
  // operation added its flag without wiping the first one's.
  EXPECT_EQ(SoftFlags(), FE_DIVBYZERO | FE_INVALID);
  // The starting value is neither a flag set nor 0, so the check below cannot pass unless the
  // thread has written it.
  int other_thread = -1;
  std::thread([&] {
    other_thread = SoftFlags();
    RaiseSoftFlags(FE_OVERFLOW);
  }).join();
  EXPECT_EQ(other_thread, 0);
  // The overflow raised in the other thread must not show up here, and this thread's own two flags
  // must still be there.
  EXPECT_EQ(SoftFlags(), FE_DIVBYZERO | FE_INVALID);
  ClearSoftFlags();
  EXPECT_EQ(SoftFlags(), 0);
}

}  // namespace
}  // namespace tessaline
