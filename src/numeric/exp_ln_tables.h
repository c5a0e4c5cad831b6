#pragma once

// The constants of Exp and Ln, written by scripts/exp_ln_tables.cpp from MPFR's values.
// Each pair is the value rounded to nearest, then the rest rounded to nearest: relative
// error at most 2^-106.

#include <cstdint>

#include "numeric/double_double.h"
#include "numeric/wide_fixed.h"

namespace tessaline::exp_ln {

// ln 2 / 2^14 in fixed point: (high * 2^64 + low) * 2^-112 + below * 2^-176, each part
// truncated (the whole within 2^-176).
struct ExpStep {
  std::uint64_t high, low, below;
};
extern const ExpStep kExpStep;
extern const std::uint64_t kExpStepsPerUnit;  // 2^14 / ln 2 times 2^49, truncated

extern const DoubleDouble kExp2Coarse[128];  // 2^(i/128)
extern const DoubleDouble kExp2Fine[128];    // 2^(i/16384)

// ln 2 = [0] + [1] + [2] within 2^-146; [0] has at most 38 bits, so that e * [0] is exact
// for every exponent e, |e| < 2^15.
extern const double kLn2Parts[3];

// For the significand m in [1 + i/128, 1 + (i+1)/128): c, 9 bits after the point, near 1/m,
// or near 2/m when up (the logarithm is then taken of m / 2 with the exponent one more), so
// that |m' c - 1| <= 2^-7 (m' = m, or m / 2); c = 1 in the first and the last row, where x
// is near a power of 2. c1024 is 1024 c, or 512 c when up: m' c = m c1024 / 1024.
struct LnCoarse {
  std::uint16_t c1024;
  std::uint8_t up;
  DoubleDouble minus_ln_c;
};
extern const LnCoarse kLnCoarse[128];

// For j = -128 .. 128 (row j + 128): c = c2p20 / 2^20 near 1 / (1 + j 2^-14), so that
// |(1 + r) c - 1| <= 2^-14.96 for |r - j 2^-14| <= 2^-15.
struct LnFine {
  std::uint32_t c2p20;
  DoubleDouble minus_ln_c;
};
extern const LnFine kLnFine[257];

extern const DoubleDouble kThird;  // 1/3

extern const Wide kLn2Wide;  // ln 2 in 240 fraction bits, truncated

}  // namespace tessaline::exp_ln
