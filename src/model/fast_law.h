#pragma once

// The pull on every moving taon of one step, evaluated all at once. It performs the same
// operations on the same operands as the literal law (law_terms.h), but each distinct one only
// once, so every result has the same bits:
// - a pair's distance is the same bits in both orders, since the differences of one order are
//   the negatives of the other's (x87 gives the same NaN for either order of the operands);
//   CoreTerm, ln d and d^-2 of the pair then serve both orders;
// - one logarithm serves every power of its argument: ln u and ln v four times each in
//   CoreTerm, ln w six times in ParamTerm, ln d for every d^-2, d^(B/d) and 1 - ln d; every
//   product y*ln x that reaches an exp is thus the literal one;
// - ParamTerm(d, p) is taken once for each distinct p (by its bits) among the radii of a pair;
// - what depends on a radius alone, and the constants k and 2.72^-1, once per step;
// - x and y share the radial factor of a pair; only the products with dx and dy are apart;
// - an exp whose argument is below kExpIsZeroBelow is the +0 that Exp gives there.
// The sum over the acting taons keeps the literal order.
//
// Faults are detected by the caller from the flags; since the operations are the literal
// ones (an exp answered without the call would raise only underflow), a fault flag is raised
// here exactly when the literal law raises one, but not in the literal order: the caller
// replays the literal law checked to find the first fault.
// The arithmetic policy is Unchecked in the program; tests and benchmarks pass others that
// record or count the calls of Ln and Exp.

#include <array>
#include <cmath>

#include "numeric/extended_bits.h"
#include "model/law_terms.h"

namespace tessaline::law {

// The pull on the taons 0 to movingCount - 1; the other elements stay 0.
struct StepForces {
  TaonArray x{}, y{};
};

template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount);

