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
// The logarithms and exponentials of all pairs fall into three waves, whose arguments depend
// only on the waves before: the logarithms of d, 9.45 d, 0.09 d and the like; the
// exponentials of those logarithms times constants; and the exponentials that need the
// second wave's results (u^-(u^19), v^(75/v) and ParamTerm's last power). Each wave is taken
// in one batch call, whose results are those of the calls one at a time, and the arithmetic
// runs between the waves: only the order of the operations changes, never an operand.
//
// Faults are detected by the caller from the flags; since the operations are the literal
// ones (an exp answered without the call would raise only underflow), a fault flag is raised
// here exactly when the literal law raises one, but not in the literal order: the caller
// replays the literal law checked to find the first fault.
// The arithmetic policy is Unchecked in the program; tests and benchmarks pass others that
// record or count the calls of Ln and Exp.

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "numeric/extended_bits.h"
#include "model/law_terms.h"
#include "model/parameter_terms.h"

namespace tessaline::law {

// The pull on the taons 0 to movingCount - 1; the other elements stay 0.
struct StepForces {
  TaonArray x{}, y{};
};

// With the parameter terms of s (ParameterMemo::For), and with them computed afresh through
// the policy.
template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount, const shared::ParameterTerms& terms);
template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount);

namespace shared {

// Ln or Exp of a whole wave through the policy: the program's Unchecked takes it in one batch
// call. A policy that defines its own Ln or Exp (the tests' and benchmarks' recording ones)
// hides Unchecked's batch of that name, and so has its calls one at a time. Each result goes
// where its pointer in out says, straight to its place in the pair.
template <class Check>
void LnOfEach(std::span<const Extended> x, std::span<Extended* const> out) {
  if constexpr (requires { Check::Ln(x, out); }) {
    Check::Ln(x, out);
  } else {
    for (std::size_t i = 0; i < x.size(); ++i) *out[i] = Check::Ln(x[i]);
  }
}

template <class Check>
void ExpOfEach(std::span<const Extended> x, std::span<Extended* const> out) {
  if constexpr (requires { Check::Exp(x, out); }) {
    Check::Exp(x, out);
  } else {
    for (std::size_t i = 0; i < x.size(); ++i) *out[i] = Check::Exp(x[i]);
  }
}

inline constexpr int kPairsAtMost = kTaonCount * (kTaonCount - 1) / 2;
// The most calls of one wave for one pair, those of the second: four of CoreTerm, d^-2,
// three for each of the six radii of the pair and two for each of its two kinds.
inline constexpr int kCallsPerPairAtMost = 4 + 1 + 3 * 6 + 2 * 2;

// The calls of one wave, each argument with the place its result goes.
class Wave {
 public:
  void AddLn(Extended x, Extended& result) { Add(x, result); }

  // An argument below kExpIsZeroBelow is answered at once with +0.
  void AddExp(Extended x, Extended& result) {
    if (QuietlyBelow(x, kExpIsZeroBelow)) {
      result = 0.0L;
      return;
    }
    Add(x, result);
  }

  // Take the calls, each result straight to its place; the wave is then empty.
  template <class Check>
  void TakeLn() {
    LnOfEach<Check>(Arguments(), Results());
    count_ = 0;
  }
  template <class Check>
  void TakeExp() {
    ExpOfEach<Check>(Arguments(), Results());
    count_ = 0;
  }

 private:
  void Add(Extended x, Extended& result) {
    argument_[count_] = x;
    result_[count_++] = &result;
  }
  std::span<const Extended> Arguments() const {
    return {argument_.data(), static_cast<std::size_t>(count_)};
  }
  std::span<Extended* const> Results() const {
    return {result_.data(), static_cast<std::size_t>(count_)};
  }

