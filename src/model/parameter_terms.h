#pragma once

// What the law computes from the taons' parameters and the form alone: the constants k and
// 2.72^-1 of its terms and the factors of each distinct radius. A run keeps them in a
// ParameterMemo and computes them again only when a parameter, the moving taons or the form
// change. The faults raised computing them are kept too, and raised again at each step that
// uses them, as if they had been computed at that step: the step then fails as it would.

#include <array>
#include <cmath>

#include "numeric/extended_bits.h"
#include "numeric/fp_check.h"
#include "model/law_terms.h"

namespace tessaline::law {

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

// The constants and radii of one set of parameters, with the fault flags their computation
// raised.
struct ParameterTerms {
  Constants constants;
  Radii radii;
  int faults = 0;
};

}  // namespace shared

// Whether the law uses ExpTerm, and with it the constant 2.72^-1.
inline bool UsesExpTerm(Structure structure, InteractionForm form) {
  return structure == Structure::TableOfData && form == InteractionForm::PESE;
}

// The parameter terms of the last step of a run, with what they were computed from.
class ParameterMemo {
 public:
  // The terms for s under the Structure and form, computed when they are not those kept; the
  // flags cleared before, as at the start of a step. Raises the faults of their computation.
  const shared::ParameterTerms& For(const TaonState& s, Structure structure,
                                    InteractionForm form) {
    const int moving = RuleOf(structure).movingCount;
    const bool pese = UsesExpTerm(structure, form);
    if (!Holds(s, moving, pese)) {
      terms_.constants = shared::ConstantsOf<Unchecked>(pese);
      terms_.radii = shared::RadiiOf<Unchecked>(s, moving);
      Settle(terms_);
      terms_.faults = RaisedFpFlags(kFaultFlags);
      b_ = s.B;
      c_ = s.C;
      d_ = s.D;
      moving_ = moving;
      pese_ = pese;
    } else if (terms_.faults) {
      RaiseFpFlags(terms_.faults);
    }
    return terms_;
  }

 private:
  bool Holds(const TaonState& s, int moving, bool pese) const {
    if (moving != moving_ || pese != pese_) return false;
    for (int t = 0; t < kTaonCount; ++t)
      if (!SameBits(s.B[t], b_[t]) || !SameBits(s.C[t], c_[t]) || !SameBits(s.D[t], d_[t]))
        return false;
    return true;
  }

  shared::ParameterTerms terms_;
  TaonArray b_{}, c_{}, d_{};
  int moving_ = -1;  // none kept yet
  bool pese_ = false;
};

}  // namespace tessaline::law