namespace shared {

// Exp gives +0 for every argument below this: e^-16384 is far below the least subnormal,
// 2^-16445. The law meets such arguments often (u^-(u^19) in CoreTerm, the last power of
// ParamTerm far from its radius), so they are answered without the call. The comparison is
// quiet: a NaN still goes to Exp.
inline constexpr Extended kExpIsZeroBelow = -16384.0L;

// x < bound, quietly: a NaN compares false and raises no flag.
inline bool QuietlyBelow(Extended x, Extended bound) {
#if defined(TESSALINE_SOFT_EXTENDED)
  return !IsNan(x) && x < bound;
#else
  return std::isless(x, bound);
#endif
}

template <class Check>
Extended ExpOf(Extended x) {
  if (QuietlyBelow(x, kExpIsZeroBelow)) return 0.0L;
  return Check::Exp(x);
}

// Power(x, y) of the literal law, with the exp above.
template <class Check>
Extended PowerOf(Extended x, Extended y) {
  return ExpOf<Check>(Check::Op(Check::Ln(x) * y));
}

// The factors of ParamTerm that depend on the radius p alone.
struct Radius {
  Extended p;
  Extended tenth;    // 0.1029 / p
  Extended g;        // Power(0.1029 / p, -1)
  Extended w_scale;  // 1.029 / p
  Extended n_scale;  // 205.8 / p
};

// The distinct radii among the B, C and D of the taons that act on a moving taon.
struct Radii {
  std::array<Radius, 3 * kTaonCount> distinct;
  int count = 0;
  std::array<std::array<int, 3>, kTaonCount> of{};  // the index of each taon's B, C and D
};

template <class Check>
Radii RadiiOf(const TaonState& s, int moving) {
  Radii radii;
  for (int t = 0; t < kTaonCount; ++t) {
    // A taon acts on every moving taon but itself; the radii of one that acts on none are
    // never evaluated, and must not be, since they may fault.
    const bool acts = moving > (t < moving ? 1 : 0);
    if (!acts) continue;
    const Extended own[3] = {s.B[t], s.C[t], s.D[t]};
    for (int r = 0; r < 3; ++r) {
      // Keyed on the bits: equal values of other bits (+0 and -0) give other results.
      int found = 0;
      while (found < radii.count && !SameBits(radii.distinct[found].p, own[r])) ++found;
      if (found == radii.count) {
        const Extended p = own[r];
        const Extended tenth = Check::Op(0.1029L / p);
        const Extended g = PowerOf<Check>(tenth, -1.0L);
        const Extended w_scale = Check::Op(1.029L / p);
        const Extended n_scale = Check::Op(k205_8 / p);
        radii.distinct[radii.count++] = Radius{p, tenth, g, w_scale, n_scale};
      }
      radii.of[t][r] = found;
    }
  }
  return radii;
}

// The constants of the law, which do not depend on the pair.
struct Constants {
  Extended k;            // the factor of CoreTerm's second part, about 8.4375e-12
  Extended exp_scale{};  // Power(2.72, -1) * -2, only when the PESE form is in use
};

template <class Check>
Constants ConstantsOf(bool pese) {
  Constants c;
  c.k = Check::Op(Check::Op(Check::Op(PowerOf<Check>(10.0L, -14.0L) * 125.0L) * 0.09L) * 75.0L);
  if (pese) c.exp_scale = Check::Op(PowerOf<Check>(2.72L, -1.0L) * -2.0L);
  return c;
}

// What every acting taon of a pair shares at the distance d.
struct Distance {
  Extended d, ln_d;
  Extended d_m2;  // Power(d, -2)
  Extended core;  // CoreTerm(d)
};

template <class Check>
Extended SharedCoreTerm(Extended d, Extended k) {
  const Extended u = Check::Op(9.45L * d);
  const Extended ln_u = Check::Ln(u);
  const Extended ln_u_19 = Check::Op(ln_u * 19.0L);
  const Extended a1 = Check::Op(ExpOf<Check>(Check::Op(ln_u * 18.0L)) * 9.45L);
  const Extended a2 = Check::Op(Check::Op(ln_u_19 + 1.0L) * a1);
  const Extended u19 = ExpOf<Check>(ln_u_19);
  const Extended a3 = Check::Op(ExpOf<Check>(Check::Op(ln_u * Check::Op(-u19))) * a2);
  const Extended v = Check::Op(0.09L * d);
  const Extended ln_v = Check::Ln(v);
  const Extended b1 = Check::Op(ExpOf<Check>(Check::Op(ln_v * -2.0L)) * k);
  const Extended b2 = Check::Op(Check::Op(1.0L - ln_v) * b1);
  const Extended exponent = Check::Op(ExpOf<Check>(Check::Op(ln_v * -1.0L)) * 75.0L);
  return Check::Op(a3 - Check::Op(ExpOf<Check>(Check::Op(ln_v * exponent)) * b2));
}

template <class Check>
Distance DistanceOf(Extended d, const Constants& c) {
  const Extended ln_d = Check::Ln(d);
  const Extended core = SharedCoreTerm<Check>(d, c.k);
  const Extended d_m2 = ExpOf<Check>(Check::Op(ln_d * -2.0L));
  Distance dist{d, ln_d, d_m2, core};
  // The E and PE kinds do not use CoreTerm, yet its faults count: keep it computed.
  Settle(dist.core);
  return dist;
}

template <class Check>
Extended SharedParamTerm(const Distance& dist, const Radius& r) {
  const Extended h = Check::Op(dist.d_m2 * r.g);
  const Extended w = Check::Op(r.w_scale * dist.d);
  const Extended ln_w = Check::Ln(w);
  const Extended w20 = ExpOf<Check>(Check::Op(ln_w * 20.0L));
  const Extended rise = Check::Op(2.5L - w20);  // serves k and the last power
  const Extended k = Check::Op(rise * h);
  const Extended m = Check::Op(Check::Op(1.0L - ln_w) * k);
  const Extended w18 = ExpOf<Check>(Check::Op(ln_w * 18.0L));
  const Extended n = Check::Op(w18 * r.n_scale);
  const Extended q = Check::Op(-Check::Op(m - Check::Op(ln_w * n)));
  const Extended inverse = PowerOf<Check>(Check::Op(r.tenth * dist.d), -1.0L);
  Extended term = Check::Op(ExpOf<Check>(Check::Op(ln_w * Check::Op(inverse * rise))) * q);
  // Not every kind uses every radius, yet the faults of each count: keep it computed.
  Settle(term);
  return term;
}

// The ParamTerms already taken at one distance, by radius index: at most the six radii of
// the two taons of a pair.
struct ParamMemo {
  std::array<int, 6> radius{};
  std::array<Extended, 6> term{};
  int count = 0;

