// The movie that the library makes of a preset's run, for the Python tests to compare with
// tessaline.movie's, byte for byte:
//   movie_of_preset PRESET STEPS FRAMES SCALE PATH
// Exits 1 with the message on standard error when the run or the movie fails, 2 for
// arguments it does not take.

#include <cstdint>
#include <iostream>
#include <string>

#include "draw_run.h"
#include "file/file_error.h"
#include "model/structure.h"
#include "movie/movie_recorder.h"

int main(int argc, char** argv) {
  using namespace tessaline;
  if (argc != 6) {
    std::cerr << "usage: movie_of_preset PRESET STEPS FRAMES SCALE PATH\n";
    return 2;
  }
  const std::optional<Structure> preset = StructureNamed(argv[1]);
  if (!preset || *preset == Structure::TableOfData) {
    std::cerr << "movie_of_preset: no preset " << argv[1] << '\n';
    return 2;
  }
  const std::string path = argv[5];
  try {
    const testing::PresetRun run{*preset, std::stoll(argv[2]), std::stoi(argv[4])};
    MovieRecorder movie(path, run.steps, std::stoll(argv[3]));
    const FieldBuffer end = testing::DrawRun(
        run, [&](std::int64_t done, const FieldBuffer& field) { movie.Look(done, field); });
    movie.Commit(run.steps, end);
  } catch (const TessalineError& error) {
    std::cerr << FileFailure(path, error) << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "movie_of_preset: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
