// SoftExtended on any machine, x86-64 or not: the golden stream of every operation gives the
// x87's hash (which the x86-64 differential test takes from the x87 itself), and the
// literals of the law have the x87's bits. It starts no thread: under qemu-aarch64 a
// thread's start hung on the machine this was written on.

#include <gtest/gtest.h>

#include <cctype>
#include <cfenv>
#include <cinttypes>
#include <ostream>
#include <cstdio>
#include <string>

#include "numeric/soft_extended.h"
#include "soft_extended_stream.h"

namespace tessaline {
namespace {

using soft_extended_testing::kLiteralBits;
using soft_extended_testing::LiteralBits;

std::string Hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent(), x.significand());
  return text;
}

TEST(SoftExtendedGoldenStream, GivesTheX87sHash) {
  const std::uint64_t hash = soft_extended_testing::GoldenStreamHash<soft_extended_testing::SoftMachine>();
  EXPECT_EQ(hash, soft_extended_testing::kGoldenHash) << std::hex << "this machine gives 0x" << hash;
}

class SoftExtendedLiteralBits : public testing::TestWithParam<LiteralBits> {};

TEST_P(SoftExtendedLiteralBits, AreTheX87s) {
  const LiteralBits& c = GetParam();
  EXPECT_EQ(Hex(c.soft), Hex(SoftExtended::FromFields(c.sign_exponent, c.significand))) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Literals, SoftExtendedLiteralBits, testing::ValuesIn(kLiteralBits),
                         [](const testing::TestParamInfo<LiteralBits>& info) {
                           std::string name = info.param.text;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tessaline
