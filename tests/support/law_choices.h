#pragma once

#include <string>
#include <vector>

#include "model/structure.h"

namespace tessaline::testing {

// A choice that selects one law: TableOfData with one of the four forms, or one of the nine
// other Structures, whose form does not matter.
struct LawChoice {
  Structure structure;
  InteractionForm form;
};

// Every law: TableOfData with each form, then the nine other Structures.
inline std::vector<LawChoice> AllLawChoices() {
  std::vector<LawChoice> choices;
  for (int f = 0; f < kInteractionFormCount; ++f)
    choices.push_back({Structure::TableOfData, static_cast<InteractionForm>(f)});
  for (const StructureRule& rule : StructureRules())
    if (rule.structure != Structure::TableOfData)
      choices.push_back({rule.structure, InteractionForm::E});
  return choices;
}

// A name fit for a test: "TableOfData_PES", "Rocket".
inline std::string LawChoiceName(const LawChoice& c) {
  std::string name(RuleOf(c.structure).name);
  if (c.structure == Structure::TableOfData) name += "_" + std::string(FormName(c.form));
  return name;
}

}  // namespace tessaline::testing
