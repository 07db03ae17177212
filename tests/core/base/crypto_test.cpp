/*
 * Checks the hash and the cipher against published vectors, so an error shared by sealing and
 * opening cannot cancel itself out. The hash is also fed in pieces, and the sealed text is altered
 * byte by byte to see that opening fails. Random bytes and the comparison are checked by their
 * results alone, not by quality or timing.
 */
#include "core/base/crypto.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base/text.h"

namespace velmora {
namespace {

TEST(CryptoTest, Sha256MatchesTheStandardsVectorsWholeAndInPieces) {
  struct Case {
    std::string input;
    std::string hex;
  };
  // The last input is 56 bytes long: with the padding byte and the 8-byte length it needs 65
  // bytes, one more than a block, so a second block is hashed.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(HexEncode(crypto::Sha256Of(c.input)), c.hex);
    crypto::Sha256 pieces;
    // For the empty input this loop adds nothing, and Finish alone must give the hash of empty
    // text.
    for (const char ch : c.input) pieces.Add(std::string_view(&ch, 1));
    EXPECT_EQ(HexEncode(pieces.Finish()), c.hex);
  }
}

TEST(CryptoTest, RandomBytesHaveTheLengthAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    auto bytes = crypto::RandomBytes(16);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(*bytes);
  }
  // The set drops duplicates, so 16 entries mean that no draw repeated.
  EXPECT_EQ(seen.size(), 16u);
}

// NIST's GCM test case 14 (AES-256, zero key, zero nonce, one zero block): ciphertext then tag.
TEST(CryptoTest, AesGcmMatchesTheKnownVectorAndRefusesAnyChange) {
  const std::string key(32, '\0');
  const std::string nonce(12, '\0');
  const std::string plain(16, '\0');
  auto sealed = crypto::AesGcmSeal(key, nonce, "", plain);
  ASSERT_TRUE(sealed) << sealed.error().message;
  EXPECT_EQ(HexEncode(*sealed), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  auto opened = crypto::AesGcmOpen(key, nonce, "", *sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, plain);

  EXPECT_FALSE(crypto::AesGcmOpen(key, nonce, "aad", *sealed));
  EXPECT_FALSE(crypto::AesGcmOpen(std::string(32, '\x01'), nonce, "", *sealed));
  // The 16 bytes of ciphertext and the 16 of the tag each get one bit flipped in turn.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    std::string changed = *sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x80);
    EXPECT_FALSE(crypto::AesGcmOpen(key, nonce, "", changed)) << i;
  }
  // A 16-byte key would suit AES-128 but is refused here. The 15 bytes below are shorter than the
  // tag itself.
  EXPECT_FALSE(crypto::AesGcmSeal(std::string(16, 'k'), nonce, "", plain));
  EXPECT_FALSE(crypto::AesGcmOpen(key, nonce, "", std::string(15, 'x')));
}

TEST(CryptoTest, ConstantTimeEqualityComparesWholeValues) {
  EXPECT_TRUE(crypto::EqualConstantTime("", ""));
  EXPECT_TRUE(crypto::EqualConstantTime("abc", "abc"));
  EXPECT_FALSE(crypto::EqualConstantTime("abc", "abd"));
  EXPECT_FALSE(crypto::EqualConstantTime("abc", "ab"));
}

}  // namespace
}  // namespace velmora
