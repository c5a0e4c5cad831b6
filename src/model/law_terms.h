#pragma once

// The law written once over an arithmetic policy (see arithmetic.h): Unchecked for the fast
// pass, Checked to find the first operation that faulted. Every operation goes through the
// policy in the order in which the law evaluates it; where both operands of one operator
// could fault, each is a named local, so that order is the one written here.

#include "model/arithmetic.h"
#include "numeric/extended.h"
#include "model/structure.h"
#include "model/taon_state.h"

namespace tessaline::law {

// 205.8 as the law stores it: one unit in the last place below the nearest extended value.
inline constexpr Extended k205_8 = 0xCDCCCCCCCCCCCCCCp-56L;

template <class Check>
Extended Power(Extended x, Extended y) {
  const Extended ln_x = Check::Ln(x);
  return Check::Exp(Check::Op(ln_x * y));
}

template <class Check>
Extended CoreTerm(Extended d) {
  const Extended u = Check::Op(9.45L * d);
  const Extended a1 = Check::Op(Power<Check>(u, 18.0L) * 9.45L);
  const Extended a2 = Check::Op(Check::Op(Check::Op(Check::Ln(u) * 19.0L) + 1.0L) * a1);
  const Extended u19 = Power<Check>(u, 19.0L);
  const Extended a3 = Check::Op(Power<Check>(u, Check::Op(-u19)) * a2);
  // k is about 8.4375e-12, recomputed for every pair as the law is written.
  const Extended k = Check::Op(
      Check::Op(Check::Op(Power<Check>(10.0L, -14.0L) * 125.0L) * 0.09L) * 75.0L);
  const Extended v = Check::Op(0.09L * d);
  const Extended b1 = Check::Op(Power<Check>(v, -2.0L) * k);
  const Extended b2 = Check::Op(Check::Op(1.0L - Check::Ln(v)) * b1);
  const Extended exponent = Check::Op(Power<Check>(v, -1.0L) * 75.0L);
  return Check::Op(a3 - Check::Op(Power<Check>(v, exponent) * b2));
}

template <class Check>
Extended ParamTerm(Extended d, Extended p) {
  const Extended g = Power<Check>(Check::Op(0.1029L / p), -1.0L);
  const Extended h = Check::Op(Power<Check>(d, -2.0L) * g);
  const Extended w = Check::Op(Check::Op(1.029L / p) * d);
  const Extended k = Check::Op(Check::Op(2.5L - Power<Check>(w, 20.0L)) * h);
  const Extended m = Check::Op(Check::Op(1.0L - Check::Ln(w)) * k);
  const Extended w18 = Power<Check>(w, 18.0L);
  const Extended n = Check::Op(w18 * Check::Op(k205_8 / p));
  const Extended q = Check::Op(-Check::Op(m - Check::Op(Check::Ln(w) * n)));
  const Extended r = Check::Op(2.5L - Power<Check>(w, 20.0L));
  const Extended inverse = Power<Check>(Check::Op(Check::Op(0.1029L / p) * d), -1.0L);
  return Check::Op(Power<Check>(w, Check::Op(inverse * r)) * q);
}

template <class Check>
Extended ExpTerm(Extended d, Extended a, Extended b) {
  // The formulas repeat 4b - d and 2.72^-1 * (-2); a repeat gives the same bits and cannot
  // fault where the first evaluation did not, so each is evaluated once.
  const Extended four_b = Check::Op(4.0L * b);
  const Extended scale = Check::Op(Power<Check>(2.72L, -1.0L) * -2.0L);
  if (d < four_b) {
    const Extended gap = Check::Op(four_b - d);
    const Extended cut = Check::Exp(Check::Op(Check::Op(scale * b) / gap));
    const Extended pull = Check::Op(Check::Op(Check::Op(Power<Check>(gap, -2.0L) * scale) * a) * b);
    return Check::Op(cut * pull);
  }
  if (d > four_b) {
    const Extended gap = Check::Op(d - four_b);
    const Extended cut = Check::Exp(Check::Op(Check::Op(scale * b) / gap));
    const Extended gap_m2 = Power<Check>(gap, -2.0L);
    const Extended minus_scale = Check::Op(-scale);
    const Extended pull = Check::Op(Check::Op(Check::Op(gap_m2 * minus_scale) * a) * b);
    return Check::Op(cut * pull);
  }
  // Neither formula applies at d = 4b; both tend to 0 there from either side.
  return 0.0L;
}

// Which kind of contribution the acting taon j makes.
enum class Kind { E, PE, PES, PESE };

inline Kind KindOf(Structure structure, InteractionForm form, int j) {
  if (structure == Structure::TableOfData) return static_cast<Kind>(static_cast<int>(form));
  if (RuleOf(structure).taon7PullsByPE && j == kTaonCount - 1) return Kind::PE;
  return Kind::PES;
}

enum class Axis { X, Y };

// One component of the pull of all other taons on taon i.
template <class Check>
Extended Force(const TaonState& s, int i, Structure structure, InteractionForm form, Axis axis) {
  Extended force = 0.0L;
  for (int j = 0; j < kTaonCount; ++j) {
    if (j == i) continue;
    const Extended dx = Check::Op(s.CurX[i] - s.CurX[j]);
    const Extended dy = Check::Op(s.CurY[i] - s.CurY[j]);
    const Extended delta = axis == Axis::X ? dx : dy;
    const Extended dy2 = Check::Op(dy * dy);
    const Extended dx2 = Check::Op(dx * dx);
    const Extended d = Check::Sqrt(Check::Op(dy2 + dx2));
    const Extended t0 = CoreTerm<Check>(d);
    const Extended tb = ParamTerm<Check>(d, s.B[j]);
    const Extended tc = ParamTerm<Check>(d, s.C[j]);
    const Extended td = ParamTerm<Check>(d, s.D[j]);
    switch (KindOf(structure, form, j)) {
      case Kind::PES: {
        const Extended lead = Check::Op(Check::Op(delta / d) * s.A[j]);
        const Extended sum = Check::Op(Check::Op(Check::Op(t0 + tb) + tc) + td);
        force = Check::Op(force - Check::Op(lead * sum));
        break;
      }
      case Kind::PESE: {
        const Extended lead = Check::Op(Check::Op(delta / d) * s.A[j]);
        const Extended partial = Check::Op(Check::Op(t0 + tb) + tc);
        const Extended u = ExpTerm<Check>(d, s.A[j], s.B[j]);
        const Extended sum = Check::Op(partial + u);
        force = Check::Op(force - Check::Op(lead * sum));
        break;
      }
      case Kind::E: {
        const Extended cut = Check::Exp(Check::Op(Check::Op(-s.B[j]) / d));
        const Extended d_m2 = Power<Check>(d, -2.0L);
        const Extended direction = Check::Op(delta / d);
        const Extended pull = Check::Op(Check::Op(Check::Op(d_m2 * direction) * s.A[j]) * s.B[j]);
        force = Check::Op(force - Check::Op(cut * pull));
        break;
      }
      case Kind::PE: {
        const Extended slope = Check::Op(1.0L - Check::Ln(d));
        const Extended grow = Power<Check>(d, Check::Op(s.B[j] / d));
        const Extended d_m2 = Power<Check>(d, -2.0L);
        const Extended direction = Check::Op(delta / d);
        const Extended pull = Check::Op(Check::Op(Check::Op(d_m2 * direction) * s.A[j]) * s.B[j]);
        force = Check::Op(force + Check::Op(slope * Check::Op(grow * pull)));
        break;
      }
    }
  }
  return force;
}

}  // namespace tessaline::law
