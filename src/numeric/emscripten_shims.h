#pragma once

// What emscripten 3.1.6's libraries lack for the core, under WebAssembly only: its libc++ has
// no std::bit_cast, and its <cfenv> names no exception flags, WebAssembly having no
// floating-point status. The software type raises the flags in a word of its own, which
// needs only their values (the x87's; underflow and inexact only for the tests that show
// them to be silent).

#if defined(__EMSCRIPTEN__)

#include <bit>
#include <cfenv>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
           is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(FE_INVALID)
#define FE_INVALID 0x01
#endif
#if !defined(FE_DIVBYZERO)
#define FE_DIVBYZERO 0x04
#endif
#if !defined(FE_OVERFLOW)
#define FE_OVERFLOW 0x08
#endif
#if !defined(FE_UNDERFLOW)
#define FE_UNDERFLOW 0x10
#endif
#if !defined(FE_INEXACT)
#define FE_INEXACT 0x20
#endif

#endif
