#include "numeric/exp_fast.h"

namespace tessaline::exp_ln {

TESSALINE_TARGET_FMA [[gnu::flatten]] Scaled ExpFastFma(const Unpacked& x) {
  return ExpFastWith<FmaProduct>(x);
}

[[gnu::flatten]] Scaled ExpFastSplit(const Unpacked& x) { return ExpFastWith<SplitProduct>(x); }

}  // namespace tessaline::exp_ln
