// The page's own addresses and the ones handed to the browser.

#include "host/gtk/app_uri.h"

#include <gtest/gtest.h>

namespace velmora::gtk {
namespace {

// A path comes back for scheme velmora and host app, in either letter case, with no user or port;
// nullopt marks a row that must be refused. A missing path reads as "/", the query and fragment
// are dropped, and %2F decodes to a plain slash, so a%2Fb gives "/a/b".
TEST(AppPathOfTest, DecodesThePathOfThePageOriginOnly) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"velmora://app/", "/"},
      {"velmora://app", "/"},
      {"velmora://app/index.html", "/index.html"},
      {"velmora://app/js/bridge.js?v=2#top", "/js/bridge.js"},
      {"VELMORA://APP/ops.js", "/ops.js"},
      {"velmora://app/tplfile/%D0%94%D0%BE%D0%B3.docx", "/tplfile/Дог.docx"},
      {"velmora://app/a%2Fb", "/a/b"},
      {"velmora://app/nul%00x", std::nullopt},
      {"velmora://other/index.html", std::nullopt},
      {"velmora://user@app/index.html", std::nullopt},
      {"velmora://app:8080/index.html", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://app/index.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(AppPathOf(c.uri), c.path);
    // The two functions must agree on each row: nul%00x has the right origin but no path, so it is
    // not an app address either.
    EXPECT_EQ(IsAppUri(c.uri), c.path.has_value());
  }
}

// The scheme decides, in either letter case. The page's own address is not external, and text
// without a scheme is refused.
TEST(IsExternalUriTest, OnlyWebAndMailAddresses) {
  EXPECT_TRUE(IsExternalUri("https://egrul.nalog.ru/"));
  EXPECT_TRUE(IsExternalUri("HTTP://example.com"));
  EXPECT_TRUE(IsExternalUri("mailto:a@b.ru"));
  EXPECT_FALSE(IsExternalUri("file:///home/u/a.docx"));
  EXPECT_FALSE(IsExternalUri("javascript:alert(1)"));
  EXPECT_FALSE(IsExternalUri("data:text/html,x"));
  EXPECT_FALSE(IsExternalUri("velmora://app/"));
  EXPECT_FALSE(IsExternalUri("no scheme"));
}

}  // namespace
}  // namespace velmora::gtk
