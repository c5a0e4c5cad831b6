#include "model/fp_check.h"

#include <cstdio>

#include "model/error.h"

namespace tessaline {

namespace {

// x87: the six exception masks (bits 0 to 5), precision control (8 and 9, 11 = 64 bits) and
// rounding control (10 and 11, 00 = nearest).
constexpr std::uint16_t kX87Fields = 0x0F3F;
constexpr std::uint16_t kX87Needed = 0x033F;
// MXCSR: denormals are zero (bit 6), the six exception masks (7 to 12), rounding control (13
// and 14, 00 = nearest) and flush to zero (15); bits 0 to 5 are the status flags.
constexpr std::uint32_t kMxcsrFields = 0xFFC0;
constexpr std::uint32_t kMxcsrNeeded = 0x1F80;

std::string Hex4(unsigned value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

}  // namespace

void ThrowFpFault(int flags) {
  if (flags & FE_DIVBYZERO) throw TessalineError(kDivisionByZeroMessage);
  if (flags & FE_INVALID) throw TessalineError(kInvalidOperationMessage);
  throw TessalineError(kOverflowMessage);
}

FpControl ReadFpControl() {
  FpControl control{};
  asm volatile("fnstcw %0" : "=m"(control.x87));
  asm volatile("stmxcsr %0" : "=m"(control.mxcsr));
  return control;
}

std::optional<std::string> FpControlFault(FpControl control) {
  std::string fault;
  if ((control.x87 & kX87Fields) != kX87Needed)
    fault = "the x87 control word is " + Hex4(control.x87) +
            ", not round to nearest at 64-bit precision with every exception masked (037F)";
  if ((control.mxcsr & kMxcsrFields) != kMxcsrNeeded)
    fault += (fault.empty() ? "MXCSR is " : "; MXCSR is ") + Hex4(control.mxcsr) +
             ", not round to nearest without flush to zero or denormals are zero, with every "
             "exception masked (1F80)";
  if (fault.empty()) return std::nullopt;
  return "The floating-point settings were changed: " + fault;
}

std::optional<std::string> FpControlFault() { return FpControlFault(ReadFpControl()); }

}  // namespace tessaline
