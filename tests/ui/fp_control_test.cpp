// The window's start-up check of the floating-point settings: the error box with the message
// and its full stop when they were changed, nothing when they hold.

#include <gtest/gtest.h>

#include <QStringList>

#include "changed_fp_control.h"
#include "form_fixture.h"
#include "numeric/fp_check.h"
#include "ui/application.h"

namespace tessaline::testing {
namespace {

TEST(WindowStartUp, SettingsThatHoldShowNoBox) {
  FakeServices services;
  EXPECT_TRUE(CheckFloatingPoint(services));
  EXPECT_TRUE(services.errors.isEmpty());
}

TEST(WindowStartUp, ChangedSettingsShowTheErrorBox) {
#if defined(__x86_64__)
  const FpControl changes[] = {{0x0B7F, 0x1F80}, {0x037F, 0x9FC0}};
#elif defined(__aarch64__)
  const FpControl changes[] = {{0x00800000}, {0x01000000}};
#else
  GTEST_SKIP() << "no floating-point settings are checked on this processor";
  const FpControl changes[] = {{}};
#endif
  for (const FpControl changed : changes) {
    SCOPED_TRACE(Described(changed));
    FakeServices services;
    bool ready = true;
    {
      const ChangedFpControl scope(changed);
      ready = CheckFloatingPoint(services);
    }
    EXPECT_FALSE(ready);
    EXPECT_EQ(services.errors,
              QStringList{QString::fromStdString(FpControlFault(changed).value_or("")) + "."});
  }
}

}  // namespace
}  // namespace tessaline::testing
