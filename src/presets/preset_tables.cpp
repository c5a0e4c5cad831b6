#include "presets/preset_tables.h"

namespace tessaline {

namespace {

// Rows A, B, C, D, X, Y, speed X, speed Y, as TableRows orders them; columns taons 1 to 7.
// Each literal is the extended value nearest to its decimal.

constexpr PresetTable kReversibleRotor{
    {100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 1000.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 2.718L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 1.0L},
    {1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.0L},
    {4.127L, 4.084L, 4.47L, -1.454L, -1.414L, -1.798L, 1.336L},
    {-0.032L, 0.388L, 0.215L, 0.403L, -0.0175L, 0.158L, 0.175L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kDispersibleRotor{
    {100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 100.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 0.424L},
    {1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L},
    {1.36L, 0.98L, 1.0L, -1.36L, -0.98L, -1.0L, 0.0L},
    {0.12L, 0.3L, -0.11L, -0.12L, -0.3L, 0.11L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kSling1{
    {100.0L, 100.0L, 100.0L, 0.0L, 0.0L, 0.0L, 1000.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 2.718L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 1.0L},
    {1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.0L},
    {4.127L, 4.084L, 4.47L, -10110.454L, 1100.414L, -1050.798L, 1.336L},
    {-0.032L, 0.388L, 0.215L, 0.403L, -0.0175L, 0.158L, 0.175L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kSling2{
    {100.0L, 100.0L, 100.0L, 0.0L, 0.0L, 0.0L, 100.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 0.424L},
    {1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L, 1.03L},
    {1.36L, 0.98L, 1.0L, -1110.36L, -1021.98L, -1061.0L, 0.0L},
    {0.12L, 0.3L, -0.11L, -0.12L, -0.3L, 0.11L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kBaronM{
    {100.0L, 100.0L, 100.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 0.42395L},
    {2.0L, 2.0L, 2.0L, 1.03L, 1.03L, 1.03L, 1.03L},
    {-4.0L, -3.65L, -4.0L, -1000.36L, -1010.98L, 1090.0L, 1001.0L},
    {0.216L, 0.0L, -0.216L, 100.0L, 101.0L, 0.11L, 200.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kBaronMandHorse{
    {100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 0.0L, 0.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.424L, 0.424L, 0.424L},
    {2.0L, 2.0L, 2.0L, 2.0L, 2.0L, 2.0L, 2.0L},
    {-4.0L, -3.66L, -4.0L, -4.424L, -4.424L, 1021.0L, 1100.0L},
    {0.214L, 0.0L, -0.214L, -0.214L, 0.214L, 0.214L, 10.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kRocket{
    {100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 100.0L, 100.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.424L, 0.424L, 0.424L},
    {2.0L, 2.0L, 2.0L, 2.0L, 2.0L, 2.0L, 2.0L},
    {-4.0L, -3.66L, -4.0L, -4.424L, -4.424L, -4.848L, -4.848L},
    {0.212L, 0.0L, -0.212L, -0.212L, 0.212L, 0.216L, -0.216L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kElementarySwifter{
    {100.0L, 100.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.42395L, 0.424L, 0.424L, 0.42395L, 0.424L, 0.42395L},
    {2.0L, 2.0L, 2.0L, 1.03L, 1.03L, 1.03L, 1.03L},
    {-4.074L, -3.65L, -40001.0L, -1000.36L, -1010.98L, 1090.0L, 1001.0L},
    {4.0L, 4.0L, -0.216L, 100.0L, 101.0L, 0.11L, 200.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {-0.1L, -0.1L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

constexpr PresetTable kNoSwifter{
    {100.0L, 100.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L, 0.3L},
    {0.424L, 0.424L, 0.424L, 0.424L, 0.42395L, 0.424L, 0.42395L},
    {4.0L, 4.0L, 2.0L, 1.03L, 1.03L, 1.03L, 1.03L},
    {-2.2L, 2.2L, -4000.0L, -1000.36L, -1010.98L, 1090.0L, 1001.0L},
    {4.0L, 4.0L, -0.216L, 100.0L, 101.0L, 0.11L, 200.0L},
    {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
    {-0.1L, -0.1L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L},
};

}  // namespace

const PresetTable& StartUpTable() { return kReversibleRotor; }

const PresetTable* PresetFor(Structure structure) {
  switch (structure) {
    case Structure::TableOfData:
      return nullptr;
    case Structure::Rocket:
      return &kRocket;
    case Structure::ReversibleRotor:
      return &kReversibleRotor;
    case Structure::DispersibleRotor:
      return &kDispersibleRotor;
    case Structure::Sling1:
      return &kSling1;
    case Structure::Sling2:
      return &kSling2;
    case Structure::BaronM:
      return &kBaronM;
    case Structure::BaronMandHorse:
      return &kBaronMandHorse;
    case Structure::ElementarySwifter:
      return &kElementarySwifter;
    case Structure::NoSwifter:
      return &kNoSwifter;
  }
  return nullptr;
}

void LoadPresetIntoState(const PresetTable& table, TaonState& state) {
  for (const QuantityInfo& info : kTaonQuantities) {
    ForEachLoaded(info, [&](TaonArray TaonState::*member) { state.*member = table.*info.row; });
  }
  state.Different = kPresetDifferent;
}

}  // namespace tessaline
