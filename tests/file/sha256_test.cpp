// SHA-256 against the digests of the standard's examples and of Python's hashlib, at the
// lengths where the padding takes one block or two, by the processor's SHA instructions
// (where it has them) and by the portable rounds; the same digests from bytes given in
// pieces, and from both compressions on random bytes.

#include "file/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tessaline {
namespace {

std::string HexOf(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return Sha256Hex(bytes);
}

TEST(Sha256, GivesTheDigestsOfTheStandardsExamples) {
  struct Case {
    const char* name;
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits: the length in a second block",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Python's hashlib.sha256(b"x" * n): the tail's padding in one block up to 55 bytes, in
      // two from 56; whole blocks; a record's 576 bytes.
      {"55 x", std::string(55, 'x'),
       "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {"56 x", std::string(56, 'x'),
       "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {"63 x", std::string(63, 'x'),
       "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {"64 x", std::string(64, 'x'),
       "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {"576 x", std::string(576, 'x'),
       "f88436cba79dda1b2a14526ccd64207bf698cf138134060060314a64044525ea"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(c.message), c.digest) << c.name;
    Sha256Stream portable = Sha256Stream::Portable();
    portable.Add(c.message);
    EXPECT_EQ(portable.Hex(), c.digest) << c.name << ", portable rounds";
  }
}

// Every length up to five blocks, and a long message, of random bytes.
TEST(Sha256, TheShaInstructionsGiveThePortableDigests) {
  if (!HasShaInstructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(7);
  std::string bytes(100'000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 320; ++n) lengths.push_back(n);
  lengths.push_back(bytes.size());
  for (const std::size_t n : lengths) {
    Sha256Stream fast, portable = Sha256Stream::Portable();
    fast.Add(std::string_view(bytes).substr(0, n));
    portable.Add(std::string_view(bytes).substr(0, n));
    ASSERT_EQ(fast.Hex(), portable.Hex()) << n << " bytes";
  }
}

// The 896-bit example and 1000 x, cut at every place into two pieces and into pieces of
// every size from 1 to 130 bytes, give their one-piece digests; a digest taken on the way
// does not change the end.
TEST(Sha256, BytesInPiecesGiveTheDigestOfTheWhole) {
  const std::string messages[] = {
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
      "nopqrsmnopqrstnopqrstu",
      std::string(1000, 'x')};
  // The standard's, and Python's hashlib.sha256(b"x" * 1000).
  const std::string digests[] = {"cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
                                 "44f8354494a5ba03ba1792a8d3e9c534c47a9181980fde7a3f44b06ef2ae7c7f"};
  for (int m = 0; m < 2; ++m) {
    const std::string& message = messages[m];
    const std::string& expected = digests[m];
    for (std::size_t cut = 0; cut <= message.size(); ++cut) {
      Sha256Stream stream;
      stream.Add(std::string_view(message).substr(0, cut));
      const std::string between = stream.Hex();
      stream.Add(std::string_view(message).substr(cut));
      ASSERT_EQ(stream.Hex(), expected) << "cut at " << cut;
      ASSERT_EQ(between, HexOf(message.substr(0, cut))) << "cut at " << cut;
    }
    for (std::size_t piece = 1; piece <= 130; ++piece) {
      Sha256Stream stream;
      for (std::size_t at = 0; at < message.size(); at += piece)
        stream.Add(std::string_view(message).substr(at, piece));
      ASSERT_EQ(stream.Hex(), expected) << "pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace tessaline
