#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// The text of the error box for an error's message: the message with a full stop appended
// unless it already ends with one.
std::string ErrorBoxText(std::string_view message);

}  // namespace tessaline
