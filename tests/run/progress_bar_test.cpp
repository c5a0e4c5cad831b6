#include "run/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaline {
namespace {

TEST(DurationText, HoursMinutesSecondsWithDaysInFrontAndNoNumberWhereThereIsNone) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "0:00:00"},
      {59.4, "0:00:59"},
      {59.5, "0:01:00"},  // rounded to the nearest second
      {3723, "1:02:03"},
      {86399, "23:59:59"},
      {86400, "1d 00:00:00"},
      {2 * 86400 + 3723, "2d 01:02:03"},
      {9.3e18, "forever"},  // beyond what a 64-bit count of seconds holds
      {1e300, "forever"},
      {std::numeric_limits<double>::infinity(), "--:--:--"},
      {NAN, "--:--:--"},  // no rate yet
      {-1, "--:--:--"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace tessaline
