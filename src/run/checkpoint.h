#pragma once

// The checkpoint of a long run: what it needs to go on bit for bit after a crash, written
// atomically every so many steps and when a signal stops it.
//
// The file (version 1, integers little-endian):
//   "TESSALINE RUN CHECKPOINT\n"      the magic line
//   u32 version                        1
//   u32 length, then the identity      the run's start and options, "name value" lines
//   32 bytes                           SHA-256 of the identity
//   i64 steps done
//   the state                          every array of TaonState (14 x 7 numbers of 10
//                                      bytes), ScreenX and ScreenY (14 x i32), Different
//                                      (10 bytes), StepCount (i64), Stopped (u8)
//   i64 trace bytes, 64 digits         the trace made so far: its size and SHA-256 in
//                                      hexadecimal ('0's without a trace); its bytes are in
//                                      the journal
//   u8 picture, u32 count, count x (u32 index, u32 colour)
//                                      with a picture, its pixels that are not black
//   32 bytes                           SHA-256 of everything before
// The trace made so far is kept in the journal PATH.trace beside it, appended to and on disk
// before each checkpoint that counts it is put in place; a journal longer than its
// checkpoint says (a kill between the two) is cut back on a resume.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field/colours.h"
#include "file/taon_record.h"
#include "model/taon_state.h"
#include "numeric/error.h"
#include "run/run_options.h"

namespace tessaline {

// The magic line that opens every checkpoint, and the one version written and read.
inline constexpr std::string_view kCheckpointMagic = "TESSALINE RUN CHECKPOINT\n";
inline constexpr std::uint32_t kCheckpointVersion = 1;

// What makes a checkpoint belong to a command: the start record's hash, the Structure, form,
// brake, steps, and whether and how it traces and draws. Paths are not part of it: the
// outputs may go elsewhere on the resume.
std::string RunIdentity(const RunOptions& options, const TaonRecord& start);

// What differs between the identity a checkpoint holds and a command's, as "its steps is
// 4000, this command's 5000"; nothing when they are the same.
std::optional<std::string> IdentityDifference(const std::string& theirs, const std::string& ours);

struct Checkpoint {
  std::string identity;
  std::int64_t stepsDone = 0;
  TaonState state;
  std::int64_t traceSize = 0;  // the bytes of the trace made up to stepsDone
  std::string traceSha256;     // their SHA-256, 64 hexadecimal digits; empty without a trace
  std::optional<std::vector<Rgb>> pixels;  // the whole field, row by row, with a picture
};

std::string CheckpointBytes(const Checkpoint& checkpoint);

// A file that is not a checkpoint this program can take; the message follows its name: "is
// damaged: ...", "is not a tessaline-run checkpoint", "has version 2, ...".
class CheckpointError : public TessalineError {
 public:
  explicit CheckpointError(const std::string& message) : TessalineError(message) {}
};

// Throws CheckpointError.
Checkpoint ReadCheckpoint(std::string_view bytes);

// PATH.trace, the journal of a checkpoint at PATH.
std::string CheckpointJournalPath(const std::string& checkpoint);

// The journal of the trace made so far. It must be a regular file, and it is locked (flock)
// while its run goes: a second run on the same checkpoint is refused.
class TraceJournal {
 public:
  // Opens or makes the journal and locks it. Throws FileError, or TessalineError "another
  // tessaline-run is writing PATH".
  explicit TraceJournal(const std::string& path);
  TraceJournal(const TraceJournal&) = delete;
  TraceJournal& operator=(const TraceJournal&) = delete;
  ~TraceJournal();

  // Empties it, for a run that starts at step 0.
  void Start();
  // The trace a checkpoint counts, `size` bytes whose SHA-256 is `sha256`, read back from
  // the journal, which is cut to them. Throws CheckpointError when the journal holds less or
  // other bytes ("is damaged: ..."), FileError when it cannot be read.
  std::string Resume(std::int64_t size, const std::string& sha256);
  // Appends the bytes and waits until they are on disk.
  void Append(std::string_view bytes);
  // Deletes it once the run's outputs are in place.
  void Remove();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace tessaline
