// The pixel arithmetic of the field: rounding of a position to a pixel offset at a scale.
#include "field/screen_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "error_message.h"
#include "numeric/fp_check.h"

namespace tessaline::testing {
namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

struct OffsetCase {
  Extended coordinate;
  Extended factor;
  std::optional<std::int32_t> offset;  // none: the rounding fails
  const char* message = nullptr;
};

TEST(ScreenOffset, RoundsToTheNearestTiesToEvenAndSaturatesFarOffsets) {
  const Extended kTwoTo63 = 9223372036854775808.0L;
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const OffsetCase cases[] = {
      {1, 52, 52},
      {-1, 52, -52},
      {2.5L, 1, 2},
      {3.5L, 1, 4},
      {-2.5L, 1, -2},
      {-3.5L, 1, -4},
      {3, 0.5L, 2},
      {0.5L, 1, 0},
      {-0.5L, 1, 0},
      {1, 8.6667L, 9},
      {-3, 8.6667L, -26},
      {10, 2.8889L, 29},
      {std::numeric_limits<Extended>::denorm_min(), 52, 0},
      {2147483647.4L, 1, kMax32},
      {2147483648.0L, 1, kMax32},  // one past the 32-bit range: no wrap to the far side
      {-2147483648.0L, 1, kMin32},
      {1e12L, 52, kMax32},
      {-1e12L, 52, kMin32},
      {-kTwoTo63, 1, kMin32},  // the lowest 64-bit integer still rounds
      {kTwoTo63, 1, std::nullopt, kInvalidOperationMessage},
      {-kTwoTo63 - 1, 1, std::nullopt, kInvalidOperationMessage},  // whole, one below the range
      {kTwoTo63 - 0.5L, 1, std::nullopt, kInvalidOperationMessage},  // the tie goes up to 2^63
      {1e18L, 52, std::nullopt, kInvalidOperationMessage},
      {std::nanl(""), 52, std::nullopt, kInvalidOperationMessage},
      {inf, 1, std::nullopt, kInvalidOperationMessage},
      {-inf, 0.5L, std::nullopt, kInvalidOperationMessage},
      {std::numeric_limits<Extended>::max(), 52, std::nullopt, kOverflowMessage},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<double>(c.coordinate) << " x " << static_cast<double>(c.factor));
    if (c.offset) {
      EXPECT_EQ(ScreenOffset(c.coordinate, c.factor), *c.offset);
    } else {
      EXPECT_EQ(MessageOf([&] { ScreenOffset(c.coordinate, c.factor); }), c.message);
    }
  }
}

}  // namespace
}  // namespace tessaline::testing
