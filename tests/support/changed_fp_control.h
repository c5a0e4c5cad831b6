#pragma once

#include "model/fp_check.h"

namespace tessaline::testing {

// Loads other floating-point control registers for its lifetime, then the ones from before.
// Only the code under test may run meanwhile, since no arithmetic is what it should be then.
class ChangedFpControl {
 public:
  explicit ChangedFpControl(FpControl changed) : before_(ReadFpControl()) { Load(changed); }
  ~ChangedFpControl() { Load(before_); }
  ChangedFpControl(const ChangedFpControl&) = delete;
  ChangedFpControl& operator=(const ChangedFpControl&) = delete;

 private:
  static void Load(FpControl control) {
    asm volatile("fldcw %0" : : "m"(control.x87) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(control.mxcsr) : "memory");
  }

  FpControl before_;
};

}  // namespace tessaline::testing
