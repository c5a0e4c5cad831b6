#pragma once

#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>

#include "numeric/extended.h"

namespace tessaline {

// The floating-point conditions that are errors; underflow and inexact stay silent.
inline constexpr int kFaultFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

inline constexpr const char* kDivisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* kInvalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* kOverflowMessage = "Floating point overflow";

// Throws the TessalineError for the raised fault flags (one of kFaultFlags must be set).
[[noreturn]] void ThrowFpFault(int flags);

// The exception flags of the model arithmetic, through which every flag test goes: the
// processor's where Extended is the hardware type, the software type's own otherwise. The
// bit values are <cfenv>'s in both.
#if defined(TESSALINE_SOFT_EXTENDED)
inline void ClearFpFlags() { ClearSoftFlags(); }
inline int RaisedFpFlags(int mask) { return SoftFlags() & mask; }
inline void RaiseFpFlags(int flags) { RaiseSoftFlags(flags); }
#else
inline void ClearFpFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline int RaisedFpFlags(int mask) { return std::fetestexcept(mask); }
inline void RaiseFpFlags(int flags) { std::feraiseexcept(flags); }
#endif

// Makes every computation that feeds v complete before a flag test that follows: v is
// forced to memory and read by an opaque statement the compiler may not move. The software
// type's flags are ordinary memory, which its operations write in order, so there it is
// nothing.
template <class T>
inline void Settle([[maybe_unused]] T& v) {
#if !defined(TESSALINE_SOFT_EXTENDED)
  asm volatile("" : "+m"(v) : : "memory");
#endif
}

// Throws if v, just computed, raised a fault since the flags were last cleared.
inline void CheckStored(Extended v) {
  Settle(v);
  if (const int flags = RaisedFpFlags(kFaultFlags)) ThrowFpFault(flags);
}

// The processor's floating-point control registers, which the arithmetic relies on, so that
// a fault sets a flag instead of stopping the program and every rounding is to nearest.
// Linux starts every program so.
#if defined(__x86_64__)
// The x87 must round to nearest at 64-bit precision, SSE must round to nearest and keep
// subnormals (no flush to zero, no denormals are zero), and every exception must be masked
// in both.
struct FpControl {
  std::uint16_t x87;    // the x87 control word, 0x037F at start
  std::uint32_t mxcsr;  // SSE's control and status register, 0x1F80 at start
};
#elif defined(__aarch64__)
// Exp and Ln compute in double: FPCR must round to nearest, keep subnormals (no flush to
// zero of results or inputs, no alternate handling) and trap no exception.
struct FpControl {
  std::uint64_t fpcr;  // 0 at start
};
#else
// Nothing is known of another processor's registers; nothing is checked.
struct FpControl {};
#endif

FpControl ReadFpControl();

// The message for control registers that the arithmetic cannot rely on, or nothing when
// they hold what it needs. The status flags in them do not matter.
std::optional<std::string> FpControlFault(FpControl control);

// The same for the processor's registers as they are now: what the window, tessaline-run
// and the tests check once at start-up, since a library loaded into the program may have
// changed them.
std::optional<std::string> FpControlFault();

}  // namespace tessaline
