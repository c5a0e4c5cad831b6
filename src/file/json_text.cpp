#include "file/json_text.h"

#include <charconv>

namespace tessaline {

namespace {

// Bounds the recursion from Value through Object or Array back to Value, and so the stack used: 64
// nested containers are read, the 65th fails.
constexpr int kMostDepth = 64;
constexpr char kHexDigits[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at the start of `bytes` (shortest form, no
// surrogate, at most U+10FFFF), or 0 when it starts with none.
std::size_t Utf8Length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Read without a length check, so `bytes` must not be empty; both callers test for that first.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0, least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1fu, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0fu, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3fu);
  }
  // The bytes e0 80 80 pass the tests above with code 0, which is below 0x800 and so overlong; ed
  // a0 80 gives 0xd800, a surrogate.
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

void AppendEscape(std::string& text, std::uint32_t unit) {
  text += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(unit >> shift) & 15];
}

// Does not test for surrogates; String() sorts those out before calling. As an example, 0xe9
// becomes the bytes c3 a9.
void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xc0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xe0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    text += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    text += static_cast<char>(0x80 | (code & 0x3f));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonValue Whole() {
    SkipSpace();
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ < text_.size()) Fail("text follows the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Lines are counted only here, from the start of the text, so reading needs no line counter.
    // The column counts bytes, not characters, from 1.
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') ++line, lineStart = i + 1;
    }
    throw JsonError("line " + std::to_string(line) + ", column " +
                    std::to_string(at_ - lineStart + 1) + ": " + what);
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  // A NUL byte in the text gives '\0' too, so only AtEnd tells the end for certain.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }

  void Expect(char c, const char* what) {
    if (Peek() != c || AtEnd()) Fail(what);
    ++at_;
  }

