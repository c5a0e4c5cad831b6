// The field buffer and its plot against the window's Qt field: the same pixels and the same
// changed tiles after the same plots, and the memory layout that lets the window show the
// buffer through a QImage without a copy.

#include "field/field_buffer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "error_message.h"
#include "field/field_plot.h"
#include "numeric/error.h"
#include "numeric/fp_check.h"
#include "model/time_step.h"
#include "field/screen_offset.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"
#include "window_field.h"

namespace tessaline::testing {
namespace {

constexpr int kPixelCount = FieldBuffer::kWidth * FieldBuffer::kHeight;

std::vector<Rgb> PixelsOf(const FieldBuffer& field) {
  return std::vector<Rgb>(field.data(), field.data() + kPixelCount);
}

// The changes as one flag per pixel; fails when a rectangle leaves the field, overlaps
// another or comes before one above it or to its left.
std::vector<bool> ChangedPixels(const std::vector<PixelRect>& changes) {
  std::vector<bool> changed(kPixelCount);
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const PixelRect& r = changes[k];
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
                r.x + r.width <= FieldBuffer::kWidth && r.y + r.height <= FieldBuffer::kHeight)
        << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
    if (k > 0) {
      const PixelRect& before = changes[k - 1];
      EXPECT_TRUE(before.y < r.y || (before.y == r.y && before.x + before.width < r.x))
          << "rectangle " << k << " is out of order";
    }
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, FieldBuffer::kHeight); ++y) {
      for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, FieldBuffer::kWidth); ++x) {
        const auto at = static_cast<std::size_t>(y * FieldBuffer::kWidth + x);
        EXPECT_FALSE(changed[at]) << "pixel " << x << ", " << y << " in two rectangles";
        changed[at] = true;
      }
    }
  }
  return changed;
}

// The two fields hold the same pixels, and give the same changes.
void ExpectSameField(FieldBuffer& field, WindowField& window) {
  EXPECT_TRUE(PixelsOf(field) == window.Pixels()) << "the pixels differ";
  EXPECT_TRUE(ChangedPixels(field.TakeChanges()) == window.TakeChanges()) << "the changes differ";
}

struct PlotCase {
  const char* name;
  Structure preset;
  int steps;
  int plotsPerLook;  // plots between two looks at the changes, as the screen repaints
  bool zeroA;        // the reader gives A = 0 for taons 2 and 5, which then plot black
};

TEST(FieldBuffer, PlotsThePixelsAndChangesOfTheWindowsFieldAtEveryScale) {
  const PlotCase cases[] = {
      {"Rocket", Structure::Rocket, 120, 1, false},
      {"Sling1", Structure::Sling1, 250, 7, false},
      {"BaronM, two A edits zero", Structure::BaronM, 250, 13, true},
      {"ElementarySwifter", Structure::ElementarySwifter, 200, 50, false},
  };
  for (const PlotCase& c : cases) {
    StepOptions options = DefaultStepOptions();
    options.structure = c.preset;
    for (int scale = 1; scale <= static_cast<int>(kScaleFactors.size()); ++scale) {
      SCOPED_TRACE(std::string(c.name) + " at Sc" + std::to_string(scale));
      TaonState ours, theirs;
      LoadPresetIntoState(*PresetFor(c.preset), ours);
      LoadPresetIntoState(*PresetFor(c.preset), theirs);
      const auto readerOf = [&c](const TaonState& state) {
        return [&c, &state](int i) -> Extended {
          return c.zeroA && (i == 1 || i == 4) ? Extended{0} : state.A[i];
        };
      };
      FieldBuffer field;
      WindowField window;
      ExpectSameField(field, window);  // all of a new field is new
      int plotsDone = 0;
      for (int step = 0; step <= c.steps; ++step) {
        if (step > 0) {
          Step(ours, options);
          Step(theirs, options);
        }
        // Now and then a plot without a scale, which keeps the offsets of the last.
        std::optional<Extended> factor = kScaleFactors[static_cast<std::size_t>(scale - 1)];
        if (step % 40 == 39) factor.reset();
        PlotTaons(ours, factor, readerOf(ours), field);
        window.Plot(theirs, factor, readerOf(theirs));
        if (++plotsDone % c.plotsPerLook == 0) ExpectSameField(field, window);
      }
      ExpectSameField(field, window);
      EXPECT_EQ(StateBytes(ours), StateBytes(theirs));
      // The plot drew something: the field is not as black as it began.
      EXPECT_NE(PixelsOf(field), std::vector<Rgb>(kPixelCount, kBlack));
      field.ClearField();
      window.ClearField();
      ExpectSameField(field, window);
    }
  }
}

struct FailureCase {
  const char* name;
  int taon;            // the taon (0 to 6) whose position or A fails
  Extended x;          // its X
  bool readerFails;    // the reader throws for it instead
  const char* message;
};

