// The checkpoint file in-process: every bit of a state comes back, NaN payloads and the zeros'
// signs included, with the trace's count and the picture; any byte changed or cut off is
// refused; another version and another file are named as such.

#include "run/checkpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "field/field_buffer.h"
#include "numeric/extended_bits.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::StateBytes;

// A state whose every member holds something of its own, with the awkward numbers among them.
TaonState AwkwardState() {
  const Extended awkward[] = {-0.0L, std::numeric_limits<Extended>::denorm_min(),
                              std::numeric_limits<Extended>::quiet_NaN(),
                              -std::numeric_limits<Extended>::infinity(), 1.0L / 3, 1e4000L, -2.5L};
  TaonState state;
  int k = 0;
  for (TaonArray TaonState::*member : testing::kAllArrays) {
    for (Extended& value : state.*member) {
      // k runs on from one array to the next. As 3 and 7 share no factor, 21 values in a row give
      // each awkward number with both signs: k = 0 turns -0 into +0, k = 7 keeps -0, and k = 9
      // negates the NaN that k = 2 keeps.
      value = k % 3 == 0 ? -awkward[k % 7] : awkward[k % 7];
      ++k;
    }
  }
  // The exponent is not zero but the significand's top bit is, a pattern that a normalising
  // conversion would lose. It has to follow the loop, which would overwrite it.
  state.X[3] = FromBits(false, 0x4000, 0x0000000000000001ULL);  // an unnormal
  for (int i = 0; i < kTaonCount; ++i) {
    state.ScreenX[i] = -2147483647 + i;
    state.ScreenY[i] = 2147483647 - i;
  }
  state.Different = 0.0005L;
  state.StepCount = 9000000000000000000LL;
  state.Stopped = true;
  return state;
}

Checkpoint Sample() {
  Checkpoint checkpoint;
  checkpoint.identity = "start_sha256 ab\nstructure Rocket\nsteps 10\n";
  checkpoint.stepsDone = 7;
  checkpoint.state = AwkwardState();
  checkpoint.traceSize = 1234;
  // 64 characters, as many as a SHA-256 in hex, with a last one of its own so that a lost or
  // shifted end shows.
  checkpoint.traceSha256 = std::string(63, 'e') + "f";
  std::vector<Rgb> pixels(static_cast<std::size_t>(FieldBuffer::kWidth) * FieldBuffer::kHeight,
                          kBlack);
  pixels.front() = kLime;
  pixels[1000] = kWhite;
  pixels.back() = kRed;
  checkpoint.pixels = pixels;
  return checkpoint;
}

TEST(CheckpointFile, EveryBitOfTheStateComesBack) {
  const Checkpoint written = Sample();
  const Checkpoint read = ReadCheckpoint(CheckpointBytes(written));
  EXPECT_EQ(read.identity, written.identity);
  EXPECT_EQ(read.stepsDone, written.stepsDone);
  // Compared as bytes, since with == a NaN differs from itself and -0 equals +0.
  EXPECT_EQ(StateBytes(read.state), StateBytes(written.state));
  EXPECT_EQ(read.traceSize, written.traceSize);
  EXPECT_EQ(read.traceSha256, written.traceSha256);
  EXPECT_EQ(read.pixels, written.pixels);

  // A checkpoint without picture or trace hash must come back without them, not with an empty
  // picture.
  Checkpoint plain;
  plain.identity = "x";
  const Checkpoint readPlain = ReadCheckpoint(CheckpointBytes(plain));
  EXPECT_FALSE(readPlain.pixels.has_value());
  EXPECT_EQ(readPlain.traceSha256, "");
}

TEST(CheckpointFile, AnyByteChangedOrCutOffIsRefused) {
  Checkpoint checkpoint = Sample();
  checkpoint.pixels.reset();  // a short file, so that every byte is tried quickly
  const std::string bytes = CheckpointBytes(checkpoint);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // XOR with a nonzero mask changes the byte whatever it holds, so no round tests an unchanged
    // file.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_THROW(ReadCheckpoint(changed), CheckpointError) << "byte " << at;
  }
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_THROW(ReadCheckpoint(bytes.substr(0, size)), CheckpointError) << "size " << size;
  EXPECT_THROW(ReadCheckpoint(bytes + "x"), CheckpointError);
}

TEST(CheckpointFile, AnotherVersionOrAnotherFileIsNamedAsSuch) {
  std::string bytes = CheckpointBytes(Sample());
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string version2 = bytes;
  // The version stands right after the magic, and only this byte changes, so the reader must name
  // the version rather than call the file damaged.
  version2[kCheckpointMagic.size()] = 2;
  std::string changed = bytes;
  changed[changed.size() / 2] ^= 1;
  const Case cases[] = {
      {"version 2", version2,
       "has version 2, which this tessaline-run does not read (it reads 1)"},
      {"a taon file", std::string(576, '\0'), "is not a tessaline-run checkpoint"},
      {"a changed byte", changed, "is damaged: its content is not that of its SHA-256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadCheckpoint(c.bytes);
      // Without this a read that succeeds would let the case pass, as nothing else is checked when
      // no exception comes.
      ADD_FAILURE() << "read";
    } catch (const CheckpointError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CheckpointFile, TheFirstDifferenceOfTwoIdentitiesIsNamed) {
  const std::string ours = "start_sha256 aa\nstructure Rocket\nsteps 10\nevery none\n";
  EXPECT_EQ(IdentityDifference(ours, ours), std::nullopt);
  // Both steps and every differ, and only the first is named. The first argument is the
  // checkpoint's identity, the second the command's.
  EXPECT_EQ(IdentityDifference("start_sha256 aa\nstructure Rocket\nsteps 20\nevery 5\n", ours),
            "its steps is 20, this command's 10");
  EXPECT_EQ(IdentityDifference("start_sha256 bb\nstructure Rocket\nsteps 10\nevery none\n", ours),
            "its start state's SHA-256 is bb, this command's aa");
  // The missing start_sha256 line counts as nothing; the structure line in its place is not taken
  // for its value.
  EXPECT_EQ(IdentityDifference("structure Rocket\n", ours),
            "its start state's SHA-256 is nothing, this command's aa");
}

}  // namespace
}  // namespace tessaline