  template <class Check>
  Extended Get(const Distance& dist, const Radii& radii, int index) {
    for (int m = 0; m < count; ++m)
      if (radius[m] == index) return term[m];
    radius[count] = index;
    return term[count++] = SharedParamTerm<Check>(dist, radii.distinct[index]);
  }
};

// The radial factors of one acting taon at one distance that do not involve its A, for
// every kind; only the fields of its kind are set.
struct Radial {
  Kind kind;
  Extended partial{};     // PES, PESE: (T0 + TB) + TC
  Extended sum{};         // PES: ((T0 + TB) + TC) + TD
  Extended cut{};         // E: exp(-B/d); PESE: the cut-off of ExpTerm
  Extended grow{};        // PE: Power(d, B/d)
  Extended slope{};       // PE: 1 - ln d
  Extended pull{};        // PESE: Power(gap, -2) * (+-2 * 2.72^-1), 0 at d = 4B exactly
  bool exp_zero = false;  // PESE at d = 4B exactly, where ExpTerm is 0
};

// The B-dependent part of a kind at one distance; shared between the two taons of a pair
// when they have the same kind and B.
template <class Check>
void KindTerms(Radial& r, const Distance& dist, Extended b, const Constants& c) {
  switch (r.kind) {
    case Kind::PES:
      break;
    case Kind::E:
      r.cut = ExpOf<Check>(Check::Op(Check::Op(-b) / dist.d));
      break;
    case Kind::PE:
      r.slope = Check::Op(1.0L - dist.ln_d);
      r.grow = ExpOf<Check>(Check::Op(dist.ln_d * Check::Op(b / dist.d)));
      break;
    case Kind::PESE: {
      const Extended four_b = Check::Op(4.0L * b);
      if (dist.d < four_b) {
        const Extended gap = Check::Op(four_b - dist.d);
        r.cut = ExpOf<Check>(Check::Op(Check::Op(c.exp_scale * b) / gap));
        r.pull = Check::Op(PowerOf<Check>(gap, -2.0L) * c.exp_scale);
      } else if (dist.d > four_b) {
        const Extended gap = Check::Op(dist.d - four_b);
        r.cut = ExpOf<Check>(Check::Op(Check::Op(c.exp_scale * b) / gap));
        const Extended gap_m2 = PowerOf<Check>(gap, -2.0L);
        const Extended minus_scale = Check::Op(-c.exp_scale);
        r.pull = Check::Op(gap_m2 * minus_scale);
      } else {
        r.exp_zero = true;
      }
      break;
    }
  }
}

template <class Check>
Radial RadialOf(const TaonState& s, int j, Kind kind, const Distance& dist, const Radii& radii,
                const Constants& c, ParamMemo& memo, const Radial* same_kind_and_b) {
  Radial r{kind};
  const Extended tb = memo.Get<Check>(dist, radii, radii.of[j][0]);
  const Extended tc = memo.Get<Check>(dist, radii, radii.of[j][1]);
  const Extended td = memo.Get<Check>(dist, radii, radii.of[j][2]);
  // Only the kinds that use the sum add its terms: an addition the literal law does not make
  // could raise a fault that it does not.
  if (kind == Kind::PES || kind == Kind::PESE)
    r.partial = Check::Op(Check::Op(dist.core + tb) + tc);
  if (kind == Kind::PES) r.sum = Check::Op(r.partial + td);
  if (same_kind_and_b) {
    r.cut = same_kind_and_b->cut;
    r.grow = same_kind_and_b->grow;
    r.slope = same_kind_and_b->slope;
    r.pull = same_kind_and_b->pull;
    r.exp_zero = same_kind_and_b->exp_zero;
  } else {
    KindTerms<Check>(r, dist, s.B[j], c);
  }
  return r;
}

// The contribution of acting taon j to one component of the pull on taon i, with delta its
// dx or dy; PE contributions are added to the sum, the others subtracted.
template <class Check>
Extended Contribution(const Radial& r, const Distance& dist, Extended delta, Extended a,
                      Extended b) {
  switch (r.kind) {
    case Kind::PES:
      return Check::Op(Check::Op(Check::Op(delta / dist.d) * a) * r.sum);
    case Kind::PESE: {
      const Extended lead = Check::Op(Check::Op(delta / dist.d) * a);
      const Extended u =
          r.exp_zero ? 0.0L : Check::Op(r.cut * Check::Op(Check::Op(r.pull * a) * b));
      return Check::Op(lead * Check::Op(r.partial + u));
    }
    case Kind::E:
    case Kind::PE: {
      const Extended pull =
          Check::Op(Check::Op(Check::Op(dist.d_m2 * Check::Op(delta / dist.d)) * a) * b);
      if (r.kind == Kind::E) return Check::Op(r.cut * pull);
      return Check::Op(r.slope * Check::Op(r.grow * pull));
    }
  }
  return 0.0L;
}

// The contributions to the pull on taon i from every acting taon j, [i][j].
struct Contributions {
  std::array<TaonArray, kTaonCount> x{}, y{};
};

}  // namespace shared

