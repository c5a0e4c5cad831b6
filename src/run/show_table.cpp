#include "run/show_table.h"

#include "text/number_text.h"

namespace tessaline {

namespace {

// The columns of a taon's line, in the order of its page in the table.
constexpr TaonArray TaonState::*kShownColumns[] = {
    &TaonState::A,    &TaonState::B,    &TaonState::C,         &TaonState::D,
    &TaonState::CurX, &TaonState::CurY, &TaonState::CurSpeedX, &TaonState::CurSpeedY,
};

}  // namespace

std::string ShowTableText(const TaonState& state, char separator) {
  std::string text;
  for (int i = 0; i < kTaonCount; ++i) {
    text += std::to_string(i + 1);
    for (const auto column : kShownColumns) {
      text += '\t';
      text += NumberToText((state.*column)[i], separator);
    }
    text += '\n';
  }
  text += "Different\t" + NumberToText(state.Different, separator) + '\n';
  return text;
}

}  // namespace tessaline
