#pragma once

#include <string>

#include "numeric/fp_check.h"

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
  static void Load([[maybe_unused]] FpControl control) {
#if defined(__x86_64__)
    asm volatile("fldcw %0" : : "m"(control.x87) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(control.mxcsr) : "memory");
#elif defined(__aarch64__)
    asm volatile("msr fpcr, %0" : : "r"(control.fpcr) : "memory");
#endif
  }

  FpControl before_;
};

// The registers in decimal, for a test's trace.
inline std::string Described([[maybe_unused]] FpControl control) {
#if defined(__x86_64__)
  return std::to_string(control.x87) + " " + std::to_string(control.mxcsr);
#elif defined(__aarch64__)
  return std::to_string(control.fpcr);
#else
  return "";
#endif
}

}  // namespace tessaline::testing
