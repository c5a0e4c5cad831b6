// The fast path of Ln. With x = m 2^e, m in [1, 2), and two factors c1, c2 of few bits from
// tables, r = m c1 c2 - 1 is exact in 128-bit integers and |r| <= 2^-14.96:
//   ln x = e ln2 - ln c1 - ln c2 + ln(1 + r),
// with e ln2 in three parts (the first product exact), ln c1 and ln c2 from tables of pairs,
//   ln(1 + r) = r + r^2 (-1/2 + r (1/3 - r/4 + r^2/5 - r^3/6 + r^4/7)),
// the inner part in doubles around 1/3 as a pair, the rest as pairs. Where x is near 1, e = 0
// and c1 = 1, and c2 = 1 when |x - 1| < 2^-15: no term is large beside the result.
//
// Error, relative to ln x (u = 2^-53):
//   ln(1 + r): the terms left out, r^8/8 and beyond, below 2^-107.7 |r|; the inner part
//     within 2^-69 (rounding, and r^lo left out), times r^3: 2^-99 |r|; the pair products
//     and sums 2^-103 |r|; so within 2^-98.9 |r|;
//   e = 0, c1 = c2 = 1: the result is ln(1 + r), within 2^-98.8;
//   e = 0, c2 != 1: |ln c2| >= 2^-14.01 and |ln(1 + r)| <= 2^-14.96, so |ln x| >= |ln c2| / 2.1,
//     and the tables' 2^-106, the sums' 2^-104 and ln(1 + r)'s error give below 2^-98.5;
//   e != 0: |ln x| >= 0.34 and every term below 3 |ln x| in all: below 2^-100.
// The rounding test takes 2^-95.

#include <cstdint>

#include "model/exp_ln_core.h"
#include "model/exp_ln_tables.h"
#include "model/int128.h"

namespace tessaline::exp_ln {

namespace {

constexpr double kFifth = 0x1.999999999999ap-3;
constexpr double kSixth = 0x1.5555555555555p-3;
constexpr double kSeventh = 0x1.2492492492492p-3;

// r = m c1 c2 - 1 as a pair, with the tables' rows and the exponent of m / 2 when up.
struct Reduction {
  DoubleDouble r;
  const LnCoarse* coarse;
  const LnFine* fine;
  int e;
};

Reduction Reduce(const Unpacked& x) {
  const LnCoarse& coarse = kLnCoarse[(x.m >> 56) & 127];
  // m c1 = base / 2^one_at: m has 63 fraction bits, c1 9, and halving m adds one.
  const int one_at = 72 + coarse.up;
  const u128 base = static_cast<u128>(x.m) * coarse.c512;
  const i128 r1 = static_cast<i128>(base) - (static_cast<i128>(1) << one_at);
  const int j = static_cast<int>((r1 + (static_cast<i128>(1) << (one_at - 15))) >> (one_at - 14));
  const LnFine& fine = kLnFine[j + 128];
  // Below 2^95, and r2 = d / 2^(one_at + 20) below 2^-14.96: |d| < 2^78.1.
  const i128 d = static_cast<i128>(base * fine.c2p20) - (static_cast<i128>(1) << (one_at + 20));
  const auto top = static_cast<std::int64_t>(d >> 26);
  const auto rest = static_cast<std::int64_t>(d & ((1 << 26) - 1));
  const DoubleDouble r = TwoSum(static_cast<double>(top) * PowerOfTwo(6 - one_at),
                                static_cast<double>(rest) * PowerOfTwo(-20 - one_at));
  return {r, &coarse, &fine, x.e + coarse.up};
}

template <class P>
DoubleDouble Log1p(DoubleDouble r) {
  const double h = r.hi;
  const double inner = h * (-0.25 + h * (kFifth + h * (-kSixth + h * kSeventh)));
  DoubleDouble q = FastTwoSum(kThird.hi, inner);
  q = FastTwoSum(q.hi, q.lo + kThird.lo);
  const DoubleDouble rq = Mul<P>(r, q);
  DoubleDouble outer = FastTwoSum(-0.5, rq.hi);
  outer = FastTwoSum(outer.hi, outer.lo + rq.lo);
  DoubleDouble square = P::TwoProd(h, h);
  square = FastTwoSum(square.hi, square.lo + 2.0 * h * r.lo);
  const DoubleDouble t = Mul<P>(square, outer);
  const DoubleDouble s = FastTwoSum(h, t.hi);
  return FastTwoSum(s.hi, s.lo + (r.lo + t.lo));
}

template <class P>
DoubleDouble LnFastWith(const Unpacked& x) {
  const Reduction red = Reduce(x);
  const double e = red.e;
  const DoubleDouble middle = P::TwoProd(e, kLn2Parts[1]);
  DoubleDouble a = FastTwoSum(e * kLn2Parts[0], middle.hi);
  a = FastTwoSum(a.hi, a.lo + (middle.lo + e * kLn2Parts[2]));
  const DoubleDouble b = Add(red.coarse->minus_ln_c, red.fine->minus_ln_c);
  return Add(Add(a, b), Log1p<P>(red.r));
}

}  // namespace

[[gnu::target("fma"), gnu::flatten]] DoubleDouble LnFastFma(const Unpacked& x) {
  return LnFastWith<FmaProduct>(x);
}

[[gnu::flatten]] DoubleDouble LnFastSplit(const Unpacked& x) {
  return LnFastWith<SplitProduct>(x);
}

}  // namespace tessaline::exp_ln
