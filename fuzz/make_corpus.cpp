// Writes the seed corpora of the fuzz targets into <folder>/<target>/: the records of the
// nine presets, and records, files and texts at the edges of what the readers take.
// They are committed; to remake them after a preset changes:
//   cmake --build build-fuzz --target tessaline_fuzz_corpus
//   build-fuzz/fuzz/tessaline_fuzz_corpus fuzz/corpus

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "file/taon_record.h"
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "model/structure.h"
#include "model/taon_state.h"
#include "presets/preset_tables.h"
#include "run/checkpoint.h"
#include "run/provenance.h"

namespace {

using tessaline::Extended;
using tessaline::TaonRecord;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Bytes(const TaonRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

std::string RawValue(Extended value) {
  const auto bytes = tessaline::EncodeExtended(value);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A 10-byte pattern that no arithmetic produces: significand, then sign and exponent.
std::string Pattern(std::uint64_t significand, std::uint16_t sign_exponent) {
  unsigned char bytes[tessaline::kExtendedValueBytes];
  tessaline::StoreBytes(tessaline::ExtendedBits{significand, sign_exponent}, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Every number of a record set to the same 10 bytes, the unused bytes zero.
TaonRecord Filled(const std::string& value) {
  TaonRecord record;
  constexpr std::size_t kSize = tessaline::kExtendedSize;
  for (std::size_t offset = 0; offset + kSize <= tessaline::kDifferentOffset + kSize;
       offset += kSize) {
    std::memcpy(record.bytes.data() + offset, value.data(), kSize);
  }
  return record;
}

struct EdgeValue {
  const char* name;
  std::string bytes;
};

std::vector<EdgeValue> EdgeValues() {
  using limits = std::numeric_limits<Extended>;
  return {
      {"zero", RawValue(0.0L)},
      {"minus_zero", RawValue(-0.0L)},
      {"quiet_nan", RawValue(limits::quiet_NaN())},
      {"signalling_nan", Pattern(0xA000000000000000ull, 0x7FFF)},
      {"infinity", RawValue(limits::infinity())},
      {"minus_infinity", RawValue(-limits::infinity())},
      {"smallest_subnormal", RawValue(limits::denorm_min())},
      {"smallest_normal", RawValue(limits::min())},
      {"largest", RawValue(limits::max())},
      {"pseudo_denormal", Pattern(0x8000000000000001ull, 0x0000)},
      {"unnormal", Pattern(0x4000000000000000ull, 0x3FFF)},
      {"pseudo_infinity", Pattern(0x0000000000000000ull, 0x7FFF)},
      {"one", RawValue(1.0L)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path file_dir = root / "taon_file_fuzz";
  const fs::path step_dir = root / "step_fuzz";
  const fs::path text_dir = root / "number_text_fuzz";
  const fs::path provenance_dir = root / "provenance_fuzz";
  const fs::path checkpoint_dir = root / "checkpoint_fuzz";
  for (const auto& dir : {file_dir, step_dir, text_dir, provenance_dir, checkpoint_dir})
    fs::create_directories(dir);

  // The presets as Refresh leaves them, and as the step fuzzer runs them: under their own
  // Structure, no brake, four steps.
  for (const auto& rule : tessaline::StructureRules()) {
    const tessaline::PresetTable* table = tessaline::PresetFor(rule.structure);
    if (table == nullptr) continue;
    tessaline::TaonState state;
    tessaline::LoadPresetIntoState(*table, state);
    const std::string record = Bytes(tessaline::RecordOfState(state));
    const std::string name = "preset_" + std::string(rule.name);
    WriteFile(file_dir / (name + ".tess"), record);
    const char options[4] = {static_cast<char>(rule.structure), 0, 0, 3};
    WriteFile(step_dir / name, record + std::string(options, sizeof options));

    // A checkpoint of the preset's start, and the sidecar of each kind of output of a run
    // from it (the build's and the machine's fields fixed, so that the seeds stay put).
    tessaline::Checkpoint checkpoint;
    checkpoint.identity = "structure " + std::string(rule.name) + "\nsteps 40\n";
    checkpoint.state = state;
    WriteFile(checkpoint_dir / name, tessaline::CheckpointBytes(checkpoint));
    tessaline::Provenance provenance;
    provenance.program = tessaline::kRunnerProgram;
    provenance.version = "0.1.0";
    provenance.sourceCommit = "unknown";
    provenance.commandLine = {"tessaline-run", "--preset", std::string(rule.name)};
    provenance.step.structure = rule.structure;
    provenance.steps = provenance.stepsDone = 40;
    provenance.start = tessaline::RecordOfState(state);
    provenance.finalSha256 = std::string(64, 'a');
    provenance.numberType = "x87";
    provenance.outputSha256 = std::string(64, 'b');
    provenance.machine = {"x86_64", "Linux"};
    const struct {
      const char* name;
      tessaline::OutputKind kind;
    } kinds[] = {{"tess", tessaline::OutputKind::Tess},   {"trace", tessaline::OutputKind::Trace},
                 {"png", tessaline::OutputKind::Png},     {"movie", tessaline::OutputKind::Movie},
                 {"table", tessaline::OutputKind::Table}, {"map", tessaline::OutputKind::Map}};
    for (const auto& k : kinds) {
      tessaline::Provenance p = provenance;
      p.kind = k.kind;
      p.outputFile = "out." + std::string(k.name);
      if (k.kind == tessaline::OutputKind::Trace) p.every = 10;
      if (k.kind == tessaline::OutputKind::Png || k.kind == tessaline::OutputKind::Movie) {
        p.scale = 2;
        p.frames = 5;
        p.pixelsSha256 = std::string(64, 'c');
      }
      if (!tessaline::IsOfOneRun(k.kind)) {
        p.program = tessaline::kSweepProgram;
        p.plan = "--preset " + std::string(rule.name) + " --steps 40 --vary B3=0.3,0.5";
        p.runs = 2;
      }
      WriteFile(provenance_dir / (name + "_" + k.name + ".json"), tessaline::ProvenanceJson(p));
    }
  }

  for (const auto& edge : EdgeValues()) {
    const std::string record = Bytes(Filled(edge.bytes));
    WriteFile(file_dir / ("all_" + std::string(edge.name) + ".tess"), record);
    WriteFile(step_dir / ("all_" + std::string(edge.name)), record + std::string(4, '\0'));
    // Raw mode of the text fuzzer: a byte from 0x80 on, then the pattern.
    WriteFile(text_dir / ("raw_" + std::string(edge.name)), std::string(1, '\x80') + edge.bytes);
  }
  WriteFile(file_dir / "empty.tess", "");
  WriteFile(file_dir / "short_575.tess", std::string(575, '\0'));
  WriteFile(file_dir / "long_577.tess", std::string(577, '\x5A'));

  // Texts: the first byte is the separator.
  const struct {
    const char* name;
    const char* text;
  } texts[] = {
      {"too_large", ",1E4933"},        {"leading_separator", ",,5"},
      {"trailing_separator", ",5,"},   {"spaces_around", ", -2,5E-3 "},
      {"time_step", ",0,0005"},        {"lower_e", ",1e3"},
      {"plus_sign", ",+7"},            {"empty", ","},
      {"other_separator", ",0.5"},     {"point_half", ".0.5"},
      {"point_comma", ".0,5"},         {"nan_text", ",NAN"},
      {"inf_text", ",-INF"},           {"below_subnormal", ",1E-4951"},
      {"near_largest", ",1,18973149535723E4932"},
      {"fifteen_nines", ",999999999999999"},
      {"third", ",0,333333333333333"},  {"many_digits", ",1,2345678901234567890123"},
      {"tab", ",\t1"},                 {"inner_space", ",1 2"},
      {"exponent_only", ",E5"},        {"long_exponent", ",1E-99999999999999999999"},
  };
  for (const auto& t : texts) WriteFile(text_dir / t.name, t.text);
  return 0;
}
