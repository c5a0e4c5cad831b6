#include "web/page_bench.h"

#include <chrono>
#include <utility>

#include "field/field_plot.h"
#include "field/screen_offset.h"
#include "file/taon_file.h"
#include "numeric/error.h"
#include "presets/preset_tables.h"
#include "text/box_text.h"
#include "text/locale_separator.h"
#include "text/number_text.h"

namespace tessaline {
namespace {

// A command of the page's, its error kept for the box as the window's error boundary shows it.
template <typename Command>
bool Guarded(PageBench& bench, Command&& command) {
  bench.message.clear();
  bench.badEdit = -1;
  try {
    command();
    return true;
  } catch (const TessalineError& error) {
    bench.message = ErrorBoxText(error.what());
    return false;
  }
}

Extended NumberIn(PageBench& bench, int edit) {
  try {
    return TextToNumber(bench.texts[static_cast<std::size_t>(edit)], bench.separator);
  } catch (const TessalineError&) {
    bench.badEdit = edit;
    throw;
  }
}

int EditOf(int taon, TaonQuantity quantity) {
  return taon * kTaonQuantityCount + static_cast<int>(quantity);
}

void Show(PageBench& bench, int edit, Extended value) {
  SetEditText(bench, edit, NumberToText(value, bench.separator));
  bench.tableShown = true;
}

TableEdits EditsOf(PageBench& bench) {
  return {{[&bench](int taon, TaonQuantity quantity) {
             return NumberIn(bench, EditOf(taon, quantity));
           },
           [&bench] { return NumberIn(bench, kDifferentEdit); }},
          [&bench](int taon, TaonQuantity quantity, Extended value) {
            Show(bench, EditOf(taon, quantity), value);
          },
          [&bench](Extended value) { Show(bench, kDifferentEdit, value); }};
}

void ShowLook(PageBench& bench, RunLook look) { bench.look = look; }

void PlotTaons(PageBench& bench) {
  std::optional<Extended> scale;
  if (bench.scaleButton >= 0 && bench.scaleButton < static_cast<int>(kScaleFactors.size())) {
    scale = kScaleFactors[static_cast<std::size_t>(bench.scaleButton)];
  }
  ::tessaline::PlotTaons(
      bench.state, scale,
      [&bench](int i) {
        PageBench::RememberedNumber& read = bench.plotReads[static_cast<std::size_t>(i)];
        if (!read.known) {
          read.value = NumberIn(bench, EditOf(i, TaonQuantity::A));
          read.known = true;
        }
        return read.value;
      },
      bench.field);
}

void Redraw(PageBench& bench) {
  bench.field.ClearField();
  PlotTaons(bench);
}

void Present(PageBench& bench) {
  if (bench.pendingTime) {
    bench.timeText = std::move(*bench.pendingTime);
    bench.pendingTime.reset();
  }
}

void Pass(PageBench& bench) {
  if (auto time = Step(bench.state, bench.options, bench.memo)) bench.pendingTime = std::move(time);
  PlotTaons(bench);
}

}  // namespace

char PageSeparator(const std::string& language) {
  std::string name = language;
  for (char& c : name)
    if (c == '-') c = '_';
  return TableDecimalSeparator(name);
}

bool StartBench(PageBench& bench, char separator) {
  bench.separator = separator;
  return Guarded(bench, [&bench] {
    bench.state.Stopped = true;
    LoadPreset(StartUpTable(), bench.state, EditsOf(bench));
    Redraw(bench);
  });
}

void SetEditText(PageBench& bench, int edit, const std::string& text) {
  if (edit < 0 || edit >= kEditCount) return;
  bench.texts[static_cast<std::size_t>(edit)] = text;
  if (edit < kTaonEditCount && edit % kTaonQuantityCount == static_cast<int>(TaonQuantity::A)) {
    bench.plotReads[static_cast<std::size_t>(edit / kTaonQuantityCount)].known = false;
  }
}

void GoClick(PageBench& bench) {
  bench.message.clear();
  bench.badEdit = -1;
  if (bench.state.Stopped) {
    ShowLook(bench, RunLook::Running);
    bench.state.Stopped = false;
    bench.memo = law::ParameterMemo();
  } else {
    ShowLook(bench, RunLook::Stopped);
    bench.state.Stopped = true;
  }
}

std::int64_t RunSteps(PageBench& bench, std::int64_t limit, double budgetMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::int64_t done = 0;
  Guarded(bench, [&] {
    try {
      do {
        Pass(bench);
        ++done;
        // The clock is read every 64 passes: a pass takes a few microseconds.
        if (budgetMs > 0 && done % 64 == 0 &&
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs) {
          break;
        }
      } while (!bench.state.Stopped && done < limit);
    } catch (const TessalineError&) {
      Present(bench);
      ShowLook(bench, RunLook::Stopped);
      bench.state.Stopped = true;
      throw;
    }
    Present(bench);
  });
  return done;
}

std::int64_t BenchSteps(PageBench& bench, std::int64_t n) {
  std::int64_t done = 0;
  Guarded(bench, [&] {
    try {
      for (; done < n; ++done) Pass(bench);
    } catch (const TessalineError&) {
      Present(bench);
      throw;
    }
    Present(bench);
  });
  return done;
}

bool NewDiffClick(PageBench& bench) {
  return Guarded(bench, [&bench] { bench.state.Different = NumberIn(bench, kDifferentEdit); });
}

// Refresh and Open are the window's buttons, which a run disables; the page's commands come
// through the worker's queue, which may hold one sent just before Go was answered.
bool RefreshAndOpenEnabled(const PageBench& bench) { return LookOf(bench.look).refreshAndOpen; }

bool RefreshClick(PageBench& bench) {
  if (!RefreshAndOpenEnabled(bench)) return true;
  return Guarded(bench, [&bench] {
    RefreshState(bench.options.structure, bench.state, EditsOf(bench), bench.fileRecord);
    bench.timeText = "0";
    bench.pendingTime.reset();
    Redraw(bench);
  });
}

bool OpenFile(PageBench& bench, const std::string& path) {
  if (!RefreshAndOpenEnabled(bench)) return true;
  return Guarded(bench, [&] {
    if (!path.empty()) {
      OpenRecord(ReadTaonFile(path), bench.state, EditsOf(bench), bench.fileRecord);
      Redraw(bench);
    }
    if (bench.options.structure == Structure::TableOfData) LoadTable(bench.state, EditsOf(bench));
  });
}

bool SaveFile(PageBench& bench, const std::string& path) {
  return Guarded(bench, [&] { WriteTaonFile(path, bench.fileRecord); });
}

void FieldRgba(const FieldBuffer& field, std::vector<std::uint8_t>& out) {
  constexpr std::size_t kPixels =
      static_cast<std::size_t>(FieldBuffer::kWidth) * FieldBuffer::kHeight;
  out.resize(kPixels * 4);
  const Rgb* pixels = field.data();
  for (std::size_t p = 0; p < kPixels; ++p) {
    out[p * 4] = static_cast<std::uint8_t>(RedOf(pixels[p]));
    out[p * 4 + 1] = static_cast<std::uint8_t>(GreenOf(pixels[p]));
    out[p * 4 + 2] = static_cast<std::uint8_t>(BlueOf(pixels[p]));
    out[p * 4 + 3] = 0xff;
  }
}

}  // namespace tessaline
