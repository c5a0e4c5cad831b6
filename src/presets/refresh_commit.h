#pragma once

#include <functional>

#include "file/taon_record.h"
#include "numeric/extended.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"

namespace tessaline {

// What the parameter table shows, read back as numbers: the edit of a taon (position 0 to 6)
// and quantity, and EditDifferent. Each throws the conversion error of a text that is none.
struct ShownTable {
  std::function<Extended(int taon, TaonQuantity quantity)> number;
  std::function<Extended()> different;
};

// The second half of Refresh, once the table shows the new initial state: the time step
// from its edit, the committed and computed positions and speeds made to agree, the record
// filled column by column (the parameters as the state holds them, the positions and speeds
// as the table shows them, then the time step) and the step count reset. Every number is
// read before anything is stored, so a read that fails changes nothing. The record's unused
// bytes stay as they were.
void CommitRefresh(TaonState& state, const ShownTable& shown, TaonRecord& record);

}  // namespace tessaline
