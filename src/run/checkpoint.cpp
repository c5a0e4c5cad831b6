#include "run/checkpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "field/field_buffer.h"
#include "file/file_error.h"
#include "file/locked_file.h"
#include "file/sha256.h"

namespace tessaline {

namespace {

constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kFieldPixels =
    static_cast<std::size_t>(FieldBuffer::kWidth) * FieldBuffer::kHeight;

// Every array of the state, in the file's order: all the step reads and writes.
constexpr TaonArray TaonState::*kStateArrays[] = {
    &TaonState::A,          &TaonState::B,          &TaonState::C,         &TaonState::D,
    &TaonState::X,          &TaonState::Y,          &TaonState::CurX,      &TaonState::CurY,
    &TaonState::CurSpeedX,  &TaonState::CurSpeedY,  &TaonState::NextX,     &TaonState::NextY,
    &TaonState::NextSpeedX, &TaonState::NextSpeedY,
};
constexpr std::array<std::int32_t, kTaonCount> TaonState::*kScreenArrays[] = {
    &TaonState::ScreenX, &TaonState::ScreenY};

[[noreturn]] void Damaged(const std::string& what) { throw CheckpointError("is damaged: " + what); }

void PutInteger(std::string& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
}

void PutDigest(std::string& bytes, const Sha256Digest& digest) {
  bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

void PutExtended(std::string& bytes, Extended value) {
  const auto encoded = EncodeExtended(value);
  bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
}

Sha256Digest DigestOf(std::string_view bytes) {
  Sha256Stream stream;
  stream.Add(bytes);
  return stream.Digest();
}

// Reads the fields of a checkpoint in turn; one that would go past the end is damage.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}

  std::string_view Take(std::size_t size) {
    if (bytes_.size() - at_ < size) Damaged("it ends early");
    const std::string_view taken = bytes_.substr(at_, size);
    at_ += size;
    return taken;
  }
  std::uint64_t Integer(int size) {
    const std::string_view taken = Take(static_cast<std::size_t>(size));
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(taken[static_cast<std::size_t>(i)]);
    return value;
  }
  Extended Number() {
    return DecodeExtended(reinterpret_cast<const std::uint8_t*>(Take(kExtendedSize).data()));
  }
  std::string_view Digest() { return Take(kDigestSize); }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The lines of an identity as name and value.
std::vector<std::pair<std::string, std::string>> IdentityLines(const std::string& identity) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t at = 0;
  while (at < identity.size()) {
    std::size_t end = identity.find('\n', at);
    if (end == std::string::npos) end = identity.size();
    const std::string line = identity.substr(at, end - at);
    const std::size_t space = line.find(' ');
    lines.emplace_back(line.substr(0, space),
                       space == std::string::npos ? "" : line.substr(space + 1));
    at = end + 1;
  }
  return lines;
}

void SyncData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) ThrowFileError(errno);
  }
}

}  // namespace

std::string RunIdentity(const RunOptions& options, const TaonRecord& start) {
  return "start_sha256 " + Sha256Hex(start.bytes) + "\nstructure " +
         std::string(RuleOf(options.step.structure).name) + "\nform " +
         std::string(FormName(options.step.form)) + "\nbrake " +
         std::to_string(static_cast<int>(options.step.brake) + 1) + "\nsteps " +
         std::to_string(options.steps) + "\nevery " +
         (options.trace ? std::to_string(options.every) : std::string("none")) + "\nscale " +
         (options.png ? std::to_string(options.scale) : std::string("none")) + "\n";
}

std::optional<std::string> IdentityDifference(const std::string& theirs, const std::string& ours) {
  if (theirs == ours) return std::nullopt;
  const auto theirLines = IdentityLines(theirs);
  const auto ourLines = IdentityLines(ours);
  for (const auto& [name, value] : ourLines) {
    std::string their = "nothing";
    for (const auto& line : theirLines) {
      if (line.first == name) their = line.second;
    }
    if (their != value) {
      const std::string what = name == "start_sha256" ? "start state's SHA-256" : name;
      return "its " + what + " is " + their + ", this command's " + value;
    }
  }
  return "its identity is not this command's";
}

std::string CheckpointBytes(const Checkpoint& checkpoint) {
  std::string bytes(kCheckpointMagic);
  PutInteger(bytes, kCheckpointVersion, 4);
  PutInteger(bytes, checkpoint.identity.size(), 4);
  bytes += checkpoint.identity;
  PutDigest(bytes, DigestOf(checkpoint.identity));
  PutInteger(bytes, static_cast<std::uint64_t>(checkpoint.stepsDone), 8);
  const TaonState& state = checkpoint.state;
  for (const auto member : kStateArrays)
    for (const Extended value : state.*member) PutExtended(bytes, value);
  for (const auto member : kScreenArrays)
    for (const std::int32_t offset : state.*member)
      PutInteger(bytes, static_cast<std::uint32_t>(offset), 4);
  PutExtended(bytes, state.Different);
  PutInteger(bytes, static_cast<std::uint64_t>(state.StepCount), 8);
  PutInteger(bytes, state.Stopped ? 1 : 0, 1);
  PutInteger(bytes, static_cast<std::uint64_t>(checkpoint.traceSize), 8);
  std::string trace = checkpoint.traceSha256;
  trace.resize(2 * kDigestSize, '0');
  bytes += trace;
  PutInteger(bytes, checkpoint.pixels ? 1 : 0, 1);
  if (checkpoint.pixels) {
    std::string lit;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < checkpoint.pixels->size(); ++i) {
      if ((*checkpoint.pixels)[i] == kBlack) continue;
      PutInteger(lit, i, 4);
      PutInteger(lit, (*checkpoint.pixels)[i], 4);
      ++count;
    }
    PutInteger(bytes, count, 4);
    bytes += lit;
  }
  PutDigest(bytes, DigestOf(bytes));
  return bytes;
}

