#include "model/interaction_law.h"

#include "model/law_terms.h"

namespace tessaline {

namespace {

// Runs a law evaluation fast, and again checked after every operation only when a fault
// flag was raised, so that the message is the first fault's in evaluation order.
template <class Evaluation>
Extended Evaluate(Evaluation evaluation) {
  ClearFpFlags();
  Extended value = evaluation.template operator()<Unchecked>();
  Settle(value);
  if (const int flags = RaisedFpFlags(kFaultFlags)) {
    ClearFpFlags();
    evaluation.template operator()<Checked>();
    ThrowFpFault(flags);
  }
  return value;
}

}  // namespace

Extended Power(Extended x, Extended y) {
  return Evaluate([&]<class Check>() { return law::Power<Check>(x, y); });
}

Extended CoreTerm(Extended d) {
  return Evaluate([&]<class Check>() { return law::CoreTerm<Check>(d); });
}

Extended ParamTerm(Extended d, Extended p) {
  return Evaluate([&]<class Check>() { return law::ParamTerm<Check>(d, p); });
}

Extended ExpTerm(Extended d, Extended a, Extended b) {
  return Evaluate([&]<class Check>() { return law::ExpTerm<Check>(d, a, b); });
}

Extended ForceX(const TaonState& state, int i, Structure structure, InteractionForm form) {
  return Evaluate(
      [&]<class Check>() { return law::Force<Check>(state, i, structure, form, law::Axis::X); });
}

Extended ForceY(const TaonState& state, int i, Structure structure, InteractionForm form) {
  return Evaluate(
      [&]<class Check>() { return law::Force<Check>(state, i, structure, form, law::Axis::Y); });
}

}  // namespace tessaline
