// The check of the floating-point control registers that every program makes at start-up.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "changed_fp_control.h"
#include "numeric/fp_check.h"

namespace tessaline {
namespace {

using testing::ChangedFpControl;

std::string Changed(const std::string& fault) {
  return "The floating-point settings were changed: " + fault;
}

struct Case {
  const char* name;
  FpControl control;
  std::optional<std::string> message;
};

#if defined(__x86_64__)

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

// Settings under which nothing can trap.
constexpr FpControl kChanges[] = {{0x077F, 0x1F80}, {0x027F, 0x1F80}, {0x037F, 0x9F80},
                                  {0x037F, 0x1FC0}, {0x037F, 0x3F80}};

#elif defined(__aarch64__)

std::string FpcrFault(const char* hex) {
  return Changed(std::string("FPCR is ") + hex +
                 ", not round to nearest without flush to zero, with every exception "
                 "untrapped (00000000)");
}

const Case kCases[] = {
    {"StartUp", {0}, std::nullopt},
    // Default NaN only changes NaN results, and no NaN reaches Exp's and Ln's double
    // arithmetic; the half-precision flush touches no double.
    {"DefaultNaNAndHalfFlush", {0x02080000}, std::nullopt},
    {"RoundUp", {0x00400000}, FpcrFault("00400000")},
    {"RoundDown", {0x00800000}, FpcrFault("00800000")},
    {"RoundTowardZero", {0x00C00000}, FpcrFault("00C00000")},
    {"FlushToZero", {0x01000000}, FpcrFault("01000000")},
    {"FlushInputsToZero", {0x00000001}, FpcrFault("00000001")},
    {"AlternateHandling", {0x00000002}, FpcrFault("00000002")},
    {"InvalidTrapped", {0x00000100}, FpcrFault("00000100")},
    {"DivisionByZeroTrapped", {0x00000200}, FpcrFault("00000200")},
    {"OverflowTrapped", {0x00000400}, FpcrFault("00000400")},
    {"InputDenormalTrapped", {0x00008000}, FpcrFault("00008000")},
};

// Settings under which nothing can trap, which every processor keeps as written.
constexpr FpControl kChanges[] = {{0x00400000}, {0x00C00000}, {0x01000000}};

#endif

#if defined(__x86_64__) || defined(__aarch64__)

class FpControlCase : public ::testing::TestWithParam<Case> {};

TEST_P(FpControlCase, GivesItsMessage) {
  EXPECT_EQ(FpControlFault(GetParam().control), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Registers, FpControlCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check reads the processor's registers: changed ones are found and named. Only settings
// under which nothing can trap are loaded.
TEST(FpControl, FindsTheProcessorsRegistersChanged) {
  for (const FpControl changed : kChanges) {
    SCOPED_TRACE(testing::Described(changed));
    std::optional<std::string> fault;
    FpControl read{};
    {
      const ChangedFpControl scope(changed);
      read = ReadFpControl();
      fault = FpControlFault();
    }
#if defined(__x86_64__)
    EXPECT_EQ(read.x87 & 0x0F3F, changed.x87 & 0x0F3F);
    EXPECT_EQ(read.mxcsr & 0xFFC0, changed.mxcsr);
#else
    EXPECT_EQ(read.fpcr, changed.fpcr);
#endif
    EXPECT_EQ(fault, FpControlFault(changed));
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(FpControlFault(), std::nullopt) << "the settings were not restored";
  }
}

#endif

}  // namespace
}  // namespace tessaline
