#pragma once

// JSON (RFC 8259) as the programs write their provenance files and read them back: a writer
// of objects with escaped strings, and a reader that refuses, with the line and column, any
// text that is not one whole JSON value.
//
// Strings are bytes. Valid UTF-8 is written as it stands; a byte that is not part of valid
// UTF-8 (a file name may hold one) is written as the escape \udc80 to \udcff that Python's
// surrogateescape gives it, so that os.fsencode of the string read by Python's json is the
// very bytes, and the reader here turns that escape back into its byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric/error.h"

namespace tessaline {

// The text of a JSON string: quoted, with '"', '\\' and the control characters escaped.
std::string JsonString(std::string_view bytes);
std::string JsonInteger(std::int64_t value);
// An array of strings on one line: ["a", "b"].
std::string JsonStrings(const std::vector<std::string>& texts);

// An object written member by member in the order given, one member a line, indented by two
// spaces a level.
class JsonObject {
 public:
  // `json` is the member's value as JSON text: JsonString, JsonInteger, another object's Text.
  JsonObject& Add(std::string name, std::string json);
  // The object at nesting level `level` (0 for the whole file), without a final newline.
  std::string Text(int level = 0) const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

// Text that is not JSON: what is wrong and where, "line 3, column 7: ...".
class JsonError : public TessalineError {
 public:
  explicit JsonError(const std::string& message) : TessalineError(message) {}
};

struct JsonMember;

// One JSON value.
struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;                                        // a number as written; a string's bytes
  std::vector<JsonValue> items;                            // an array's
  std::vector<JsonMember> members;                         // an object's, in the text's order

  // The member of an object by its name, or null when there is none (or this is no object).
  const JsonValue* Member(std::string_view name) const;
  // A number written as a whole number (no fraction, no exponent) within 64 bits, or nothing.
  std::optional<std::int64_t> Integer() const;
};

// One member of an object: a struct of its own, since a std::pair may not hold the
// incomplete JsonValue.
struct JsonMember {
  std::string first;  // the name
  JsonValue second;   // the value
};

// The value of a whole text: one value with white space around it and nothing else. Objects
// and arrays nest at most 64 deep; a member's name given twice in one object is refused.
// Throws JsonError.
JsonValue ReadJson(std::string_view text);

}  // namespace tessaline