Checkpoint ReadCheckpoint(std::string_view bytes) {
  if (!bytes.starts_with(kCheckpointMagic)) throw CheckpointError("is not a tessaline-run checkpoint");
  Fields fields(bytes.substr(kCheckpointMagic.size()));
  const std::uint64_t version = fields.Integer(4);
  if (version != kCheckpointVersion) {
    throw CheckpointError("has version " + std::to_string(version) +
                          ", which this tessaline-run does not read (it reads " +
                          std::to_string(kCheckpointVersion) + ")");
  }
  if (bytes.size() < kCheckpointMagic.size() + 4 + kDigestSize) Damaged("it ends early");
  const std::string_view content = bytes.substr(0, bytes.size() - kDigestSize);
  const Sha256Digest digest = DigestOf(content);
  if (std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()) !=
      bytes.substr(content.size())) {
    Damaged("its content is not that of its SHA-256");
  }
  fields = Fields(content.substr(kCheckpointMagic.size() + 4));

  Checkpoint checkpoint;
  checkpoint.identity = std::string(fields.Take(fields.Integer(4)));
  const Sha256Digest identity = DigestOf(checkpoint.identity);
  if (fields.Digest() != std::string_view(reinterpret_cast<const char*>(identity.data()), identity.size()))
    Damaged("its identity is not that of its SHA-256");
  checkpoint.stepsDone = static_cast<std::int64_t>(fields.Integer(8));
  if (checkpoint.stepsDone < 0) Damaged("its steps done are below 0");
  TaonState& state = checkpoint.state;
  for (const auto member : kStateArrays)
    for (Extended& value : state.*member) value = fields.Number();
  for (const auto member : kScreenArrays)
    for (std::int32_t& offset : state.*member)
      offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(fields.Integer(4)));
  state.Different = fields.Number();
  state.StepCount = static_cast<std::int64_t>(fields.Integer(8));
  const std::uint64_t stopped = fields.Integer(1);
  if (stopped > 1) Damaged("its Stopped is neither 0 nor 1");
  state.Stopped = stopped == 1;
  checkpoint.traceSize = static_cast<std::int64_t>(fields.Integer(8));
  if (checkpoint.traceSize < 0) Damaged("its trace size is below 0");
  const std::string_view trace = fields.Take(2 * kDigestSize);
  if (checkpoint.traceSize > 0) checkpoint.traceSha256 = trace;
  const std::uint64_t picture = fields.Integer(1);
  if (picture > 1) Damaged("its picture flag is neither 0 nor 1");
  if (picture == 1) {
    checkpoint.pixels.emplace(kFieldPixels, kBlack);
    const std::uint64_t count = fields.Integer(4);
    if (count > kFieldPixels) Damaged("it has more pixels than the field");
    std::uint64_t last = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint64_t index = fields.Integer(4);
      if (index >= kFieldPixels || (k > 0 && index <= last)) Damaged("a pixel is off the field or out of order");
      last = index;
      (*checkpoint.pixels)[index] = static_cast<Rgb>(fields.Integer(4));
    }
  }
  if (!fields.AtEnd()) Damaged("bytes follow its last field");
  return checkpoint;
}

std::string CheckpointJournalPath(const std::string& checkpoint) { return checkpoint + ".trace"; }

TraceJournal::TraceJournal(const std::string& path) : path_(path) {
  CheckFileName(path_);
  fd_ = OpenLockedFile(path_, true, "tessaline-run");
}

TraceJournal::~TraceJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void TraceJournal::Start() {
  if (::ftruncate(fd_, 0) != 0) ThrowFileError(errno);
  SyncData(fd_);
}

std::string TraceJournal::Resume(std::int64_t size, const std::string& sha256) {
  std::string content = ReadFromStart(fd_, static_cast<std::size_t>(size));
  if (static_cast<std::int64_t>(content.size()) < size) {
    throw CheckpointError("is damaged: it holds " + std::to_string(content.size()) +
                          " bytes of the trace, its checkpoint counts " + std::to_string(size));
  }
  if (size > 0 && Sha256Hex(content) != sha256) {
    throw CheckpointError("is damaged: its trace is not the one its checkpoint counts");
  }
  // The rows made after the checkpoint, before the run was stopped, are made again.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowFileError(errno);
  SyncData(fd_);
  return content;
}

void TraceJournal::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ThrowFileError(n == 0 ? ENOSPC : errno);
    }
  }
  SyncData(fd_);
}

void TraceJournal::Remove() {
  // Unlinked while still locked, so no other run takes it up half-way.
  static_cast<void>(::unlink(path_.c_str()));
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace tessaline
