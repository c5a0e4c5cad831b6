#pragma once

#include "model/extended.h"

namespace tessaline {

// e^x correctly rounded to nearest-even, subnormal results on their grid; the flags of expl.
Extended Exp(Extended x);

// ln x correctly rounded to nearest-even; the flags of logl.
Extended Ln(Extended x);

}  // namespace tessaline
