// The main of every test executable: GoogleTest's, after the check of the floating-point
// settings that every program makes at start-up, so that no test runs on other settings.

#include <gtest/gtest.h>

#include <cstdio>

#include "numeric/fp_check.h"

int main(int argc, char** argv) {
  if (const auto fault = tessaline::FpControlFault()) {
    std::fprintf(stderr, "%s\n", fault->c_str());
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
