// The reader of the sidecars that tessaline-run --verify takes, on text of any length and
// content: it gives a provenance or refuses with ProvenanceError, nothing else; and what it
// gives, written again, reads back as the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/provenance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tessaline::Provenance provenance;
  try {
    provenance = tessaline::ReadProvenance(text);
  } catch (const tessaline::ProvenanceError&) {
    return 0;
  }
  const std::string written = tessaline::ProvenanceJson(provenance);
  tessaline::Provenance again;
  try {
    again = tessaline::ReadProvenance(written);
  } catch (const tessaline::ProvenanceError&) {
    __builtin_trap();
  }
  if (tessaline::ProvenanceJson(again) != written) __builtin_trap();
  return 0;
}
