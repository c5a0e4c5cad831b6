#pragma once

#include <string>
#include <string_view>

#include "numeric/extended.h"

namespace tessaline {

// The text form of numbers that the edits show and read, with the locale's decimal
// separator (',' or '.') passed in by the caller.

// General format with 15 significant digits; "NAN", "INF", "-INF"; "0" for zeros and
// subnormals. Never fails.
std::string NumberToText(Extended value, char separator);

// The extended value nearest to the decimal text: spaces, optional sign, digits with an
// optional separator, optional exponent, spaces. Throws TessalineError with
// ConversionMessage(text) on anything else or on a value too large for the type.
Extended TextToNumber(std::string_view text, char separator);

// "'<text>' is not a valid floating point value", the whole text, spaces included.
std::string ConversionMessage(std::string_view text);

}  // namespace tessaline
