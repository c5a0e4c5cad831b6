#pragma once

// GCC's 128-bit integers, which the software type, Exp and Ln and the number text compute
// with; __extension__ marks them as the compiler's own for -Wpedantic.

namespace tessaline {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

}  // namespace tessaline
