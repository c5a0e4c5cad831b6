// Exp and Ln over a batch of arguments.

#include <cstddef>

#include "numeric/exp_ln.h"

namespace tessaline {

void ExpBatch(std::span<const Extended> x, std::span<Extended> out) {
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = Exp(x[i]);
}

void LnBatch(std::span<const Extended> x, std::span<Extended> out) {
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = Ln(x[i]);
}

}  // namespace tessaline
