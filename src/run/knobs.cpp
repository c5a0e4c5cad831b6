#include "run/knobs.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "model/structure.h"
#include "run/batch_run.h"
#include "run/option_checks.h"
#include "text/general_text.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

// The number text of the command lines is written with a decimal point, whatever the locale.
constexpr char kSeparator = '.';

struct NamedKnob {
  std::string_view name;
  Knob knob;
};
constexpr std::array<NamedKnob, 4> kNamedKnobs{{
    {"Different", Knob::Different},
    {"brake", Knob::Brake},
    {"form", Knob::Form},
    {"structure", Knob::Structure},
}};

constexpr std::string_view kKnownNames =
    "A1 ... D7, X1 ... Y7, SpeedX1 ... SpeedY7, Different, brake, form or structure";

TaonArray& EntryArray(TaonState& state, TaonQuantity quantity) {
  return state.*InfoOf(quantity).shown;
}

}  // namespace

std::optional<KnobTarget> KnobNamed(std::string_view name) {
  for (const NamedKnob& named : kNamedKnobs) {
    if (name == named.name) return KnobTarget{named.knob, TaonQuantity::A, 0};
  }
  // A table entry: the quantity's prefix, then the taon digit.
  for (const QuantityInfo& info : kTaonQuantities) {
    if (name.size() == info.knobPrefix.size() + 1 && name.starts_with(info.knobPrefix)) {
      const char digit = name.back();
      if (digit >= '1' && digit <= '0' + kTaonCount) {
        return KnobTarget{Knob::TableEntry, info.quantity, digit - '1'};
      }
    }
  }
  return std::nullopt;
}

bool IsNumeric(const KnobTarget& target) {
  return target.knob == Knob::TableEntry || target.knob == Knob::Different;
}

bool IsA(const KnobTarget& target) {
  return target.knob == Knob::TableEntry && target.quantity == TaonQuantity::A;
}

NamedText NameOf(std::string_view argument, std::string_view option, std::string_view form) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    throw PlanError(std::string(option) + " '" + std::string(argument) + "' is not " +
                    std::string(form));
  }
  const std::string name(argument.substr(0, equals));
  const std::optional<KnobTarget> target = KnobNamed(name);
  if (!target) {
    throw PlanError(std::string(option) + ": '" + name + "' is not a NAME: one of " +
                    std::string(kKnownNames));
  }
  return {name, *target, argument.substr(equals + 1)};
}

Extended KnobNumber(std::string_view text, const std::string& option) {
  try {
    return TextToNumber(text, kSeparator);
  } catch (const TessalineError& error) {
    throw PlanError(option + ": " + error.what());
  }
}

std::string ShortestText(Extended value) { return ShortestGeneralText(BitsOf(value)); }

// The text given when it reads as the value A takes, otherwise the value's shortest text. A
// value whose 15 digits round beyond Extended is refused.
KnobValue AsRun(const KnobTarget& target, KnobValue value, const std::string& option) {
  if (!IsA(target)) return value;
  Extended shown = 0;
  try {
    shown = AAsShown(value.number, kSeparator);
  } catch (const TessalineError& error) {
    throw PlanError(option + ": '" + value.text + "' as A's 15 digits: " + error.what());
  }
  if (shown != value.number) value = {ShortestText(shown), shown, 0};
  return value;
}

KnobValue KnobValueOf(const KnobTarget& target, std::string_view text, const std::string& option) {
  const std::string given(text);
  const auto refuse = [&](const std::string& accepted) {
    return PlanError(option + ": '" + given + "' is not " + accepted);
  };
  switch (target.knob) {
    case Knob::Brake: {
      const std::optional<std::int64_t> level = WholeNumber(given, 1, kHandBrakeCount);
      if (!level) throw refuse("a hand-brake button from 1 to 5");
      return {given, 0, static_cast<int>(*level - 1)};
    }
    case Knob::Form: {
      const std::optional<InteractionForm> form = FormNamed(given);
      if (!form) throw refuse("a form: one of " + Joined(FormNames()));
      return {given, 0, static_cast<int>(*form)};
    }
    case Knob::Structure: {
      const std::optional<Structure> structure = StructureNamed(given);
      if (!structure) throw refuse("a Structure: one of " + Joined(StructureNames(false)));
      return {given, 0, static_cast<int>(*structure)};
    }
    default:
      return AsRun(target, {given, KnobNumber(text, option), 0}, option);
  }
}

void SetNumber(TaonState& state, const KnobTarget& target, Extended value) {
  if (target.knob == Knob::Different) {
    state.Different = value;
  } else {
    EntryArray(state, target.quantity)[static_cast<std::size_t>(target.taon)] = value;
  }
}

void SetChoice(StepOptions& step, Knob knob, int choice) {
  if (knob == Knob::Brake) step.brake = static_cast<HandBrake>(choice);
  if (knob == Knob::Form) step.form = static_cast<InteractionForm>(choice);
  if (knob == Knob::Structure) step.structure = static_cast<Structure>(choice);
}

Extended KnobValueIn(const TaonState& state, const KnobTarget& target) {
  if (target.knob == Knob::Different) return state.Different;
  return (state.*InfoOf(target.quantity).shown)[static_cast<std::size_t>(target.taon)];
}

void SettleSetValues(TaonState& state) {
  for (Extended& a : state.A) a = AAsShown(a, kSeparator);
  state.X = state.CurX;
  state.Y = state.CurY;
  SyncNextFromCur(state);
}

}  // namespace tessaline
