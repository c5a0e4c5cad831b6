#pragma once

// ExpBatch and LnBatch on an instruction set of the caller's choice, and the fast paths'
// values computed in its lanes: for the tests, which compare both with the scalar path.
// ExpBatch and LnBatch themselves (numeric/exp_ln.h) run on the widest set the processor has.

#include <cstddef>
#include <span>

#include "numeric/exp_ln_core.h"

namespace tessaline::exp_ln {

// Where a batch's double-double part runs, and how many arguments at a time: AVX2 with FMA
// 4, SSE2 2 (with Dekker's products), NEON 2, Scalar 1 (with Dekker's products).
enum class LaneSet { Scalar, Sse2, Avx2, Neon };

inline constexpr LaneSet kLaneSets[] = {LaneSet::Scalar, LaneSet::Sse2, LaneSet::Avx2,
                                        LaneSet::Neon};

const char* NameOf(LaneSet set);

// Whether this build has the set and this processor runs it.
bool CanRun(LaneSet set);

// The set of ExpBatch and LnBatch: AVX2 or NEON where there, else SSE2 on x86-64, else Scalar;
// or the set that the environment's TESSALINE_LANES names ("Scalar", "Sse2", "Avx2", "Neon")
// when this processor runs it. Asked once, at the first batch.
LaneSet ChosenLaneSet();

// How a batch's arguments went: whole to the scalar Exp or Ln (those outside the fast
// path's entry), or through the lanes; and of these, how many the rounding test left to
// the accurate path.
struct BatchRoutes {
  std::size_t whole = 0, lanes = 0, accurate = 0;
};

// ExpBatch and LnBatch on a set that CanRun accepts (std::invalid_argument otherwise).
BatchRoutes ExpBatchOn(LaneSet set, std::span<const Extended> x, std::span<Extended> out);
BatchRoutes LnBatchOn(LaneSet set, std::span<const Extended> x, std::span<Extended> out);

// The fast paths' values as ExpFastFma and LnFastFma give them (the same pairs as the
// Split ones), made in the set's lanes, for arguments of those paths' domains.
void ExpFastOn(LaneSet set, std::span<const Unpacked> x, std::span<Scaled> out);
void LnFastOn(LaneSet set, std::span<const Unpacked> x, std::span<DoubleDouble> out);

}  // namespace tessaline::exp_ln
