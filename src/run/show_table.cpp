#include "run/show_table.h"

#include <string_view>

#include "model/table_columns.h"
#include "text/number_text.h"

namespace tessaline {

std::string ShowTableText(const TaonState& state, char separator) {
  std::string text = "Taon";
  for (const std::string_view name : kQuantityNames) {
    text += '\t';
    text += name;
  }
  text += '\n';
  for (int i = 0; i < kTaonCount; ++i) {
    text += std::to_string(i + 1);
    for (const auto column : kShownFrom) {
      text += '\t';
      text += NumberToText((state.*column)[i], separator);
    }
    text += '\n';
  }
  text += "Different\t" + NumberToText(state.Different, separator) + '\n';
  return text;
}

}  // namespace tessaline