  static constexpr int kCapacity = kPairsAtMost * kCallsPerPairAtMost;
  std::array<Extended, kCapacity> argument_;
  std::array<Extended*, kCapacity> result_;
  int count_ = 0;
};

// What every acting taon of a pair shares at the distance d.
struct Distance {
  Extended d, ln_d;
  Extended d_m2;  // Power(d, -2)
  Extended core;  // CoreTerm(d)
};

// CoreTerm(d) between its waves: u = 9.45 d and v = 0.09 d.
struct CoreParts {
  Extended ln_u, ln_v;
  Extended ln_u_19, u18, u19, v_m2, v_m1;  // u18 = exp(18 ln u), v_m1 = exp(-ln v), ...
  Extended a2, b2;
  Extended u_tail, v_tail;  // Power(u, -u19), Power(v, exponent)
};

// ParamTerm(d, p) between its waves, for one distinct radius p of a pair.
struct ParamParts {
  int radius;
  Extended ln_w, ln_scaled;  // ln w, ln(0.1029 / p * d)
  Extended w20, w18, inverse;
  Extended q, tail;
  Extended term;
};

// The radial factors of one acting taon at one distance that do not involve its A, for
// every kind; only the fields of its kind are set, and read.
struct Radial {
  Kind kind;
  Extended partial;  // PES, PESE: (T0 + TB) + TC
  Extended sum;      // PES: ((T0 + TB) + TC) + TD
  Extended cut;      // E: exp(-B/d); PESE: the cut-off of ExpTerm
  Extended grow;     // PE: Power(d, B/d)
  Extended slope;    // PE: 1 - ln d
  Extended pull;     // PESE: Power(gap, -2) * (+-2 * 2.72^-1), 0 at d = 4B exactly
  bool exp_zero;     // PESE at d = 4B exactly, where ExpTerm is 0
  // PESE between the waves: whether d < 4B, and |d - 4B| with its logarithm and the inverse
  // of its square.
  bool below;
  Extended gap, ln_gap, gap_m2;
};

inline void StartRadial(Radial& r, Kind kind) {
  r.kind = kind;
  r.exp_zero = false;
  r.below = false;
}

// The kind terms of one radial for another of the same kind and B.
inline void CopyKindTerms(Radial& to, const Radial& from) {
  switch (from.kind) {
    case Kind::PES:
      break;
    case Kind::E:
      to.cut = from.cut;
      break;
    case Kind::PE:
      to.grow = from.grow;
      to.slope = from.slope;
      break;
    case Kind::PESE:
      to.exp_zero = from.exp_zero;
      if (!from.exp_zero) {
        to.cut = from.cut;
        to.pull = from.pull;
      }
      break;
  }
}

// One unordered pair {a, b}, a < b: b acts on a, and a acts on b when b moves too.
struct Pair {
  int a, b;
  bool back;             // b moves, so a acts on it
  bool same_kind_and_b;  // a's kind terms are b's, taken once
  Extended dx, dy;       // CurX[a] - CurX[b], CurY[a] - CurY[b]
  Distance dist;
  CoreParts core;
  std::array<ParamParts, 6> param;  // one per distinct radius of the pair's acting taons
  int param_count;
  std::array<int, 3> param_of_b, param_of_a;  // the slots of b's and a's B, C and D
  Radial by_b, by_a;
};

// The slot of the ParamTerm of radius index in the pair, added when it is new.
inline int ParamSlot(Pair& pair, int radius) {
  for (int m = 0; m < pair.param_count; ++m)
    if (pair.param[m].radius == radius) return m;
  pair.param[pair.param_count].radius = radius;
  return pair.param_count++;
}

// The first wave's arguments of a pair: its distance, then the logarithms of CoreTerm, of
// ParamTerm for each distinct radius and of the PESE gaps.
template <class Check>
void PairFirst(Pair& p, const TaonState& s, const Radii& radii, Wave& ln) {
  const Extended dy2 = Check::Op(p.dy * p.dy);
  const Extended dx2 = Check::Op(p.dx * p.dx);
  const Extended d = Check::Sqrt(Check::Op(dy2 + dx2));
  p.dist.d = d;
  ln.AddLn(d, p.dist.ln_d);
  ln.AddLn(Check::Op(9.45L * d), p.core.ln_u);
  ln.AddLn(Check::Op(0.09L * d), p.core.ln_v);

  p.param_count = 0;
  for (int r = 0; r < 3; ++r) p.param_of_b[r] = ParamSlot(p, radii.of[p.b][r]);
  if (p.back)
    for (int r = 0; r < 3; ++r) p.param_of_a[r] = ParamSlot(p, radii.of[p.a][r]);
  for (int m = 0; m < p.param_count; ++m) {
    ParamParts& t = p.param[m];
    const Radius& radius = radii.distinct[t.radius];
    ln.AddLn(Check::Op(radius.w_scale * d), t.ln_w);
    ln.AddLn(Check::Op(radius.tenth * d), t.ln_scaled);
  }

  const auto gap_of = [&](Radial& r, Extended b) {
    if (r.kind != Kind::PESE) return;
    const Extended four_b = Check::Op(4.0L * b);
    if (d < four_b) {
      r.below = true;
      r.gap = Check::Op(four_b - d);
    } else if (d > four_b) {
      r.gap = Check::Op(d - four_b);
    } else {
      r.exp_zero = true;
      return;
    }
    ln.AddLn(r.gap, r.ln_gap);
  };
  gap_of(p.by_b, s.B[p.b]);
  if (p.back && !p.same_kind_and_b) gap_of(p.by_a, s.B[p.a]);
}

// The second wave's: the powers of the first wave's logarithms, and the exponentials of the
// kinds E and PESE.
template <class Check>
void PairSecond(Pair& p, const TaonState& s, const Constants& c, Wave& exp) {
  CoreParts& core = p.core;
  core.ln_u_19 = Check::Op(core.ln_u * 19.0L);
  exp.AddExp(Check::Op(core.ln_u * 18.0L), core.u18);
  exp.AddExp(core.ln_u_19, core.u19);
  exp.AddExp(Check::Op(core.ln_v * -2.0L), core.v_m2);
  exp.AddExp(Check::Op(core.ln_v * -1.0L), core.v_m1);
  exp.AddExp(Check::Op(p.dist.ln_d * -2.0L), p.dist.d_m2);

  for (int m = 0; m < p.param_count; ++m) {
    ParamParts& t = p.param[m];
    exp.AddExp(Check::Op(t.ln_w * 20.0L), t.w20);
    exp.AddExp(Check::Op(t.ln_w * 18.0L), t.w18);
    exp.AddExp(Check::Op(t.ln_scaled * -1.0L), t.inverse);
  }

  const Distance& dist = p.dist;
  const auto kind_terms = [&](Radial& r, Extended b) {
    switch (r.kind) {
      case Kind::PES:
        break;
      case Kind::E:
        exp.AddExp(Check::Op(Check::Op(-b) / dist.d), r.cut);
        break;
      case Kind::PE:
        r.slope = Check::Op(1.0L - dist.ln_d);
        exp.AddExp(Check::Op(dist.ln_d * Check::Op(b / dist.d)), r.grow);
        break;
      case Kind::PESE:
        if (r.exp_zero) break;
        exp.AddExp(Check::Op(Check::Op(c.exp_scale * b) / r.gap), r.cut);
        exp.AddExp(Check::Op(r.ln_gap * -2.0L), r.gap_m2);
        break;
    }
  };
  kind_terms(p.by_b, s.B[p.b]);
  if (p.back && !p.same_kind_and_b) kind_terms(p.by_a, s.B[p.a]);
}

// The third wave's: the exponentials that need the second wave's results.
template <class Check>
void PairThird(Pair& p, const Constants& c, const Radii& radii, Wave& exp) {
  CoreParts& core = p.core;
  const Extended a1 = Check::Op(core.u18 * 9.45L);
  core.a2 = Check::Op(Check::Op(core.ln_u_19 + 1.0L) * a1);
  exp.AddExp(Check::Op(core.ln_u * Check::Op(-core.u19)), core.u_tail);
  const Extended b1 = Check::Op(core.v_m2 * c.k);
  core.b2 = Check::Op(Check::Op(1.0L - core.ln_v) * b1);
  const Extended exponent = Check::Op(core.v_m1 * 75.0L);
  exp.AddExp(Check::Op(core.ln_v * exponent), core.v_tail);

  for (int m = 0; m < p.param_count; ++m) {
    ParamParts& t = p.param[m];
    const Radius& radius = radii.distinct[t.radius];
    const Extended h = Check::Op(p.dist.d_m2 * radius.g);
    const Extended rise = Check::Op(2.5L - t.w20);  // serves k and the last power
    const Extended k = Check::Op(rise * h);
    const Extended m_part = Check::Op(Check::Op(1.0L - t.ln_w) * k);
    const Extended n = Check::Op(t.w18 * radius.n_scale);
    t.q = Check::Op(-Check::Op(m_part - Check::Op(t.ln_w * n)));
    exp.AddExp(Check::Op(t.ln_w * Check::Op(t.inverse * rise)), t.tail);
  }

  const auto pull = [&](Radial& r) {
    if (r.kind != Kind::PESE || r.exp_zero) return;
    if (r.below) {
      r.pull = Check::Op(r.gap_m2 * c.exp_scale);
    } else {
      const Extended minus_scale = Check::Op(-c.exp_scale);
      r.pull = Check::Op(r.gap_m2 * minus_scale);
    }
  };
  pull(p.by_b);
  if (p.back && !p.same_kind_and_b) pull(p.by_a);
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

// The pair's terms from the last wave's results, and its contributions.
template <class Check>
void PairLast(Pair& p, const TaonState& s, Contributions& contribution) {
  CoreParts& core = p.core;
  const Extended a3 = Check::Op(core.u_tail * core.a2);
  p.dist.core = Check::Op(a3 - Check::Op(core.v_tail * core.b2));
  // The E and PE kinds do not use CoreTerm, yet its faults count: keep it computed.
  Settle(p.dist.core);
  for (int m = 0; m < p.param_count; ++m) {
    ParamParts& t = p.param[m];
    t.term = Check::Op(t.tail * t.q);
    // Not every kind uses every radius, yet the faults of each count: keep it computed.
    Settle(t.term);
  }

  // Only the kinds that use the sum add its terms: an addition the literal law does not make
  // could raise a fault that it does not.
  const auto sums = [&](Radial& r, const std::array<int, 3>& slot) {
    if (r.kind != Kind::PES && r.kind != Kind::PESE) return;
    const Extended tb = p.param[slot[0]].term;
    const Extended tc = p.param[slot[1]].term;
    r.partial = Check::Op(Check::Op(p.dist.core + tb) + tc);
    if (r.kind == Kind::PES) r.sum = Check::Op(r.partial + p.param[slot[2]].term);
  };
  sums(p.by_b, p.param_of_b);
  contribution.x[p.a][p.b] = Contribution<Check>(p.by_b, p.dist, p.dx, s.A[p.b], s.B[p.b]);
  contribution.y[p.a][p.b] = Contribution<Check>(p.by_b, p.dist, p.dy, s.A[p.b], s.B[p.b]);
  if (!p.back) return;

  // Taon a acts on b at the same distance: the differences of this order are the negatives
  // of those of the other (or the same NaN), so the sum of their squares is the same.
  const Extended back_dx = Check::Op(s.CurX[p.b] - s.CurX[p.a]);
  const Extended back_dy = Check::Op(s.CurY[p.b] - s.CurY[p.a]);
  if (p.same_kind_and_b) CopyKindTerms(p.by_a, p.by_b);
  sums(p.by_a, p.param_of_a);
  contribution.x[p.b][p.a] = Contribution<Check>(p.by_a, p.dist, back_dx, s.A[p.a], s.B[p.a]);
  contribution.y[p.b][p.a] = Contribution<Check>(p.by_a, p.dist, back_dy, s.A[p.a], s.B[p.a]);
}

// Every pair of a step, and the calls of the wave being gathered.
struct Waves {
  std::array<Pair, kPairsAtMost> pairs;  // uninitialized: each is set before use
  int pair_count = 0;
  Wave calls;
};

}  // namespace shared

template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount, const shared::ParameterTerms& terms) {
  using namespace shared;
  const Constants& c = terms.constants;
  const Radii& radii = terms.radii;
  std::array<Kind, kTaonCount> kinds;
  for (int j = 0; j < kTaonCount; ++j) kinds[j] = KindOf(structure, form, j);

  // One pair {a, b}, a < b, for each a that moves: b acts on a, and a on b when b moves too.
  Waves w;
  for (int a = 0; a < movingCount; ++a) {
    for (int b = a + 1; b < kTaonCount; ++b) {
      Pair& p = w.pairs[w.pair_count++];
      p.a = a;
      p.b = b;
      p.back = b < movingCount;
      p.same_kind_and_b = kinds[a] == kinds[b] && SameBits(s.B[a], s.B[b]);
      p.dx = Check::Op(s.CurX[a] - s.CurX[b]);
      p.dy = Check::Op(s.CurY[a] - s.CurY[b]);
      StartRadial(p.by_b, kinds[b]);
      StartRadial(p.by_a, kinds[a]);
    }
  }
  const std::span<Pair> pairs(w.pairs.data(), static_cast<std::size_t>(w.pair_count));
  for (Pair& p : pairs) PairFirst<Check>(p, s, radii, w.calls);
  w.calls.TakeLn<Check>();
  for (Pair& p : pairs) PairSecond<Check>(p, s, c, w.calls);
  w.calls.TakeExp<Check>();
  for (Pair& p : pairs) PairThird<Check>(p, c, radii, w.calls);
  w.calls.TakeExp<Check>();
  Contributions contribution;
  for (Pair& p : pairs) PairLast<Check>(p, s, contribution);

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

template <class Check>
StepForces SharedForces(const TaonState& s, Structure structure, InteractionForm form,
                        int movingCount) {
  const bool pese = UsesExpTerm(structure, form);
  const shared::ParameterTerms terms{shared::ConstantsOf<Check>(pese),
                                     shared::RadiiOf<Check>(s, movingCount)};
  return SharedForces<Check>(s, structure, form, movingCount, terms);
}

extern template StepForces SharedForces<Unchecked>(const TaonState&, Structure, InteractionForm,
                                                   int, const shared::ParameterTerms&);

}  // namespace tessaline::law
