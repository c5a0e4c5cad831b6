#pragma once

#include <stdexcept>
#include <string>

namespace tessaline {

// The one error type of the program. what() is the exact message the user is shown
// (without the full stop that the error box adds).
class TessalineError : public std::runtime_error {
 public:
  explicit TessalineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tessaline
