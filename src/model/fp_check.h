#pragma once

#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>

#include "model/extended.h"

namespace tessaline {

// The floating-point conditions that are errors; underflow and inexact stay silent.
inline constexpr int kFaultFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

inline constexpr const char* kDivisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* kInvalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* kOverflowMessage = "Floating point overflow";

// Throws the TessalineError for the raised fault flags (one of kFaultFlags must be set).
[[noreturn]] void ThrowFpFault(int flags);

inline void ClearFpFlags() { std::feclearexcept(FE_ALL_EXCEPT); }

// Makes every computation that feeds v complete before a flag test that follows: v is
// forced to memory and read by an opaque statement the compiler may not move.
template <class T>
inline void Settle(T& v) {
  asm volatile("" : "+m"(v) : : "memory");
}

// Throws if v, just computed, raised a fault since the flags were last cleared.
inline void CheckStored(Extended v) {
  Settle(v);
  if (const int flags = std::fetestexcept(kFaultFlags)) ThrowFpFault(flags);
}

// The processor's floating-point control registers, which the arithmetic relies on: the x87
// must round to nearest at 64-bit precision, SSE must round to nearest and keep subnormals
// (no flush to zero, no denormals are zero), and every exception must be masked in both, so
// that a fault sets a flag instead of stopping the program. Linux starts every program so.
struct FpControl {
  std::uint16_t x87;    // the x87 control word, 0x037F at start
  std::uint32_t mxcsr;  // SSE's control and status register, 0x1F80 at start
};

FpControl ReadFpControl();

// The message for control registers that the arithmetic cannot rely on, or nothing when
// they hold what it needs. The status flags in them do not matter.
std::optional<std::string> FpControlFault(FpControl control);

// The same for the processor's registers as they are now: what the window, tessaline-run
// and the tests check once at start-up, since a library loaded into the program may have
// changed them.
std::optional<std::string> FpControlFault();

}  // namespace tessaline
