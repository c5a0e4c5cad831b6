#include "run/provenance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "file/json_text.h"
#include "file/sha256.h"

namespace tessaline {

namespace {

constexpr std::array<std::string_view, 8> kKindNames = {"tess",  "trace", "png",  "movie",
                                                        "table", "map",   "plot", "summary"};
constexpr std::size_t kHashDigits = 64;
// The folders whose names stand for streams and descriptors, not for files.
constexpr std::array<std::string_view, 2> kStreamFolders = {"/dev/", "/proc/"};

std::string Hex(std::span<const std::uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsHash(std::string_view text) {
  if (text.size() != kHashDigits) return false;
  for (const char c : text)
    if (HexDigit(c) < 0) return false;
  return true;
}

[[noreturn]] void Damaged(const std::string& what) {
  throw ProvenanceError("is damaged: " + what);
}

// The members of a provenance object, each looked for and checked for its type.
class Fields {
 public:
  Fields(const JsonValue& object, std::string prefix) : object_(object), prefix_(std::move(prefix)) {}

  const JsonValue* Find(std::string_view name) const { return object_.Member(name); }

  const JsonValue& Get(std::string_view name) const {
    const JsonValue* value = Find(name);
    if (value == nullptr) Damaged("it has no " + Named(name));
    return *value;
  }

  std::string Text(std::string_view name) const {
    const JsonValue& value = Get(name);
    if (value.kind != JsonValue::Kind::String) Damaged("its " + Named(name) + " is not a string");
    return value.text;
  }

  std::optional<std::string> OptionalText(std::string_view name) const {
    if (Find(name) == nullptr) return std::nullopt;
    return Text(name);
  }

  std::string Hash(std::string_view name) const {
    std::string text = Text(name);
    if (!IsHash(text)) Damaged("its " + Named(name) + " is not 64 lowercase hexadecimal digits");
    return text;
  }

  std::int64_t Integer(std::string_view name, std::int64_t low, std::int64_t high) const {
    const std::optional<std::int64_t> value = Get(name).Integer();
    if (!value || *value < low || *value > high) {
      Damaged("its " + Named(name) + " is not a whole number from " + std::to_string(low) +
              " to " + std::to_string(high));
    }
    return *value;
  }

  std::optional<std::int64_t> OptionalInteger(std::string_view name, std::int64_t low,
                                              std::int64_t high) const {
    if (Find(name) == nullptr) return std::nullopt;
    return Integer(name, low, high);
  }

  Fields Object(std::string_view name) const {
    const JsonValue& value = Get(name);
    if (value.kind != JsonValue::Kind::Object) Damaged("its " + Named(name) + " is not an object");
    return Fields(value, prefix_ + std::string(name) + ".");
  }

 private:
  std::string Named(std::string_view name) const { return prefix_ + std::string(name); }

  const JsonValue& object_;
  std::string prefix_;
};

}  // namespace

std::string_view OutputKindName(OutputKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

bool IsOfOneRun(OutputKind kind) {
  return kind == OutputKind::Tess || kind == OutputKind::Trace || kind == OutputKind::Png ||
         kind == OutputKind::Movie;
}

Provenance ProvenanceOfThisBuild(std::string_view program) {
  Provenance provenance;
  provenance.program = program;
  provenance.version = ProgramVersion();
  provenance.sourceCommit = SourceCommit();
  provenance.numberType = NumberType();
  provenance.machine = ThisMachine();
  return provenance;
}

std::string ProvenanceJson(const Provenance& p) {
  JsonObject object;
  object.Add("format", JsonString(kProvenanceFormat))
      .Add("format_version", JsonInteger(kProvenanceVersion))
      .Add("program", JsonString(p.program))
      .Add("version", JsonString(p.version))
      .Add("source_commit", JsonString(p.sourceCommit));
  if (p.commandLine) object.Add("command_line", JsonStrings(*p.commandLine));
  if (p.call) object.Add("call", JsonString(*p.call));
  if (p.plan) object.Add("plan", JsonString(*p.plan));
  if (p.runs) object.Add("runs", JsonInteger(*p.runs));
  if (p.shard) object.Add("shard", JsonString(*p.shard));
  if (p.run) object.Add("run", JsonInteger(*p.run));
  const bool ofOneRun = IsOfOneRun(p.kind);
  if (ofOneRun) {
    object.Add("structure", JsonString(RuleOf(p.step.structure).name))
        .Add("form", JsonString(FormName(p.step.form)))
        .Add("brake", JsonInteger(static_cast<int>(p.step.brake) + 1))
        .Add("steps", JsonInteger(p.steps))
        .Add("steps_done", JsonInteger(p.stepsDone));
    if (p.every) object.Add("every", JsonInteger(*p.every));
    if (p.frames) object.Add("frames", JsonInteger(*p.frames));
    if (p.scale) object.Add("scale", JsonInteger(*p.scale));
    if (p.stopMessage) object.Add("stop_message", JsonString(*p.stopMessage));
    object.Add("start_sha256", JsonString(Sha256Hex(p.start.bytes)))
        .Add("final_sha256", JsonString(p.finalSha256));
  }
  object.Add("number_type", JsonString(p.numberType));
  JsonObject output;
  output.Add("kind", JsonString(OutputKindName(p.kind)))
      .Add("file", JsonString(p.outputFile))
      .Add("sha256", JsonString(p.outputSha256));
  if (p.pixelsSha256) output.Add("pixels_sha256", JsonString(*p.pixelsSha256));
  object.Add("output", output.Text(1));
  JsonObject machine;
  machine.Add("processor", JsonString(p.machine.processor))
      .Add("operating_system", JsonString(p.machine.operatingSystem));
  object.Add("machine", machine.Text(1));
  if (ofOneRun) object.Add("start_record", JsonString(Hex(p.start.bytes)));
  return object.Text() + "\n";
}

Provenance ReadProvenance(std::string_view text) {
  JsonValue root;
  try {
    root = ReadJson(text);
  } catch (const JsonError& error) {
    Damaged(std::string("it is not JSON (") + error.what() + ")");
  }
  const std::string foreign = "is not a Tessaline provenance file: ";
  if (root.kind != JsonValue::Kind::Object) throw ProvenanceError(foreign + "it is not a JSON object");
  const JsonValue* format = root.Member("format");
  if (format == nullptr || format->kind != JsonValue::Kind::String ||
      format->text != kProvenanceFormat) {
    throw ProvenanceError(foreign + "its \"format\" is not \"" + std::string(kProvenanceFormat) +
                          "\"");
  }
  const JsonValue* version = root.Member("format_version");
  if (version == nullptr || !version->Integer()) Damaged("its format_version is not a whole number");
  if (*version->Integer() != kProvenanceVersion) {
    throw ProvenanceError("has format_version " + version->text +
                          ", which this program does not read (it reads " +
                          std::to_string(kProvenanceVersion) + ")");
  }

  const Fields fields(root, "");
  Provenance p;
  p.program = fields.Text("program");
  if (p.program != kRunnerProgram && p.program != kPythonProgram && p.program != kSweepProgram) {
    throw ProvenanceError(foreign + "its program '" + p.program + "' is none of " +
                          std::string(kRunnerProgram) + ", " + std::string(kPythonProgram) +
                          " and " + std::string(kSweepProgram));
  }
  p.version = fields.Text("version");
  p.sourceCommit = fields.Text("source_commit");
  if (const JsonValue* line = fields.Find("command_line")) {
    if (line->kind != JsonValue::Kind::Array) Damaged("its command_line is not an array");
    p.commandLine.emplace();
    for (const JsonValue& argument : line->items) {
      if (argument.kind != JsonValue::Kind::String) Damaged("its command_line holds a non-string");
      p.commandLine->push_back(argument.text);
    }
  }
  p.call = fields.OptionalText("call");
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  p.plan = fields.OptionalText("plan");
  p.runs = fields.OptionalInteger("runs", 0, kMost);
  p.shard = fields.OptionalText("shard");
  p.run = fields.OptionalInteger("run", 0, kMost);
  const bool sweep = p.program == kSweepProgram;
  if (sweep && (!p.plan || !p.runs)) Damaged("it is a sweep's and has no plan or no runs");

  // The kind first: it says whether the members of one run are there.
  const Fields output = fields.Object("output");
  const std::string kind = output.Text("kind");
  std::size_t k = 0;
  while (k < kKindNames.size() && kKindNames[k] != kind) ++k;
  if (k == kKindNames.size()) {
    Damaged("its output.kind '" + kind +
            "' is none of tess, trace, png, movie, table, map, plot, summary");
  }
  p.kind = static_cast<OutputKind>(k);
  if (!IsOfOneRun(p.kind) && !sweep) {
    Damaged("its output.kind is " + kind + ", which only " + std::string(kSweepProgram) +
            " writes");
  }
  p.outputFile = output.Text("file");
  p.outputSha256 = output.Hash("sha256");

  if (IsOfOneRun(p.kind)) {
    const std::string structure = fields.Text("structure");
    const std::optional<Structure> named = StructureNamed(structure);
    if (!named) Damaged("its structure '" + structure + "' is not a Structure");
    p.step.structure = *named;
    const std::string form = fields.Text("form");
    const std::optional<InteractionForm> formNamed = FormNamed(form);
    if (!formNamed) Damaged("its form '" + form + "' is not one of E, PE, PES, PESE");
    p.step.form = *formNamed;
    p.step.brake = static_cast<HandBrake>(fields.Integer("brake", 1, kHandBrakeCount) - 1);
    p.steps = fields.Integer("steps", 0, kMost);
    p.stepsDone = fields.Integer("steps_done", 0, p.steps);
    p.every = fields.OptionalInteger("every", 1, kMost);
    p.frames = fields.OptionalInteger("frames", 1, kMost);
    if (const auto scale = fields.OptionalInteger("scale", 1, 6)) p.scale = static_cast<int>(*scale);
    p.stopMessage = fields.OptionalText("stop_message");

    const std::string record = fields.Text("start_record");
    if (record.size() != 2 * kTaonRecordSize) {
      Damaged("its start_record is not " + std::to_string(2 * kTaonRecordSize) +
              " hexadecimal digits");
    }
    for (std::size_t i = 0; i < kTaonRecordSize; ++i) {
      const int high = HexDigit(record[2 * i]);
      const int low = HexDigit(record[2 * i + 1]);
      if (high < 0 || low < 0) Damaged("its start_record holds a character that is no lowercase hexadecimal digit");
      p.start.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (fields.Hash("start_sha256") != Sha256Hex(p.start.bytes)) {
      Damaged("its start_sha256 is not the SHA-256 of its start_record");
    }
    p.finalSha256 = fields.Hash("final_sha256");
  }
  p.numberType = fields.Text("number_type");

  if (p.kind == OutputKind::Png || p.kind == OutputKind::Movie)
    p.pixelsSha256 = output.Hash("pixels_sha256");
  if (p.kind == OutputKind::Trace && !p.every) Damaged("it is a trace's and has no every");
  if (p.kind == OutputKind::Png && !p.scale) Damaged("it is a picture's and has no scale");
  if (p.kind == OutputKind::Movie && (!p.scale || !p.frames))
    Damaged("it is a movie's and has no scale or no frames");

  const Fields machine = fields.Object("machine");
  p.machine.processor = machine.Text("processor");
  p.machine.operatingSystem = machine.Text("operating_system");
  return p;
}

std::vector<PngText> ProvenancePngTexts(const Provenance& p) {
  std::vector<PngText> texts = {
      {"Software", p.program + " " + p.version},
      {"format", std::string(kProvenanceFormat)},
      {"format_version", std::to_string(kProvenanceVersion)},
      {"program", p.program},
      {"version", p.version},
      {"source_commit", p.sourceCommit},
      {"structure", std::string(RuleOf(p.step.structure).name)},
      {"form", std::string(FormName(p.step.form))},
      {"brake", std::to_string(static_cast<int>(p.step.brake) + 1)},
      {"steps", std::to_string(p.steps)},
      {"steps_done", std::to_string(p.stepsDone)},
  };
  if (p.every) texts.push_back({"every", std::to_string(*p.every)});
  if (p.scale) texts.push_back({"scale", std::to_string(*p.scale)});
  if (p.stopMessage) texts.push_back({"stop_message", *p.stopMessage});
  texts.push_back({"start_sha256", Sha256Hex(p.start.bytes)});
  texts.push_back({"final_sha256", p.finalSha256});
  texts.push_back({"start_record", Hex(p.start.bytes)});
  return texts;
}

std::string SidecarPath(const std::string& output) { return output + std::string(kSidecarEnd); }

bool TakesSidecar(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 &&
      (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))) {
    return false;
  }
  std::error_code error;
  const std::string place = std::filesystem::absolute(path, error).lexically_normal().string();
  for (const std::string_view folder : kStreamFolders) {
    if (place.starts_with(folder)) return false;
  }
  return true;
}

Sidecar::Sidecar(const std::string& output) : output_(output) {
  if (!TakesSidecar(output)) return;
  path_ = SidecarPath(output);
  file_.emplace(path_);
}

void Sidecar::Write(Provenance provenance, OutputKind kind, std::string_view outputBytesSha256) {
  if (!file_) return;
  provenance.kind = kind;
  provenance.outputFile = output_;
  provenance.outputSha256 = outputBytesSha256;
  try {
    file_->Write(ProvenanceJson(provenance));
    file_->Commit();
  } catch (...) {
    // The output is in place by now: the sidecar of the one before it must not stay beside
    // it, describing it.
    file_.reset();
    ::unlink(path_.c_str());
    throw;
  }
  file_.reset();
}

}  // namespace tessaline
