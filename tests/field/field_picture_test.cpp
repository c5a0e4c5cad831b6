// The field picture as a PNG against the picture that tessaline-run writes today with --png,
// pixel for pixel, at every scale.

#include "field/field_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "field/field_buffer.h"
#include "numeric/error.h"
#include "model/time_step.h"
#include "png_decode.h"
#include "presets/preset_tables.h"
#include "run_support.h"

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

struct RunCase {
  const char* preset;
  Structure structure;
  int steps;
};

TEST(FieldPicture, PngHasThePixelsOfTheRunnersPictureAtEveryScale) {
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
      EXPECT_TRUE(ours.pixels == runners.pixels) << "the pictures differ";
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
