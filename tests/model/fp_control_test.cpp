// The check of the floating-point control registers that every program makes at start-up.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "changed_fp_control.h"
#include "model/fp_check.h"

namespace tessaline {
namespace {

using testing::ChangedFpControl;

constexpr FpControl kStartUp{0x037F, 0x1F80};

constexpr const char* kX87Fault =
    "the x87 control word is %s, not round to nearest at 64-bit precision with every "
    "exception masked (037F)";
constexpr const char* kMxcsrFault =
    "MXCSR is %s, not round to nearest without flush to zero or denormals are zero, with "
    "every exception masked (1F80)";

std::string Filled(const char* pattern, const char* hex) {
  std::string text(pattern);
  text.replace(text.find("%s"), 2, hex);
  return text;
}

std::string Changed(const std::string& fault) {
  return "The floating-point settings were changed: " + fault;
}

struct Case {
  const char* name;
  FpControl control;
  std::optional<std::string> message;
};

const Case kCases[] = {
    {"StartUp", kStartUp, std::nullopt},
    // The status flags and the x87's unused infinity control are not settings.
    {"StatusFlagsAndInfinityControl", {0x137F, 0x1FBF}, std::nullopt},
    {"X87RoundDown", {0x077F, 0x1F80}, Changed(Filled(kX87Fault, "077F"))},
    {"X87RoundTowardZero", {0x0F7F, 0x1F80}, Changed(Filled(kX87Fault, "0F7F"))},
    {"X87DoublePrecision", {0x027F, 0x1F80}, Changed(Filled(kX87Fault, "027F"))},
    {"X87SinglePrecision", {0x007F, 0x1F80}, Changed(Filled(kX87Fault, "007F"))},
    {"X87OverflowUnmasked", {0x0377, 0x1F80}, Changed(Filled(kX87Fault, "0377"))},
    {"SseRoundUp", {0x037F, 0x5F80}, Changed(Filled(kMxcsrFault, "5F80"))},
    {"SseFlushToZero", {0x037F, 0x9F80}, Changed(Filled(kMxcsrFault, "9F80"))},
    {"SseDenormalsAreZero", {0x037F, 0x1FC0}, Changed(Filled(kMxcsrFault, "1FC0"))},
    {"SseInvalidUnmasked", {0x037F, 0x1F00}, Changed(Filled(kMxcsrFault, "1F00"))},
    {"Both", {0x027F, 0x9F80},
     Changed(Filled(kX87Fault, "027F") + "; " + Filled(kMxcsrFault, "9F80"))},
};

class FpControlCase : public ::testing::TestWithParam<Case> {};

TEST_P(FpControlCase, GivesItsMessage) {
  EXPECT_EQ(FpControlFault(GetParam().control), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Registers, FpControlCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check reads the processor's registers: changed ones are found and named. Only settings
// under which nothing can trap are loaded.
TEST(FpControl, FindsTheProcessorsRegistersChanged) {
  const FpControl changes[] = {{0x077F, 0x1F80}, {0x027F, 0x1F80}, {0x037F, 0x9F80},
                               {0x037F, 0x1FC0}, {0x037F, 0x3F80}};
  for (const FpControl changed : changes) {
    SCOPED_TRACE(std::to_string(changed.x87) + " " + std::to_string(changed.mxcsr));
    std::optional<std::string> fault;
    FpControl read{};
    {
      const ChangedFpControl scope(changed);
      read = ReadFpControl();
      fault = FpControlFault();
    }
    EXPECT_EQ(read.x87 & 0x0F3F, changed.x87 & 0x0F3F);
    EXPECT_EQ(read.mxcsr & 0xFFC0, changed.mxcsr);
    EXPECT_EQ(fault, FpControlFault(changed));
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(FpControlFault(), std::nullopt) << "the settings were not restored";
  }
}

}  // namespace
}  // namespace tessaline
