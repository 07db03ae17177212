/*
 * Checks the tests a local HTTP server applies to a request: its Host and Origin headers against
 * the server's own port, and its token against the expected one. The token travels in a cookie
 * whose name holds the port, and is found by that name in the Cookie header. The functions are
 * called with plain values and share no state, so the cases need no running server.
 */
#include "host/serve/access.h"

#include <gtest/gtest.h>

#include <regex>

namespace velmora::serve {
namespace {

TEST(AccessTest, OnlyTheServersOwnHostIsAllowed) {
  struct Case {
    const char* host;
    bool allowed;
  };
  // The whole text must match, port included: a name that only begins with an allowed host is
  // refused.
  const Case cases[] = {
      {"127.0.0.1:8123", true},
      {"localhost:8123", true},
      {"127.0.0.1", false},
      {"localhost", false},
      {"127.0.0.1:8124", false},
      {"evil.example:8123", false},
      {"localhost.evil.example:8123", false},
      {"127.0.0.1:8123.evil.example", false},
      {"[::1]:8123", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostAllowed(c.host, 8123), c.allowed) << c.host;
}

TEST(AccessTest, OnlyTheServersOwnOriginIsAllowed) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  // An origin has no path, so even a trailing slash is refused. Browsers send "null" for an opaque
  // origin, such as a sandboxed frame's.
  const Case cases[] = {
      {"http://127.0.0.1:8123", true},
      {"http://localhost:8123", true},
      {"https://127.0.0.1:8123", false},
      {"http://127.0.0.1:8124", false},
      {"http://127.0.0.1:8123/", false},
      {"http://evil.example", false},
      {"null", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OriginAllowed(c.origin, 8123), c.allowed) << c.origin;
}

TEST(AccessTest, TokensMatchOnlyExactly) {
  EXPECT_TRUE(TokenMatches("abc123", "abc123"));
  EXPECT_FALSE(TokenMatches("abc124", "abc123"));
  EXPECT_FALSE(TokenMatches("abc12", "abc123"));
  EXPECT_FALSE(TokenMatches("abc1234", "abc123"));
  EXPECT_FALSE(TokenMatches("", ""));  // a server without a token admits nobody
}

TEST(AccessTest, CookieValueIsFoundAmongOthers) {
  EXPECT_EQ(CookieValue("velmora_token_1=abc", "velmora_token_1"), "abc");
  EXPECT_EQ(CookieValue("a=1; velmora_token_1=abc; b=2", "velmora_token_1"), "abc");
  EXPECT_EQ(CookieValue("a=1;velmora_token_1 = abc ", "velmora_token_1"), "abc");
  // Names are compared whole, neither as a tail nor as a beginning.
  EXPECT_EQ(CookieValue("xvelmora_token_1=abc; velmora_token_10=def", "velmora_token_1"), std::nullopt);
  EXPECT_EQ(CookieValue("flag; velmora_token_1=", "velmora_token_1"), "");
  EXPECT_EQ(CookieValue("", "velmora_token_1"), std::nullopt);
  // Browsers do not separate cookies by port, so the name must.
  EXPECT_EQ(TokenCookieName(8123), "velmora_token_8123");
}

TEST(AccessTest, EachTokenIsFreshAnd64HexDigits) {
  const auto a = NewToken();
  const auto b = NewToken();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{64}"))) << *a;
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace velmora::serve
