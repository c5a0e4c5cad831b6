#include "model/fp_check.h"

#include "model/error.h"

namespace tessaline {

void ThrowFpFault(int flags) {
  if (flags & FE_DIVBYZERO) throw TessalineError(kDivisionByZeroMessage);
  if (flags & FE_INVALID) throw TessalineError(kInvalidOperationMessage);
  throw TessalineError(kOverflowMessage);
}

}  // namespace tessaline
