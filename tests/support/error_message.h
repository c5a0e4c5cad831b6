#pragma once

#include <string>

#include "numeric/error.h"

namespace tessaline::testing {

// The message of the TessalineError that f throws, or "" when it throws none.
template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const TessalineError& error) {
    return error.what();
  }
  return "";
}

}  // namespace tessaline::testing