template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount) {
  using namespace shared;
  const bool pese = structure == Structure::TableOfData && form == InteractionForm::PESE;
  const Constants c = ConstantsOf<Check>(pese);
  const Radii radii = RadiiOf<Check>(s, movingCount);
  std::array<Kind, kTaonCount> kinds;
  for (int j = 0; j < kTaonCount; ++j) kinds[j] = KindOf(structure, form, j);
  Contributions contribution;

  // One pass per unordered pair {a, b}, a < b: b acts on a when a moves, a acts on b when b
  // moves (and then a moves too).
  for (int a = 0; a < movingCount; ++a) {
    for (int b = a + 1; b < kTaonCount; ++b) {
      const Extended dx = Check::Op(s.CurX[a] - s.CurX[b]);
      const Extended dy = Check::Op(s.CurY[a] - s.CurY[b]);
      const Extended dy2 = Check::Op(dy * dy);
      const Extended dx2 = Check::Op(dx * dx);
      const Extended d = Check::Sqrt(Check::Op(dy2 + dx2));
      const Distance dist = DistanceOf<Check>(d, c);
      ParamMemo memo;
      const Kind kind_b = kinds[b];
      const Radial by_b = RadialOf<Check>(s, b, kind_b, dist, radii, c, memo, nullptr);
      contribution.x[a][b] = Contribution<Check>(by_b, dist, dx, s.A[b], s.B[b]);
      contribution.y[a][b] = Contribution<Check>(by_b, dist, dy, s.A[b], s.B[b]);
      if (b >= movingCount) continue;

      // Taon a acts on b at the same distance: the differences of this order are the negatives
      // of those of the other (or the same NaN), so the sum of their squares is the same.
      const Extended back_dx = Check::Op(s.CurX[b] - s.CurX[a]);
      const Extended back_dy = Check::Op(s.CurY[b] - s.CurY[a]);
      const Kind kind_a = kinds[a];
      const bool same_kind_and_b = kind_a == kind_b && SameBits(s.B[a], s.B[b]);
      const Radial by_a =
          RadialOf<Check>(s, a, kind_a, dist, radii, c, memo, same_kind_and_b ? &by_b : nullptr);
      contribution.x[b][a] = Contribution<Check>(by_a, dist, back_dx, s.A[a], s.B[a]);
      contribution.y[b][a] = Contribution<Check>(by_a, dist, back_dy, s.A[a], s.B[a]);
    }
  }

  StepForces forces;
  for (int i = 0; i < movingCount; ++i) {
    Extended fx = 0.0L, fy = 0.0L;
    for (int j = 0; j < kTaonCount; ++j) {
      if (j == i) continue;
      if (kinds[j] == Kind::PE) {
        fx = Check::Op(fx + contribution.x[i][j]);
        fy = Check::Op(fy + contribution.y[i][j]);
      } else {
        fx = Check::Op(fx - contribution.x[i][j]);
        fy = Check::Op(fy - contribution.y[i][j]);
      }
    }
    forces.x[i] = fx;
    forces.y[i] = fy;
  }
  return forces;
}

extern template StepForces SharedForces<Unchecked>(const TaonState&, Structure, InteractionForm,
                                                   int);

}  // namespace tessaline::law
