/*
 * Checks the text helpers by exact results: trimming and lower case for UTF-8, quoting for
 * messages, and the hex and Base64 codecs. Both decoders return an error for malformed input
 * instead of a partial result. Where a sample holds a NUL, its length is given explicitly, because
 * a plain literal would be cut there.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TextTest, TrimRemovesAsciiAndUnicodeSpaces) {
  EXPECT_EQ(Trim("  Основной \t\n"), "Основной");
  // These spaces take two or three bytes in UTF-8 and must be removed whole.
  EXPECT_EQ(Trim("\u00a0\u2003x\u3000"), "x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
}

TEST(TextTest, LowerCasesCyrillic) {
  EXPECT_EQ(ToLowerUtf8("ПРОВЕРКА Ёж ABC"), "проверка ёж abc");
}

// A default string_view has a null data pointer and size 0, unlike an empty literal.
TEST(TextTest, LowerCasingAnEmptyViewWithoutStorageGivesEmptyText) {
  EXPECT_EQ(ToLowerUtf8(std::string_view()), "");
}

// A single letter before the colon is a Windows drive, as in C:\dir. A slash or a space before the
// colon, or a leading digit, rules a scheme out too.
TEST(TextTest, AddressSchemesAreTwoCharactersOrMore) {
  for (const char* yes : {"https://x", "http:", "mailto:a@b", "svn+ssh://h", "x-app.v2:rest"})
    EXPECT_TRUE(HasURIScheme(yes)) << yes;
  for (const char* no : {"C:\\dir", "/abs/path", "relative/a:b", "1http://x", ":x", "", "no colon", "ht tp://x"})
    EXPECT_FALSE(HasURIScheme(no)) << no;
}

TEST(TextTest, QuoteEscapesLikeAGoQuotedString) {
  EXPECT_EQ(Quote("Ctrl+Alt+P"), "\"Ctrl+Alt+P\"");
  EXPECT_EQ(Quote("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
  EXPECT_EQ(Quote("1x"), "\"1x\"");
  EXPECT_EQ(Quote(std::string("\x01", 1)), "\"\\x01\"");
}

// A Windows path in a message read with its backslashes doubled ("C:\\Users\\…").
TEST(TextTest, QuoteVerbatimKeepsAPathAsWrittenAndEscapesOnlyControls) {
  EXPECT_EQ(QuoteVerbatim("C:\\Users\\Анна\\календарь.json"), "\"C:\\Users\\Анна\\календарь.json\"");
  // Inner quotes stay unescaped, so the result is meant for reading and cannot be parsed back
  // reliably.
  EXPECT_EQ(QuoteVerbatim("/home/анна/\"кавычки\""), "\"/home/анна/\"кавычки\"\"");
  EXPECT_EQ(QuoteVerbatim(std::string("a\0b\nc\x7f", 6)), "\"a\\x00b\\nc\\x7f\"");
  // The message shows the path in the verbatim form: single backslashes, with the NUL written as
  // \x00.
  EXPECT_EQ(RefuseNul(std::string("C:\\dir\0x", 8), "путь").error().message,
            "путь содержит нулевой символ: \"C:\\dir\\x00x\"");
}

TEST(TextTest, HexRoundTrip) {
  EXPECT_EQ(HexEncode(std::string("\x00\xff\x10", 3)), "00ff10");
  // Decoding takes capital digits, while encoding writes small ones.
  const auto out = HexDecode("00FF10");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, std::string("\x00\xff\x10", 3));
  EXPECT_FALSE(HexDecode("0"));
  EXPECT_FALSE(HexDecode("zz"));
}

TEST(TextTest, Base64RoundTripAndStrictDecoding) {
  // RFC 4648 test vectors.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    const auto out = Base64Decode(encoded);
    ASSERT_TRUE(out) << encoded;
    EXPECT_EQ(*out, plain);
  }
  const std::string bytes("\x00\xff\xfe\x3f", 4);
  const auto out = Base64Decode(Base64Encode(bytes));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, bytes);
  EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
  // "Zh==" would give the same byte as "Zg==" but leaves non-zero bits unused. Refusing it, like
  // "Zm9=" and "+/9=", leaves one accepted spelling for those bytes.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "=Zg=", "Zm9-", "Zh==", "Zm9=", "+/9="})
    EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace velmora
