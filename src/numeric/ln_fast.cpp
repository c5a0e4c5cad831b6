#include "numeric/ln_fast.h"

namespace tessaline::exp_ln {

TESSALINE_TARGET_FMA [[gnu::flatten]] DoubleDouble LnFastFma(const Unpacked& x) {
  return LnFastWith<FmaProduct>(x);
}

[[gnu::flatten]] DoubleDouble LnFastSplit(const Unpacked& x) {
  return LnFastWith<SplitProduct>(x);
}

}  // namespace tessaline::exp_ln
