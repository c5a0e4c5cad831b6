#pragma once

#include <span>

#include "numeric/extended.h"

namespace tessaline {

namespace exp_ln {

// The functions below, on the value stored at x. Taken by reference, the argument is read
// as exactly the 8 and the 2 bytes the caller's store wrote, and those reads take the bytes
// from the store on its way; an Extended taken by value the compiler reads as two 8-byte
// words, and the read past the store's 10 bytes waits for the store to reach the cache (on
// x86-64 some 6 ns a call).
Extended ExpAt(const Extended& x);
Extended LnAt(const Extended& x);

}  // namespace exp_ln

// e^x correctly rounded to nearest-even, subnormal results on their grid; the flags of expl.
inline Extended Exp(Extended x) { return exp_ln::ExpAt(x); }

// ln x correctly rounded to nearest-even; the flags of logl.
inline Extended Ln(Extended x) { return exp_ln::LnAt(x); }

// Exp and Ln of every argument of x into out (of the same length): the results and the flags
// of one call for each, made several at a time, so that a wave of independent arguments
// costs the calls' throughput rather than their latency.
void ExpBatch(std::span<const Extended> x, std::span<Extended> out);
void LnBatch(std::span<const Extended> x, std::span<Extended> out);
// The same, each result written where its pointer in out says: a caller whose results go to
// scattered places saves copying them there.
void ExpBatch(std::span<const Extended> x, std::span<Extended* const> out);
void LnBatch(std::span<const Extended> x, std::span<Extended* const> out);

}  // namespace tessaline
