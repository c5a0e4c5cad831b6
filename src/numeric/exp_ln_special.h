#pragma once

// What Exp and Ln give for the arguments their paths do not take, with the flags that
// expl and logl raise for them; the one place where the two functions raise a flag.

#include <optional>

#include "numeric/extended_bits.h"

namespace tessaline::exp_ln {

// NaNs, infinities, the encodings no operation makes (unnormals, pseudo-infinities and
// pseudo-NaNs, as the x87 treats them), zeros and subnormals, and the arguments whose e^x
// is 1, 0 or beyond the largest finite value however it is rounded. Otherwise nothing:
// 2^-68 <= |x| < 11400 and x < 11357.
std::optional<Extended> ExpSpecial(ExtendedBits x);

// NaNs, the invalid encodings, zeros, negative numbers, +inf and 1.
std::optional<Extended> LnSpecial(ExtendedBits x);

// +inf, raising overflow: for an e^x whose rounding goes beyond the largest finite value.
Extended Overflowed();

}  // namespace tessaline::exp_ln
