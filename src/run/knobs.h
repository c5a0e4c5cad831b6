#pragma once

// What a NAME=VALUE of the command lines changes in a run's start: a table entry, the time
// step, the hand-brake, the form or the Structure; tessaline-run's --set and the sweep's
// --vary and --jitter take the same names and put their values in alike.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numeric/extended.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"
#include "model/time_step.h"

namespace tessaline {

// A fault in what the command line asks for; its message is printed as it stands.
class PlanError : public std::runtime_error {
 public:
  explicit PlanError(const std::string& message) : std::runtime_error(message) {}
};

// What a NAME changes.
enum class Knob { TableEntry, Different, Brake, Form, Structure };

struct KnobTarget {
  Knob knob = Knob::TableEntry;
  TaonQuantity quantity = TaonQuantity::A;  // for a table entry
  int taon = 0;                             // for a table entry: position 0 to 6
};

// "A1" ... "D7", "X1" ... "Y7", "SpeedX1" ... "SpeedY7", "Different", "brake", "form",
// "structure"; nothing for any other text.
std::optional<KnobTarget> KnobNamed(std::string_view name);
// A table entry or Different: values are numbers, ranges and --jitter are allowed.
bool IsNumeric(const KnobTarget& target);
bool IsA(const KnobTarget& target);

// NAME and the text after its '=' in "NAME=...", the name checked; refusals name the option
// and the form of its argument ("--vary", "NAME=VALUES").
struct NamedText {
  std::string name;
  KnobTarget target;
  std::string_view text;
};
NamedText NameOf(std::string_view argument, std::string_view option, std::string_view form);

// One value of a NAME: its text as given (or, for a value A takes through its 15 digits, a
// text of the value it takes), and what it sets.
struct KnobValue {
  std::string text;
  Extended number = 0;  // table entry, Different
  int choice = 0;       // brake 0 to 4, form, structure: the enumeration's index
};

// A number with a decimal point, read as the parameter table reads it; refused under `option`.
Extended KnobNumber(std::string_view text, const std::string& option);
// One value of a NAME from its text: a hand-brake button, a form, a Structure or a number;
// refused under `option` ("--vary A1").
KnobValue KnobValueOf(const KnobTarget& target, std::string_view text, const std::string& option);
// A value of A as the run takes it, through the table's 15 digits (see KnobValueOf).
KnobValue AsRun(const KnobTarget& target, KnobValue value, const std::string& option);

// The shortest text that reads back as the very same value, in fixed notation from 10^-4 up
// to 10^6, as %g would write it.
std::string ShortestText(Extended value);

// Sets a numeric NAME in the state, or a choice in the step options.
void SetNumber(TaonState& state, const KnobTarget& target, Extended value);
void SetChoice(StepOptions& step, Knob knob, int choice);
// The value of a numeric NAME in a state.
Extended KnobValueIn(const TaonState& state, const KnobTarget& target);

// One --set NAME=VALUE of a numeric NAME: the value the start state takes.
struct KnobSetting {
  KnobTarget target;
  Extended number = 0;
};

// After values are set: A through its 15-digit text, as Open and the plot leave it, and the
// shown positions made the committed and computed ones, as a load puts them.
void SettleSetValues(TaonState& state);

}  // namespace tessaline
