#pragma once

#include <cfenv>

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

}  // namespace tessaline