  // Compares just the word's own length: "truex" passes here and fails at the x, where the caller
  // expects something else.
  void Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) Fail("not a JSON value");
    at_ += word.size();
  }

  // `depth` is the number of objects and arrays around this value; the outermost value has 0.
  JsonValue Value(int depth) {
    if (AtEnd()) Fail("the text ends where a value is expected");
    JsonValue value;
    switch (Peek()) {
      case '{':
        if (depth >= kMostDepth) Fail("objects and arrays nest too deep");
        value.kind = JsonValue::Kind::Object;
        Object(value, depth + 1);
        break;
      case '[':
        if (depth >= kMostDepth) Fail("objects and arrays nest too deep");
        value.kind = JsonValue::Kind::Array;
        Array(value, depth + 1);
        break;
      case '"':
        value.kind = JsonValue::Kind::String;
        value.text = String();
        break;
      case 't':
        Word("true");
        value.kind = JsonValue::Kind::Boolean;
        value.boolean = true;
        break;
      case 'f':
        Word("false");
        value.kind = JsonValue::Kind::Boolean;
        break;
      case 'n':
        Word("null");
        break;
      default:
        // Every other character lands here, and Number refuses one that cannot start a number.
        value.kind = JsonValue::Kind::Number;
        value.text = Number();
    }
    return value;
  }

  void Object(JsonValue& value, int depth) {
    ++at_;
    SkipSpace();
    if (Peek() == '}' && !AtEnd()) {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"' || AtEnd()) Fail("a member's name in quotes is expected");
      const std::size_t nameAt = at_;
      std::string name = String();
      if (value.Member(name) != nullptr) {
        at_ = nameAt;
        Fail("the member \"" + name + "\" is given twice");
      }
      SkipSpace();
      Expect(':', "a ':' is expected after the member's name");
      SkipSpace();
      JsonValue member = Value(depth);
      value.members.push_back({std::move(name), std::move(member)});
      SkipSpace();
      if (Peek() == ',' && !AtEnd()) {
        // The next round demands another name, so a comma before the closing brace is an error.
        ++at_;
        continue;
      }
      Expect('}', "a ',' or a '}' is expected");
      return;
    }
  }

  void Array(JsonValue& value, int depth) {
    ++at_;
    SkipSpace();
    if (Peek() == ']' && !AtEnd()) {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      // After a comma a value must follow: in [1,] Value meets the ']' and fails.
      value.items.push_back(Value(depth));
      SkipSpace();
      if (Peek() == ',' && !AtEnd()) {
        ++at_;
        continue;
      }
      Expect(']', "a ',' or a ']' is expected");
      return;
    }
  }

  std::uint32_t HexUnit() {
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0 || AtEnd()) Fail("\\u needs four hexadecimal digits");
      unit = unit << 4 | static_cast<std::uint32_t>(digit);
      ++at_;
    }
    return unit;
  }

  std::string String() {
    ++at_;
    std::string bytes;
    for (;;) {
      if (AtEnd()) Fail("the text ends inside a string");
      const char c = Peek();
      if (c == '"') {
        ++at_;
        return bytes;
      }
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control character inside a string");
      if (c != '\\') {
        const std::size_t length = Utf8Length(text_.substr(at_));
        if (length == 0) Fail("a byte that is not UTF-8");
        bytes.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      const char escaped = Peek();
      if (AtEnd()) Fail("the text ends inside a string");
      ++at_;
      switch (escaped) {
        case '"': bytes += '"'; break;
        case '\\': bytes += '\\'; break;
        case '/': bytes += '/'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'u': {
          // at_ is already behind the 'u', so two back is the backslash, where errors about
          // surrogates are reported.
          const std::size_t escapeAt = at_ - 2;
          const std::uint32_t unit = HexUnit();
          if (unit >= 0xd800 && unit <= 0xdbff && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const std::uint32_t low = HexUnit();
            if (low < 0xdc00 || low > 0xdfff) {
              at_ = escapeAt;
              Fail("a high surrogate without its low one");
            }
            AppendUtf8(bytes, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
          } else if (unit >= 0xdc80 && unit <= 0xdcff) {
            bytes += static_cast<char>(unit - 0xdc00);  // a byte that was not UTF-8
          } else if (unit >= 0xd800 && unit <= 0xdfff) {
            at_ = escapeAt;
            Fail("a surrogate without its pair");
          } else {
            AppendUtf8(bytes, unit);
          }
          break;
        }
        default:
          at_ -= 2;
          Fail("an escape that JSON does not have");
      }
    }
  }

  std::string Number() {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++at_;
      return at_ - from;
    };
    if (Peek() == '-') ++at_;
    // A leading 0 ends the whole part: of 012 only the 0 is taken, and the caller then fails at
    // the 1.
    if (Peek() == '0' && !AtEnd()) {
      ++at_;
    } else if (digits() == 0) {
      // Back in front of a minus sign, so that a lone "-" is reported where it starts.
      at_ = start;
      Fail("not a JSON value");
    }
    if (Peek() == '.' && !AtEnd()) {
      ++at_;
      if (digits() == 0) Fail("digits are expected after the decimal point");
    }
    if ((Peek() == 'e' || Peek() == 'E') && !AtEnd()) {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (digits() == 0) Fail("digits are expected in the exponent");
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string text = "\"";
  while (!bytes.empty()) {
    const unsigned char c = static_cast<unsigned char>(bytes.front());
    const std::size_t length = Utf8Length(bytes);
    if (length == 0) {
      // Utf8Length gives 0 only for a first byte of 0x80 or more, so the unit lies in 0xdc80 to
      // 0xdcff. Just that byte is dropped, and the one after it is tried afresh as a start.
      AppendEscape(text, 0xdc00 + c);
      bytes.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\b': text += "\\b"; break;
      case '\f': text += "\\f"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        // These characters are single bytes, so `length` is 1 and the escape stands for all that
        // is removed below.
        if (c < 0x20 || c == 0x7f) {
          AppendEscape(text, c);
        } else {
          text.append(bytes.substr(0, length));
        }
    }
    bytes.remove_prefix(length);
  }
  return text + "\"";
}

std::string JsonInteger(std::int64_t value) { return std::to_string(value); }

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string text = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += ", ";
    text += JsonString(texts[i]);
  }
  return text + "]";
}

// `json` goes into the output as it stands, so it must be JSON text already, while the name is
// quoted and escaped by Text. Names are not compared here; ReadJson refuses an object that repeats
// one.
JsonObject& JsonObject::Add(std::string name, std::string json) {
  members_.emplace_back(std::move(name), std::move(json));
  return *this;
}

// At level 1 the members are indented by four spaces and the closing brace by two. The opening
// brace gets no indent, as it may follow a name on its line. Values are not indented again, so a
// nested object's text has to be made with a level one higher than that of the object around it.
std::string JsonObject::Text(int level) const {
  if (members_.empty()) return "{}";
  const std::string indent(static_cast<std::size_t>(2 * (level + 1)), ' ');
  std::string text = "{\n";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    text += indent + JsonString(members_[i].first) + ": " + members_[i].second;
    text += i + 1 < members_.size() ? ",\n" : "\n";
  }
  return text + std::string(static_cast<std::size_t>(2 * level), ' ') + "}";
}

// The pointer leads into this value's own members, so it must not outlive them; nullptr means that
// no member has the name.
const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Goes by the spelling, not the value: 1.0 and 1e3 give nullopt although they are whole. So does
// 9223372036854775808, one beyond the 64-bit range, for which from_chars reports an error.
std::optional<std::int64_t> JsonValue::Integer() const {
  if (kind != Kind::Number || text.find_first_of(".eE") != std::string::npos) return std::nullopt;
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

JsonValue ReadJson(std::string_view text) { return Reader(text).Whole(); }

}  // namespace tessaline
