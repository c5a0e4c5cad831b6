#pragma once

// The arithmetic policies of the law. The law is written once over a policy type, which
// supplies every operation it makes: Op takes the result of one + - * / or negation, and Ln,
// Exp and Sqrt are the functions. The fast pass runs Unchecked and tests the flags once at
// its end; only when a flag is set is the same code run again Checked, which stops at the
// first operation that faulted, so the message is that of the first failing operation in
// evaluation order. Tests and benchmarks derive their own policies from Unchecked to record
// or count the calls.

#include <cmath>
#include <span>

#include "numeric/exp_ln.h"
#include "numeric/extended.h"
#include "numeric/fp_check.h"

namespace tessaline {

struct Unchecked {
  static Extended Op(Extended v) { return v; }
  static Extended Ln(Extended x) { return tessaline::Ln(x); }
  static Extended Exp(Extended x) { return tessaline::Exp(x); }
  static Extended Sqrt(Extended x) { return tessaline::Sqrt(x); }
  // A wave of independent calls at once, each result where its pointer in out says. A policy
  // that defines its own Ln or Exp hides the batch of that name, and the law then makes its
  // calls one at a time.
  static void Ln(std::span<const Extended> x, std::span<Extended* const> out) {
    LnBatch(x, out);
  }
  static void Exp(std::span<const Extended> x, std::span<Extended* const> out) {
    ExpBatch(x, out);
  }
};

struct Checked {
  static Extended Op(Extended v) {
    CheckStored(v);
    return v;
  }
  static Extended Ln(Extended x) { return Op(Unchecked::Ln(x)); }
  static Extended Exp(Extended x) { return Op(Unchecked::Exp(x)); }
  static Extended Sqrt(Extended x) { return Op(Unchecked::Sqrt(x)); }
};

}  // namespace tessaline
