// The field picture as a PNG, and the picture that tessaline-run writes with --png, against
// the field as the window drew it with Qt, pixel for pixel, at every scale.

#include "field/field_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "field/field_buffer.h"
#include "field/screen_offset.h"
#include "numeric/error.h"
#include "model/time_step.h"
#include "png_decode.h"
#include "presets/preset_tables.h"
#include "run_support.h"
#include "window_field.h"

namespace tessaline::testing {
namespace {

// The picture of a run as tessaline-run makes it: the field redrawn after the load, plotted
// after every step, until the steps run out or a step fails.
FieldPicture PictureOfRun(Structure preset, int steps, int scale) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(preset), state);
  StepOptions options = DefaultStepOptions();
  options.structure = preset;
  FieldPicture picture(scale);
  picture.Redraw(state);
  for (int step = 0; step < steps; ++step) {
    try {
      Step(state, options);
    } catch (const TessalineError&) {
      break;
    }
    picture.Plot(state);
  }
  return picture;
}

// The same run on the Qt field that the window drew before the field library.
std::vector<Rgb> QtPictureOfRun(Structure preset, int steps, int scale) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(preset), state);
  StepOptions options = DefaultStepOptions();
  options.structure = preset;
  const Extended factor = kScaleFactors.at(static_cast<std::size_t>(scale - 1));
  const auto readA = [&state](int i) { return state.A[i]; };
  WindowField field;
  field.Plot(state, factor, readA);
  for (int step = 0; step < steps; ++step) {
    try {
      Step(state, options);
    } catch (const TessalineError&) {
      break;
    }
    field.Plot(state, factor, readA);
  }
  return field.Pixels();
}

struct RunCase {
  const char* preset;
  Structure structure;
  int steps;
};

TEST(FieldPicture, PngAndTheRunnersPictureHaveTheQtFieldsPixelsAtEveryScale) {
  const RunCase cases[] = {
      {"Rocket", Structure::Rocket, 400},
      {"ReversibleRotor", Structure::ReversibleRotor, 300},
      {"BaronMandHorse", Structure::BaronMandHorse, 300},
  };
  ScratchFolder folder;
  for (const RunCase& c : cases) {
    for (int scale = 1; scale <= 6; ++scale) {
      SCOPED_TRACE(std::string(c.preset) + " at Sc" + std::to_string(scale));
      const std::string png = folder.Path(std::string(c.preset) + std::to_string(scale) + ".png");
      const ProgramResult run =
          RunProgram({"--preset", c.preset, "--steps", std::to_string(c.steps), "--scale",
                      std::to_string(scale), "--png", png});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const Image runners = DecodePng(ContentOf(png));

      const FieldPicture picture = PictureOfRun(c.structure, c.steps, scale);
      const Image ours = DecodePng(picture.Png());
      ASSERT_EQ(ours.width, FieldBuffer::kWidth);
      ASSERT_EQ(ours.height, FieldBuffer::kHeight);
      EXPECT_EQ(runners.width, ours.width);
      EXPECT_EQ(runners.height, ours.height);
      const std::vector<Rgb> qt = QtPictureOfRun(c.structure, c.steps, scale);
      EXPECT_TRUE(ours.pixels == qt) << "the picture differs from Qt's";
      EXPECT_TRUE(runners.pixels == qt) << "the runner's picture differs from Qt's";
      // The PNG holds the buffer's pixels, and they are a picture of the run, not a black field.
      EXPECT_TRUE(ours.pixels == std::vector<Rgb>(picture.buffer().data(),
                                                  picture.buffer().data() + ours.pixels.size()));
      EXPECT_NE(ours.pixels, std::vector<Rgb>(ours.pixels.size(), kBlack));
    }
  }
}

TEST(FieldPicture, RedrawClearsTheTrailAndPlotKeepsIt) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
  StepOptions options = DefaultStepOptions();
  options.structure = Structure::Rocket;
  FieldPicture picture(1);
  const auto lit = [&picture] {
    const Rgb* pixels = picture.buffer().data();
    return FieldBuffer::kWidth * FieldBuffer::kHeight -
           std::count(pixels, pixels + FieldBuffer::kWidth * FieldBuffer::kHeight, kBlack);
  };
  picture.Redraw(state);
  const auto afterLoad = lit();
  EXPECT_GT(afterLoad, 0);
  for (int step = 0; step < 200; ++step) {
    Step(state, options);
    picture.Plot(state);
  }
  EXPECT_GT(lit(), afterLoad);  // the trail
  picture.Redraw(state);
  EXPECT_LE(lit(), 7);          // one pixel per taon at most, some on top of others
  EXPECT_GT(lit(), 0);
}

}  // namespace
}  // namespace tessaline::testing
