#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field/field_buffer.h"
#include "field/run_look.h"
#include "file/taon_record.h"
#include "model/parameter_terms.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "presets/table_commands.h"

namespace tessaline {

// The edits of the page's parameter table by number: taon * 8 + quantity for the 56 taon
// edits, then EditDifferent.
inline constexpr int kTaonEditCount = kTaonCount * kTaonQuantityCount;
inline constexpr int kDifferentEdit = kTaonEditCount;
inline constexpr int kEditCount = kTaonEditCount + 1;

// The scale buttons Sc1 to Sc6 are 0 to 5; the strip of distances, 6, selects no scale.
inline constexpr int kScaleButtonCount = 7;

// The bench behind the web page, run in its worker: the one taon state, the one record that
// Save writes, the field and the texts of the page's edits, which the page sends as they are
// typed. Each command does what the window's handler of that name does, through the same core
// functions; a command that fails leaves its message for the page's error box.
struct PageBench {
  TaonState state;
  TaonRecord fileRecord;
  FieldBuffer field;
  law::ParameterMemo memo;  // one per run, as the window's run loop keeps
  char separator = '.';
  std::array<std::string, kEditCount> texts;
  StepOptions options;  // the Structure, form, brake and ShowTime selected on the page
  int scaleButton = 0;
  RunLook look = RunLook::StartUp;
  std::string timeText = "0";  // what LTime shows
  std::optional<std::string> pendingTime;  // the count the last step asked LTime to show
  bool tableShown = false;  // set when a command wrote the edits' texts
  std::string message;      // the error box's text of the last command that failed, else empty
  int badEdit = -1;         // the edit whose text did not convert in that command, if any

  // TextToNumber of an A edit's text, converted again only once the text has changed.
  struct RememberedNumber {
    Extended value = 0;
    bool known = false;
  };
  std::array<RememberedNumber, kTaonCount> plotReads;
};

// The page's locale name (navigator.language: "de-DE", "fr", "sr-Latn-RS") to the decimal
// separator that the window's locale data gives it.
char PageSeparator(const std::string& language);

// FormCreate: stopped, the start-up state in the state and the table, the field drawn.
bool StartBench(PageBench& bench, char separator);

// The user's text in an edit; an A edit's number is read again at the next plot.
void SetEditText(PageBench& bench, int edit, const std::string& text);

// GoClick: starts a run (the page then calls RunSteps until the state is stopped) or stops it.
void GoClick(PageBench& bench);

// The run loop's passes until `limit` steps are done, `budgetMs` milliseconds have passed
// (0: no limit) or the run is stopped: one step, one plot each, at least one. A failed step
// or plot stops the run, the look first. Returns the steps done.
std::int64_t RunSteps(PageBench& bench, std::int64_t limit, double budgetMs);

// Exactly n steps with their plots whether a run is on or not, for the page's timing hook.
std::int64_t BenchSteps(PageBench& bench, std::int64_t n);

// NewDiffClick: the time step from EditDifferent.
bool NewDiffClick(PageBench& bench);

bool RefreshClick(PageBench& bench);
// Open of the file at path in the page's memory file system; an empty path: no file chosen.
bool OpenFile(PageBench& bench, const std::string& path);
// Save as ...: the record into the file at path in the page's memory file system.
bool SaveFile(PageBench& bench, const std::string& path);

// The field as the canvas takes it: red, green, blue and alpha bytes per pixel, row by row.
void FieldRgba(const FieldBuffer& field, std::vector<std::uint8_t>& out);

}  // namespace tessaline
