#include "run/show_table.h"

#include "model/taon_quantities.h"
#include "text/number_text.h"

namespace tessaline {

std::string ShowTableText(const TaonState& state, char separator) {
  std::string text = "Taon";
  for (const QuantityInfo& info : kTaonQuantities) {
    text += '\t';
    text += info.name;
  }
  text += '\n';
  for (int i = 0; i < kTaonCount; ++i) {
    text += std::to_string(i + 1);
    for (const QuantityInfo& info : kTaonQuantities) {
      text += '\t';
      text += NumberToText((state.*info.shown)[i], separator);
    }
    text += '\n';
  }
  text += "Different\t" + NumberToText(state.Different, separator) + '\n';
  return text;
}

}  // namespace tessaline