TEST(FieldBuffer, APlotThatFailsStopsWhereTheWindowsStops) {
  const FailureCase cases[] = {
      {"taon 4 beyond the pixel range", 3, 1e18L, false, kInvalidOperationMessage},
      {"taon 1 not a number", 0, std::numeric_limits<Extended>::quiet_NaN(), false,
       kInvalidOperationMessage},
      {"taon 7 overflowing", 6, std::numeric_limits<Extended>::max(), false, kOverflowMessage},
      {"the reader failing at taon 3", 2, 1, true, "no A"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TaonState ours;
    LoadPresetIntoState(*PresetFor(Structure::Rocket), ours);
    ours.X[static_cast<std::size_t>(c.taon)] = c.x;
    TaonState theirs = ours;
    const auto readerOf = [&c](const TaonState& state) {
      return [&c, &state](int i) -> Extended {
        if (c.readerFails && i == c.taon) throw TessalineError("no A");
        return state.A[i];
      };
    };
    FieldBuffer field;
    WindowField window;
    // A first plot that works, then one at Sc1 that fails part-way.
    const Extended far = kScaleFactors[4];
    if (!c.readerFails) {
      ours.X[static_cast<std::size_t>(c.taon)] = 1;
      theirs.X[static_cast<std::size_t>(c.taon)] = 1;
      PlotTaons(ours, far, readerOf(ours), field);
      window.Plot(theirs, far, readerOf(theirs));
      ours.X[static_cast<std::size_t>(c.taon)] = c.x;
      theirs.X[static_cast<std::size_t>(c.taon)] = c.x;
    }
    EXPECT_EQ(MessageOf([&] { PlotTaons(ours, kScaleFactors[0], readerOf(ours), field); }),
              c.message);
    EXPECT_EQ(MessageOf([&] { window.Plot(theirs, kScaleFactors[0], readerOf(theirs)); }),
              c.message);
    ExpectSameField(field, window);
    EXPECT_EQ(StateBytes(ours), StateBytes(theirs));
  }
}

TEST(FieldBuffer, SetsOnlyPixelsOnTheFieldAsTheWindowDoes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t x, y;
    bool onField;
  };
  const Case cases[] = {
      {0, 0, true},           {492, 525, true},      {31, 31, true},     {32, 32, true},
      {492, 0, true},         {0, 525, true},        {260, 260, true},   {-1, 0, false},
      {0, -1, false},         {493, 0, false},       {0, 526, false},    {kMin, 5, false},
      {kMax, 5, false},       {5, kMax, false},      {5, kMin, false},
      {(std::int64_t{1} << 32) + 5, 5, false},  // not wrapped onto the field by a narrowing
  };
  FieldBuffer field;
  WindowField window;
  ExpectSameField(field, window);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    field.SetPixel(c.x, c.y, kFuchsia);
    window.SetPixel(c.x, c.y, kFuchsia);
    if (c.onField) {
      EXPECT_EQ(field.Pixel(static_cast<int>(c.x), static_cast<int>(c.y)), kFuchsia);
    }
    const std::vector<bool> changed = ChangedPixels(field.TakeChanges());
    EXPECT_EQ(changed, window.TakeChanges());
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true) > 0, c.onField);
  }
  const std::vector<Rgb> pixels = PixelsOf(field);
  EXPECT_TRUE(pixels == window.Pixels());
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kFuchsia), 7);
}

TEST(FieldBuffer, IsAQImageOfFormatRgb32WithoutACopy) {
  FieldBuffer field;
  WindowField window;
  TaonState ours, theirs;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), ours);
  LoadPresetIntoState(*PresetFor(Structure::Rocket), theirs);
  StepOptions options = DefaultStepOptions();
  options.structure = Structure::Rocket;
  for (int step = 0; step < 100; ++step) {
    Step(ours, options);
    Step(theirs, options);
    PlotTaons(ours, kScaleFactors[0], [&ours](int i) { return ours.A[i]; }, field);
    window.Plot(theirs, kScaleFactors[0], [&theirs](int i) { return theirs.A[i]; });
  }
  const QImage wrapped(reinterpret_cast<const uchar*>(field.data()), FieldBuffer::kWidth,
                       FieldBuffer::kHeight, FieldBuffer::kBytesPerLine, QImage::Format_RGB32);
  EXPECT_EQ(wrapped.constBits(), reinterpret_cast<const uchar*>(field.data()));
  const std::vector<std::uint32_t> expected = window.Pixels();
  int differing = 0;
  for (int y = 0; y < FieldBuffer::kHeight; ++y) {
    for (int x = 0; x < FieldBuffer::kWidth; ++x) {
      differing += wrapped.pixel(x, y) != expected[static_cast<std::size_t>(y * FieldBuffer::kWidth + x)];
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_NE(expected, std::vector<std::uint32_t>(kPixelCount, kBlack));
}

}  // namespace
}  // namespace tessaline::testing
