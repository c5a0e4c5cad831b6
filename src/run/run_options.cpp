#include "run/run_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "file/same_file.h"
#include "field/screen_offset.h"
#include "run/checkpoint.h"
#include "run/option_checks.h"
#include "run/provenance.h"
#include "run/start_options.h"

namespace tessaline {

namespace {

constexpr std::int64_t kScaleCount = static_cast<std::int64_t>(kScaleFactors.size());

// The texts as CLI11 collects them; each is converted once it has passed its check.
struct ArgumentTexts {
  StartTexts start;
  std::vector<std::string> sets;
  std::string out, trace, every, png, scale, movie, frames, checkpoint, checkpointEvery, verify;
  bool show = false, hash = false, quiet = false, resume = false;
};

// The options --verify goes with: the sidecar gives all the others.
constexpr std::string_view kVerifyTakes[] = {"--verify", "--file", "--quiet"};

}  // namespace

ParsedArguments ParseRunArguments(int argc, const char* const* argv, std::ostream& out,
                                  std::ostream& err) {
  CLI::App app(
      "Runs Tessaline's seven taons without a window, with the window's law, presets "
      "and taon files.",
      "tessaline-run");
  app.footer(
      "Exit status: 0 success, 1 a floating-point error stopped the run (the outputs get the "
      "state of the last completed step), 2 bad arguments, 3 a file could not be read or "
      "written, or a provenance file or checkpoint cannot be taken, 4 the processor's "
      "floating-point settings were changed (nothing is run); with --verify, 0 same bits, 1 a "
      "difference. SIGINT or SIGTERM stops the run after its current step with no output "
      "written (the checkpoint of --checkpoint is), and the program ends by that signal. "
      "Every output file but a stream gets its provenance beside it, NAME.provenance.json.");

  ArgumentTexts texts;
  AddStartOptions(app, texts.start, StepsOption::Optional);
  app.add_option("--set", texts.sets,
                 "Change one entry of the start state, or the time step, brake, form or "
                 "Structure, as tessaline-sweep's --vary of one value does: NAME is A1 ... D7, "
                 "X1 ... Y7, SpeedX1 ... SpeedY7, Different, brake, form or structure; repeatable")
      ->type_name("NAME=VALUE");
  auto* outOption =
      app.add_option("--out", texts.out, "Write the state reached to this taon file")
          ->type_name("PATH")
          ->check(FileName());
  app.add_flag("--show", texts.show,
               "Print the state reached as the parameter table shows it, under a header line "
               "that names the columns, in the locale's decimal notation");
  auto* trace = app.add_option("--trace", texts.trace,
                               "Write the positions and speeds to this CSV file at step 0 and "
                               "every K steps")
                    ->type_name("PATH")
                    ->check(FileName());
  auto* every = app.add_option("--every", texts.every, "The steps between two trace rows")
                    ->type_name("K")
                    ->check(WholeNumberFrom(1, kMostSteps));
  auto* png = app.add_option("--png", texts.png,
                             "Draw the field after the run, trails and all, into this PNG file")
                  ->type_name("PATH")
                  ->check(FileName());
  auto* scale = app.add_option("--scale", texts.scale,
                               "The scale button Sc1 to Sc6 of the picture and the movie (default 1)")
                    ->type_name("1..6")
                    ->check(WholeNumberFrom(1, kScaleCount));
  auto* movie = app.add_option("--movie", texts.movie,
                               "Make a movie of the field as it grows over the run: PATH ends in "
                               ".mp4, .webm or .gif")
                    ->type_name("PATH")
                    ->check(FileName());
  auto* frames = app.add_option("--frames", texts.frames,
                                "The movie's frames, evenly spaced in steps, the last after the "
                                "last step (default 100)")
                     ->type_name("K")
                     ->check(WholeNumberFrom(1, kMostSteps));
  app.add_flag("--hash", texts.hash,
               "Print the SHA-256 of the 576-byte record of the state reached (the bytes --out "
               "writes) on standard output, after the --show table");
  app.add_flag("--quiet", texts.quiet,
               "No progress bar on a terminal, and no summary line after a run without outputs");
  auto* checkpoint =
      app.add_option("--checkpoint", texts.checkpoint,
                     "Keep the state of the run in this file every --checkpoint-every steps and "
                     "when SIGINT or SIGTERM stops it, the trace made so far in PATH.trace, so "
                     "that the same command with --resume goes on from there")
          ->type_name("PATH")
          ->check(FileName());
  auto* checkpointEvery =
      app.add_option("--checkpoint-every", texts.checkpointEvery, "The steps between two checkpoints")
          ->type_name("N")
          ->check(WholeNumberFrom(1, kMostSteps));
  auto* resume = app.add_flag(
      "--resume", texts.resume,
      "Go on from the checkpoint of --checkpoint, when there is one, to the very outputs of a "
      "run that was never stopped; a checkpoint of another start or options is refused");
  auto* verify = app.add_option(
                        "--verify", texts.verify,
                        "Replay the run that the provenance file NAME.provenance.json records "
                        "and compare it with the output NAME beside it (or the one --file "
                        "names): prints 'same bits', or the first difference and exits with 1")
                     ->type_name("SIDECAR")
                     ->check(FileName());

  const auto refuse = [&err](const std::string& message) {
    err << message << '\n';
    return ParsedArguments{std::nullopt, kExitBadArguments};
  };
  if (argc <= 1) {
    err << app.help();
    return ParsedArguments{std::nullopt, kExitBadArguments};
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return ParsedArguments{std::nullopt, kExitSuccess};
  } catch (const CLI::ValidationError& error) {
    return refuse(error.what());  // the checks above name the values taken
  } catch (const CLI::ParseError& error) {
    return refuse(ParseRefusal(app, error, "--help"));
  }

  RunOptions options;
  options.commandLine.assign(argv, argv + argc);
  if (verify->count() > 0) {
    for (const CLI::Option* option : app.get_options()) {
      const std::string name = option->get_name();
      if (option->count() == 0 ||
          std::find(std::begin(kVerifyTakes), std::end(kVerifyTakes), name) != std::end(kVerifyTakes))
        continue;
      return refuse("--verify replays what its provenance file records: " + name +
                    " cannot go with it (only --file, naming the output, and --quiet can)");
    }
    options.verify = texts.verify;
    if (!texts.start.file.empty()) options.verifyFile = texts.start.file;
    options.quiet = texts.quiet;
    return ParsedArguments{std::move(options), kExitSuccess};
  }
  if (const auto refusal = TakeStartOptions(texts.start, options)) return refuse(*refusal);
  try {
    for (const std::string& set : texts.sets) {
      const NamedText named = NameOf(set, "--set", "NAME=VALUE");
      const KnobValue value = KnobValueOf(named.target, named.text, "--set " + named.name);
      if (IsNumeric(named.target)) {
        options.sets.push_back({named.target, value.number});
      } else {
        SetChoice(options.step, named.target.knob, value.choice);
      }
    }
  } catch (const PlanError& error) {
    return refuse(error.what());
  }
  if (every->count() > 0 && trace->count() == 0) return refuse("--every needs --trace PATH");
  if (trace->count() > 0 && every->count() == 0) {
    return refuse("--trace needs --every K, a whole number from 1 to " +
                  std::to_string(kMostSteps));
  }
  if (scale->count() > 0 && png->count() == 0 && movie->count() == 0)
    return refuse("--scale needs --png PATH or --movie PATH");
  if (frames->count() > 0 && movie->count() == 0) return refuse("--frames needs --movie PATH");
  // A checkpoint keeps the field but not the frames taken so far.
  if (movie->count() > 0 && checkpoint->count() > 0)
    return refuse("--movie cannot go on from a checkpoint: give --movie or --checkpoint");
#if defined(__EMSCRIPTEN__)
  // The WebAssembly build has no FFmpeg: refused before the run, not after it.
  if (movie->count() > 0)
    return refuse("--movie is not available in this build: it was built without FFmpeg");
#endif
  if (checkpointEvery->count() > 0 && checkpoint->count() == 0)
    return refuse("--checkpoint-every needs --checkpoint PATH");
  if (checkpoint->count() > 0 && checkpointEvery->count() == 0) {
    return refuse("--checkpoint needs --checkpoint-every N, a whole number from 1 to " +
                  std::to_string(kMostSteps));
  }
  if (resume->count() > 0 && checkpoint->count() == 0) return refuse("--resume needs --checkpoint PATH");

  // Two outputs on one file would leave only the one written last. An output on --file is
  // not among them: the file is read before the run and written after it, which is how a run
  // is continued in place. The sidecars, the checkpoint and its journal are files of the run
  // too.
  struct Written {
    std::string name;
    std::string path;
  };
  std::vector<Written> written;
  const std::pair<const char*, std::pair<CLI::Option*, const std::string*>> outputs[] = {
      {"--out", {outOption, &texts.out}}, {"--trace", {trace, &texts.trace}},
      {"--png", {png, &texts.png}}, {"--movie", {movie, &texts.movie}}};
  for (const auto& [name, given] : outputs) {
    if (given.first->count() == 0) continue;
    written.push_back({name, *given.second});
    if (TakesSidecar(*given.second))
      written.push_back({std::string("the sidecar of ") + name, SidecarPath(*given.second)});
  }
  if (checkpoint->count() > 0) {
    written.push_back({"--checkpoint", texts.checkpoint});
    if (trace->count() > 0)
      written.push_back({"the journal of --checkpoint", CheckpointJournalPath(texts.checkpoint)});
  }
  for (std::size_t a = 0; a < written.size(); ++a) {
    for (std::size_t b = a + 1; b < written.size(); ++b) {
      if (SameFile(written[a].path, written[b].path)) {
        return refuse(written[a].name + " and " + written[b].name + " are one file, " +
                      written[b].path + ": give each its own place");
      }
    }
  }

  if (outOption->count() > 0) options.out = texts.out;
  options.show = texts.show;
  if (trace->count() > 0) {
    options.trace = texts.trace;
    options.every = *WholeNumber(texts.every, 1, kMostSteps);
  }
  if (png->count() > 0) options.png = texts.png;
  if (movie->count() > 0) options.movie = texts.movie;
  if (frames->count() > 0) options.frames = *WholeNumber(texts.frames, 1, kMostSteps);
  if (scale->count() > 0)
    options.scale = static_cast<int>(*WholeNumber(texts.scale, 1, kScaleCount));
  options.hash = texts.hash;
  options.quiet = texts.quiet;
  if (checkpoint->count() > 0) {
    options.checkpoint = texts.checkpoint;
    options.checkpointEvery = *WholeNumber(texts.checkpointEvery, 1, kMostSteps);
    options.resume = texts.resume;
  }
  WarnAboutStartOptions(texts.start, {options.step.structure}, err);
  return ParsedArguments{std::move(options), kExitSuccess};
}

}  // namespace tessaline
