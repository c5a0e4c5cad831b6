#include "numeric/fp_check.h"

#include <cstdio>

#include "numeric/error.h"

namespace tessaline {

namespace {

#if defined(__x86_64__) || defined(__aarch64__)
std::string Hex(unsigned long long value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, value);
  return text;
}

std::optional<std::string> Changed(const std::string& fault) {
  if (fault.empty()) return std::nullopt;
  return "The floating-point settings were changed: " + fault;
}
#endif

#if defined(__x86_64__)
// x87: the six exception masks (bits 0 to 5), precision control (8 and 9, 11 = 64 bits) and
// rounding control (10 and 11, 00 = nearest).
constexpr std::uint16_t kX87Fields = 0x0F3F;
constexpr std::uint16_t kX87Needed = 0x033F;
// MXCSR: denormals are zero (bit 6), the six exception masks (7 to 12), rounding control (13
// and 14, 00 = nearest) and flush to zero (15); bits 0 to 5 are the status flags.
constexpr std::uint32_t kMxcsrFields = 0xFFC0;
constexpr std::uint32_t kMxcsrNeeded = 0x1F80;
#elif defined(__aarch64__)
// FPCR: flush inputs to zero (bit 0), alternate handling (1), the trap enables (8 to 12 and
// 15), rounding mode (22 and 23, 00 = nearest) and flush to zero (24).
constexpr std::uint64_t kFpcrFields = 0x01C09F03;
#endif

}  // namespace

void ThrowFpFault(int flags) {
  if (flags & FE_DIVBYZERO) throw TessalineError(kDivisionByZeroMessage);
  if (flags & FE_INVALID) throw TessalineError(kInvalidOperationMessage);
  throw TessalineError(kOverflowMessage);
}

#if defined(__x86_64__)

FpControl ReadFpControl() {
  FpControl control{};
  asm volatile("fnstcw %0" : "=m"(control.x87));
  asm volatile("stmxcsr %0" : "=m"(control.mxcsr));
  return control;
}

std::optional<std::string> FpControlFault(FpControl control) {
  std::string fault;
  if ((control.x87 & kX87Fields) != kX87Needed)
    fault = "the x87 control word is " + Hex(control.x87, 4) +
            ", not round to nearest at 64-bit precision with every exception masked (037F)";
  if ((control.mxcsr & kMxcsrFields) != kMxcsrNeeded)
    fault += (fault.empty() ? "MXCSR is " : "; MXCSR is ") + Hex(control.mxcsr, 4) +
             ", not round to nearest without flush to zero or denormals are zero, with every "
             "exception masked (1F80)";
  return Changed(fault);
}

#elif defined(__aarch64__)

FpControl ReadFpControl() {
  FpControl control{};
  asm volatile("mrs %0, fpcr" : "=r"(control.fpcr));
  return control;
}

std::optional<std::string> FpControlFault(FpControl control) {
  if ((control.fpcr & kFpcrFields) == 0) return std::nullopt;
  return Changed("FPCR is " + Hex(control.fpcr, 8) +
                 ", not round to nearest without flush to zero, with every exception "
                 "untrapped (00000000)");
}

#else

// Elsewhere (WebAssembly has no floating-point environment at all) there is nothing to check:
// the build's Extended is the software type, which reads its own flags.
FpControl ReadFpControl() { return {}; }

std::optional<std::string> FpControlFault(FpControl) { return std::nullopt; }

#endif

std::optional<std::string> FpControlFault() { return FpControlFault(ReadFpControl()); }

}  // namespace tessaline
