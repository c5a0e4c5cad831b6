#include "state_bytes.h"

#include <cstdio>

#include "numeric/extended_bits.h"

namespace tessaline::testing {

std::string ValueBytes(Extended value) {
  unsigned char bytes[kExtendedValueBytes];
  StoreBytes(value, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string StateBytes(const TaonState& s) {
  std::string out;
  for (const auto array : kAllArrays)
    for (Extended v : s.*array) out += ValueBytes(v);
  out += ValueBytes(s.Different);
  out.append(reinterpret_cast<const char*>(s.ScreenX.data()), sizeof s.ScreenX);
  out.append(reinterpret_cast<const char*>(s.ScreenY.data()), sizeof s.ScreenY);
  out.append(reinterpret_cast<const char*>(&s.StepCount), sizeof s.StepCount);
  out += s.Stopped ? '\1' : '\0';
  return out;
}

std::uint64_t StateHash(const TaonState& state) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : StateBytes(state)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  char two[4];
  for (std::size_t k = 0; k < size; ++k) {
    std::snprintf(two, sizeof two, k == 0 ? "%02X" : " %02X", bytes[k]);
    out += two;
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  return Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tessaline::testing
