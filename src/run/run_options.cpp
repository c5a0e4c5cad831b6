#include "run/run_options.h"

#include <CLI/CLI.hpp>
#include <iterator>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "file/same_file.h"
#include "presets/preset_tables.h"
#include "pixels/screen_offset.h"
#include "run/option_checks.h"

namespace tessaline {

namespace {

constexpr std::int64_t kScaleCount = static_cast<std::int64_t>(kScaleFactors.size());

// The texts as CLI11 collects them; each is converted once it has passed its check.
struct ArgumentTexts {
  std::string preset, file, structure, form, brake, steps, out, trace, every, png, scale;
  bool show = false, quiet = false;
};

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
      "written, 4 the processor's floating-point settings were changed (nothing is run). "
      "SIGINT or SIGTERM stops the run after its current step with no output written, and "
      "the program ends by that signal.");

  ArgumentTexts texts;
  const std::vector<std::string_view> presets = StructureNames(true);
  const std::vector<std::string_view> structures = StructureNames(false);
  const std::string presetNames = Joined(presets);
  const std::string structureNames = Joined(structures);
  auto* preset = app.add_option("--preset", texts.preset,
                                "Start from this Structure's preset, as Refresh loads it "
                                "(time step 0.0005): " +
                                    presetNames)
                     ->type_name("NAME")
                     ->check(NameAmong(presets, "a preset Structure: one of "));
  auto* file = app.add_option("--file", texts.file,
                              "Start from this taon file, as Open loads it with a preset "
                              "Structure selected (A passes through its 15-digit text)")
                   ->type_name("PATH")
                   ->check(FileName());
  auto* structure =
      app.add_option("--structure", texts.structure,
                     "The Structure whose rules every step follows: " + structureNames +
                         " (default: the preset's, otherwise TableOfData)")
          ->type_name("NAME")
          ->check(NameAmong(structures, "a Structure: one of "));
  app.add_option("--form", texts.form, "The form of the law under TableOfData (default E)")
      ->type_name("E|PE|PES|PESE")
      ->check(NameAmong(FormNames(), "one of "));
  app.add_option("--brake", texts.brake,
                 "The hand-brake button, 1 (Brake-0%) to 5 (Brake-10%) (default 1)")
      ->type_name("1..5")
      ->check(WholeNumberFrom(1, kHandBrakeCount));
  app.add_option("--steps", texts.steps, "The number of steps to run (default 0)")
      ->type_name("N")
      ->check(WholeNumberFrom(0, kMostSteps));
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
                               "The scale button Sc1 to Sc6 of the picture (default 1)")
                    ->type_name("1..6")
                    ->check(WholeNumberFrom(1, kScaleCount));
  app.add_flag("--quiet", texts.quiet, "No progress bar on a terminal");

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
    return refuse(std::string(error.what()) + " (see --help)");
  }

  if (preset->count() > 0 && file->count() > 0) {
    return refuse("--preset and --file cannot both be given: start from a preset or from a file");
  }
  if (every->count() > 0 && trace->count() == 0) return refuse("--every needs --trace PATH");
  if (trace->count() > 0 && every->count() == 0) {
    return refuse("--trace needs --every K, a whole number from 1 to " +
                  std::to_string(kMostSteps));
  }
  if (scale->count() > 0 && png->count() == 0) return refuse("--scale needs --png PATH");

  // Two outputs on one file would leave only the one written last. An output on --file is
  // not among them: the file is read before the run and written after it, which is how a run
  // is continued in place.
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--out", outOption->count() > 0 ? &texts.out : nullptr},
      {"--trace", trace->count() > 0 ? &texts.trace : nullptr},
      {"--png", png->count() > 0 ? &texts.png : nullptr}};
  for (std::size_t a = 0; a < std::size(outputs); ++a) {
    for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
      if (outputs[a].second != nullptr && outputs[b].second != nullptr &&
          SameFile(*outputs[a].second, *outputs[b].second)) {
        return refuse(std::string(outputs[a].first) + " and " + outputs[b].first +
                      " are one file, " + *outputs[b].second + ": give each its own place");
      }
    }
  }

  RunOptions options;
  if (preset->count() > 0) options.preset = StructureNamed(texts.preset);
  if (file->count() > 0) options.file = texts.file;
  if (structure->count() > 0) {
    options.step.structure = *StructureNamed(texts.structure);
  } else if (options.preset) {
    options.step.structure = *options.preset;
  }
  if (!texts.form.empty()) {
    options.step.form = *FormNamed(texts.form);
    if (options.step.structure != Structure::TableOfData) {
      err << "warning: --form " << texts.form << " has no effect: the Structure "
          << RuleOf(options.step.structure).name << " sets the law's form itself; only "
          << "TableOfData takes --form\n";
    }
  }
  if (!texts.brake.empty()) {
    options.step.brake = static_cast<HandBrake>(*WholeNumber(texts.brake, 1, kHandBrakeCount) - 1);
  }
  if (!texts.steps.empty()) options.steps = *WholeNumber(texts.steps, 0, kMostSteps);
  if (outOption->count() > 0) options.out = texts.out;
  options.show = texts.show;
  if (trace->count() > 0) {
    options.trace = texts.trace;
    options.every = *WholeNumber(texts.every, 1, kMostSteps);
  }
  if (png->count() > 0) options.png = texts.png;
  if (scale->count() > 0)
    options.scale = static_cast<int>(*WholeNumber(texts.scale, 1, kScaleCount));
  options.quiet = texts.quiet;
  return ParsedArguments{std::move(options), kExitSuccess};
}

}  // namespace tessaline
