// tessaline-run --movie: the library's movie of the same run, byte for byte, with its frames
// and its last frame the run's --png; its sidecar, which --verify replays; and the options
// it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_run.h"
#include "movie/movie_recorder.h"
#include "movie_probe.h"
#include "png_decode.h"
#include "run_support.h"

namespace tessaline::testing {
namespace {

// Runs the tessaline-run program in a scratch folder and judges what it leaves there. The first
// test makes a GIF and an MP4, makes each again in this process by feeding DrawRun's fields to a
// MovieRecorder, and expects equal bytes, six frames and a sidecar that --verify accepts. It then
// holds the GIF's last frame against the --png picture and, as its last step, alters the GIF to
// see --verify refuse it. The second test gives options that must fail with a set message and
// leave the folder empty.
TEST(RunnerMovie, IsTheLibrarysMovieOfTheRunAndVerifies) {
  const ScratchFolder folder;
  // The command line below spells out the preset and the scale again; only the step count is taken
  // from here, so a change of the other two must be made in both places.
  const PresetRun run{Structure::BaronM, 300, 2};
  const std::string steps = std::to_string(run.steps);
  for (const char* name : {"run.gif", "run.mp4"}) {
    SCOPED_TRACE(name);
    const std::string movie = folder.Path(name), png = folder.Path(std::string(name) + ".png");
    const ProgramResult ran =
        RunProgram({"--preset", "BaronM", "--steps", steps, "--scale", "2", "--movie", movie,
                    "--frames", "6", "--png", png, "--quiet"});
    ASSERT_EQ(ran.exitStatus, 0) << ran.err;

    // The library's movie of the run as the runner draws it.
    const std::string library = folder.Path(std::string("library-") + name);
    // The 6 must equal the --frames value above, or the two movies would differ.
    MovieRecorder recorder(library, run.steps, 6);
    const FieldBuffer end =
        DrawRun(run, [&](std::int64_t done, const FieldBuffer& field) { recorder.Look(done, field); });
    recorder.Commit(run.steps, end);
    EXPECT_TRUE(ContentOf(movie) == ContentOf(library));
    EXPECT_EQ(ProbeMovie(movie).frames, 6);

    const std::string sidecar = ContentOf(movie + ".provenance.json");
    EXPECT_NE(sidecar.find("\"kind\": \"movie\""), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"frames\": 6"), std::string::npos) << sidecar;
    const ProgramResult verified = RunProgram({"--verify", movie + ".provenance.json"});
    EXPECT_EQ(verified.exitStatus, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.out, "same bits\n");
  }
  // The GIF's last frame is the --png picture, pixel for pixel.
  const std::vector<Image> frames =
      DecodeMovie(folder.Path("run.gif"), FieldBuffer::kWidth, FieldBuffer::kHeight);
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(frames.back().pixels == DecodePng(ContentOf(folder.Path("run.gif.png"))).pixels);

  // A movie that is not the one its sidecar describes.
  std::string bytes = ContentOf(folder.Path("run.gif"));
  // Flipping one bit keeps the file's size, so only its content gives the change away. The GIF is
  // overwritten here, so the checks that need it intact come earlier.
  bytes[bytes.size() / 2] ^= 1;
  MakeFile(folder.Path("run.gif"), bytes);
  const ProgramResult tampered = RunProgram({"--verify", folder.Path("run.gif.provenance.json")});
  EXPECT_EQ(tampered.exitStatus, 1);
  EXPECT_NE(tampered.out.find("is not the file its sidecar describes"), std::string::npos)
      << tampered.out;
}

TEST(RunnerMovie, RefusesWhatItCannotMake) {
  const ScratchFolder folder;
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--frames", "3"}, "--frames needs --movie PATH\n"},
      {{"--movie", folder.Path("a.gif"), "--frames", "0"}, "--frames: "},
      {{"--movie", folder.Path("a.gif"), "--checkpoint", folder.Path("c"), "--checkpoint-every",
        "2"},
       "--movie cannot go on from a checkpoint: give --movie or --checkpoint\n"},
      {{"--movie", folder.Path("a.avi")},
       "--movie " + folder.Path("a.avi") + ": a movie's name ends in .mp4, .webm or .gif\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--preset", "Rocket", "--steps", "4"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramResult ran = RunProgram(arguments);
    EXPECT_NE(ran.exitStatus, 0);
    // rfind from position 0 can match only at the start, so this asks that the error text begin
    // with the message; what follows it is left open.
    EXPECT_EQ(ran.err.rfind(c.message, 0), 0u) << ran.err;
    EXPECT_TRUE(folder.Names().empty());
  }
}

}  // namespace
}  // namespace tessaline::testing
