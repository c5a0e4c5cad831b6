#pragma once

#include "numeric/extended.h"
#include "model/structure.h"
#include "model/taon_state.h"

namespace tessaline {

// The literal evaluation of the law, every operation in the order in which the law is
// written. Each function throws TessalineError with the message of the first
// floating-point fault it meets ("Floating point division by zero", ...).

// exp(y * ln x), also for integer y; x = 0 divides by zero, x < 0 is invalid.
Extended Power(Extended x, Extended y);

// The radial factor that depends on the distance alone.
Extended CoreTerm(Extended d);

// The radial factor of one of the acting taon's radii p (its B, C or D).
Extended ParamTerm(Extended d, Extended p);

// The extra PESE factor of a pair; 0 at d = 4b exactly, the limit from both sides.
Extended ExpTerm(Extended d, Extended a, Extended b);

// The x and y components of the pull of all other taons on the taon at position i (0 to 6),
// from the committed positions CurX, CurY and the acting taons' A, B, C, D.
Extended ForceX(const TaonState& state, int i, Structure structure, InteractionForm form);
Extended ForceY(const TaonState& state, int i, Structure structure, InteractionForm form);

}  // namespace tessaline
