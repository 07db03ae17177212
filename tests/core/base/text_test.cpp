#include "core/base/text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TextTest, TrimRemovesAsciiAndUnicodeSpaces) {
  EXPECT_EQ(Trim("  Основной \t\n"), "Основной");
  EXPECT_EQ(Trim("\u00a0\u2003x\u3000"), "x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
}

TEST(TextTest, LowerCasesCyrillic) {
  EXPECT_EQ(ToLowerUtf8("ПРОВЕРКА Ёж ABC"), "проверка ёж abc");
}

TEST(TextTest, QuoteEscapesLikeAGoQuotedString) {
  EXPECT_EQ(Quote("Ctrl+Alt+P"), "\"Ctrl+Alt+P\"");
  EXPECT_EQ(Quote("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
  EXPECT_EQ(Quote("1x"), "\"1x\"");
  EXPECT_EQ(Quote(std::string("\x01", 1)), "\"\\x01\"");
}

TEST(TextTest, HexRoundTrip) {
  std::string out;
  EXPECT_EQ(HexEncode(std::string("\x00\xff\x10", 3)), "00ff10");
  ASSERT_TRUE(HexDecode("00FF10", out));
  EXPECT_EQ(out, std::string("\x00\xff\x10", 3));
  EXPECT_FALSE(HexDecode("0", out));
  EXPECT_FALSE(HexDecode("zz", out));
}

}  // namespace
}  // namespace velmora
