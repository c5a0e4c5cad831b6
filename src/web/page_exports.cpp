// The functions that the page's worker calls through cwrap: each takes the bench that
// tess_create made and does one command of the page's.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "field/run_look.h"
#include "model/structure.h"
#include "model/taon_quantities.h"
#include "web/page_bench.h"

using tessaline::PageBench;

namespace {

struct PageHandle {
  PageBench bench;
  std::vector<std::uint8_t> rgba;
  std::string text;  // the last text handed out, alive until the next call
};

const char* Hand(PageHandle* page, std::string text) {
  page->text = std::move(text);
  return page->text.c_str();
}

}  // namespace

extern "C" {

// A bench at start-up for the page's locale (navigator.language); tess_message says whether
// the start-up failed.
EMSCRIPTEN_KEEPALIVE PageHandle* tess_create(const char* language) {
  auto* page = new PageHandle;
  tessaline::StartBench(page->bench, tessaline::PageSeparator(language));
  return page;
}

EMSCRIPTEN_KEEPALIVE int tess_separator(PageHandle* page) { return page->bench.separator; }

// The table's layout: a quantity's name, its labels' caption, its kind (0 parameter,
// 1 position, 2 speed); a Structure's name.
EMSCRIPTEN_KEEPALIVE const char* tess_quantity_name(int quantity) {
  return tessaline::kTaonQuantities[static_cast<std::size_t>(quantity)].name.data();
}
EMSCRIPTEN_KEEPALIVE const char* tess_quantity_caption(PageHandle* page, int quantity) {
  return Hand(page, std::string(tessaline::kTaonQuantities[static_cast<std::size_t>(quantity)].caption));
}
EMSCRIPTEN_KEEPALIVE int tess_quantity_kind(int quantity) {
  return static_cast<int>(tessaline::kTaonQuantities[static_cast<std::size_t>(quantity)].kind);
}
EMSCRIPTEN_KEEPALIVE const char* tess_structure_name(PageHandle* page, int structure) {
  return Hand(page, std::string(tessaline::RuleOf(static_cast<tessaline::Structure>(structure)).name));
}

// The looks of the run controls, by RunLook.
EMSCRIPTEN_KEEPALIVE int tess_look(PageHandle* page) { return static_cast<int>(page->bench.look); }
EMSCRIPTEN_KEEPALIVE const char* tess_look_caption(int look) { return tessaline::kLooks[static_cast<std::size_t>(look)].caption; }
EMSCRIPTEN_KEEPALIVE int tess_look_cancel(int look) { return tessaline::kLooks[static_cast<std::size_t>(look)].cancelKind; }
EMSCRIPTEN_KEEPALIVE int tess_look_enabled(int look) { return tessaline::kLooks[static_cast<std::size_t>(look)].refreshAndOpen; }
// A lamp's colour as 0xRRGGBB: 0 ShapeRed, 1 ShapeLime.
EMSCRIPTEN_KEEPALIVE int tess_look_lamp(int look, int lamp) {
  const tessaline::LookRow& row = tessaline::kLooks[static_cast<std::size_t>(look)];
  return static_cast<int>((lamp == 0 ? row.red : row.lime) & 0xffffff);
}

EMSCRIPTEN_KEEPALIVE const char* tess_text(PageHandle* page, int edit) {
  return page->bench.texts[static_cast<std::size_t>(edit)].c_str();
}
EMSCRIPTEN_KEEPALIVE void tess_set_text(PageHandle* page, int edit, const char* text) {
  tessaline::SetEditText(page->bench, edit, text);
}
// Whether a command wrote the edits since the last call.
EMSCRIPTEN_KEEPALIVE int tess_take_table_shown(PageHandle* page) {
  const bool shown = page->bench.tableShown;
  page->bench.tableShown = false;
  return shown;
}

// The options as the page's radio groups and check box hold them.
EMSCRIPTEN_KEEPALIVE void tess_set_options(PageHandle* page, int structure, int form, int brake,
                                           int scale, int showTime) {
  tessaline::PageBench& bench = page->bench;
  if (structure >= 0 && structure < tessaline::kStructureCount)
    bench.options.structure = static_cast<tessaline::Structure>(structure);
  if (form >= 0 && form < tessaline::kInteractionFormCount)
    bench.options.form = static_cast<tessaline::InteractionForm>(form);
  if (brake >= 0 && brake < tessaline::kHandBrakeCount)
    bench.options.brake = static_cast<tessaline::HandBrake>(brake);
  if (scale >= 0 && scale < tessaline::kScaleButtonCount) bench.scaleButton = scale;
  bench.options.showTime = showTime != 0;
}

EMSCRIPTEN_KEEPALIVE void tess_go(PageHandle* page) { tessaline::GoClick(page->bench); }
EMSCRIPTEN_KEEPALIVE int tess_stopped(PageHandle* page) { return page->bench.state.Stopped; }
EMSCRIPTEN_KEEPALIVE double tess_run(PageHandle* page, double limit, double budgetMs) {
  return static_cast<double>(tessaline::RunSteps(page->bench, static_cast<std::int64_t>(limit), budgetMs));
}
EMSCRIPTEN_KEEPALIVE double tess_bench_steps(PageHandle* page, double n) {
  return static_cast<double>(tessaline::BenchSteps(page->bench, static_cast<std::int64_t>(n)));
}
EMSCRIPTEN_KEEPALIVE int tess_new_diff(PageHandle* page) { return tessaline::NewDiffClick(page->bench); }
EMSCRIPTEN_KEEPALIVE int tess_refresh(PageHandle* page) { return tessaline::RefreshClick(page->bench); }
EMSCRIPTEN_KEEPALIVE int tess_open(PageHandle* page, const char* path) { return tessaline::OpenFile(page->bench, path); }
EMSCRIPTEN_KEEPALIVE int tess_save(PageHandle* page, const char* path) { return tessaline::SaveFile(page->bench, path); }

EMSCRIPTEN_KEEPALIVE const char* tess_message(PageHandle* page) { return page->bench.message.c_str(); }
EMSCRIPTEN_KEEPALIVE int tess_bad_edit(PageHandle* page) { return page->bench.badEdit; }
EMSCRIPTEN_KEEPALIVE const char* tess_time_text(PageHandle* page) { return page->bench.timeText.c_str(); }
EMSCRIPTEN_KEEPALIVE double tess_step_count(PageHandle* page) { return static_cast<double>(page->bench.state.StepCount); }

// The field's RGBA bytes, when it changed since the last call (else null): FieldBuffer's
// width times height times 4 of them.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tess_take_frame(PageHandle* page) {
  if (page->bench.field.TakeChanges().empty()) return nullptr;
  tessaline::FieldRgba(page->bench.field, page->rgba);
  return page->rgba.data();
}
// The field's RGBA bytes as they are now, changed or not.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tess_frame(PageHandle* page) {
  page->bench.field.TakeChanges();
  tessaline::FieldRgba(page->bench.field, page->rgba);
  return page->rgba.data();
}
EMSCRIPTEN_KEEPALIVE int tess_field_width() { return tessaline::FieldBuffer::kWidth; }
EMSCRIPTEN_KEEPALIVE int tess_field_height() { return tessaline::FieldBuffer::kHeight; }

// The record that Save writes, kTaonRecordSize bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tess_record(PageHandle* page) { return page->bench.fileRecord.bytes.data(); }
EMSCRIPTEN_KEEPALIVE int tess_record_size() { return static_cast<int>(tessaline::kTaonRecordSize); }

}  // extern "C"
