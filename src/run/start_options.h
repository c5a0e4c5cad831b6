#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/structure.h"
#include "run/run_options.h"

namespace tessaline {

// The options that say where runs start and how they step, which tessaline-run and
// tessaline-sweep take alike, in the same words: --preset or --file, --structure, --form,
// --brake and --steps.

// Their texts as CLI11 collects them; each is converted once it has passed its check. An
// option left out leaves its text empty, which no check lets through.
struct StartTexts {
  std::string preset, file, structure, form, brake, steps;
};

// A run may leave --steps out and run none; a sweep, whose every run would stand still, may
// not.
enum class StepsOption { Optional, Required };

// Adds the start options to `app`, each with the check that names what it takes; the texts
// land in `texts`, which must outlive the parse.
void AddStartOptions(CLI::App& app, StartTexts& texts, StepsOption steps);

// Fills the start part of `options` (preset, file, the step options, steps) from texts that
// have passed their checks, or gives the one line that refuses a combination of them.
std::optional<std::string> TakeStartOptions(const StartTexts& texts, RunOptions& options);

// One warning line on err for each start option that every Structure the runs step under
// ignores; the runs go on. Said once the whole command line is taken, so that a refusal
// stays one line.
void WarnAboutStartOptions(const StartTexts& texts, const std::vector<Structure>& structures,
                           std::ostream& err);

}  // namespace tessaline
