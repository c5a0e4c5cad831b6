/*
 * Takes the start options in three stages that share one StartTexts. The parser first fills it
 * with raw texts, each held to its check; the texts are then converted into RunOptions; last, a
 * warning may be written about a form that no chosen Structure uses. An empty text means
 * throughout that the option was not given, so the defaults already in RunOptions stay.
 */
#include "run/start_options.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "run/option_checks.h"

namespace tessaline {

void AddStartOptions(CLI::App& app, StartTexts& texts, StepsOption steps) {
  const std::vector<std::string_view> presets = StructureNames(true);
  const std::vector<std::string_view> structures = StructureNames(false);
  app.add_option("--preset", texts.preset,
                 "Start from this Structure's preset, as Refresh loads it (time step 0.0005): " +
                     Joined(presets))
      ->type_name("NAME")
      ->check(NameAmong(presets, "a preset Structure: one of "));
  app.add_option("--file", texts.file,
                 "Start from this taon file, as Open loads it with a preset Structure selected "
                 "(A passes through its 15-digit text)")
      ->type_name("PATH")
      ->check(FileName());
  app.add_option("--structure", texts.structure,
                 "The Structure whose rules every step follows: " + Joined(structures) +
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
  auto* stepsOption =
      app.add_option("--steps", texts.steps,
                     steps == StepsOption::Required ? "The number of steps of every run"
                                                    : "The number of steps to run (default 0)")
          ->type_name("N")
          ->check(WholeNumberFrom(0, kMostSteps));
  // Only presence is enforced here: a required --steps still accepts 0, as the check starts there
  // in both cases.
  if (steps == StepsOption::Required) stepsOption->required();
}

std::optional<std::string> TakeStartOptions(const StartTexts& texts, RunOptions& options) {
  // Tested before anything is stored, so a refusal leaves `options` as it came.
  if (!texts.preset.empty() && !texts.file.empty()) {
    return "--preset and --file cannot both be given: start from a preset or from a file";
  }
  if (!texts.preset.empty()) options.preset = StructureNamed(texts.preset);
  if (!texts.file.empty()) options.file = texts.file;
  // An explicit --structure wins over the preset's own: with both given, the run starts from the
  // one and steps under the other. This must follow the line that sets options.preset, which the
  // fallback reads.
  if (!texts.structure.empty()) {
    // The dereference relies on the parser's check having passed; a name that StructureNamed does
    // not know would leave nothing to dereference.
    options.step.structure = *StructureNamed(texts.structure);
  } else if (options.preset) {
    options.step.structure = *options.preset;
  }
  if (!texts.form.empty()) options.step.form = *FormNamed(texts.form);
  if (!texts.brake.empty()) {
    // The buttons count from 1 and the enum's values from 0, so "1" becomes 0 and "5" becomes 4.
    options.step.brake = static_cast<HandBrake>(*WholeNumber(texts.brake, 1, kHandBrakeCount) - 1);
  }
  if (!texts.steps.empty()) options.steps = *WholeNumber(texts.steps, 0, kMostSteps);
  return std::nullopt;
}

void WarnAboutStartOptions(const StartTexts& texts, const std::vector<Structure>& structures,
                           std::ostream& err) {
  const bool formTaken = std::find(structures.begin(), structures.end(),
                                   Structure::TableOfData) != structures.end();
  // One TableOfData among the structures is enough to keep silent, since --form then matters to
  // some run. An empty list is silent too, having no name to put in the message.
  if (texts.form.empty() || formTaken || structures.empty()) return;
  std::vector<std::string_view> names;
  for (const Structure structure : structures) names.push_back(RuleOf(structure).name);
  err << "warning: --form " << texts.form << " has no effect: "
      << (names.size() == 1 ? "the Structure " + Joined(names) + " sets the law's form itself"
                            : "the Structures " + Joined(names) + " set the law's form themselves")
      << "; only TableOfData takes --form\n";
}

}  // namespace tessaline
