// The Linux window's font list for the page: only the families the machine has, in the page's
// order.

#include "host/gtk/page_fonts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmora::gtk {
namespace {

TEST(PageFontsTest, NamesOnlyTheInstalledFamiliesInTheirOrder) {
  const struct {
    std::set<std::string> installed;
    const char* list;
  } cases[] = {
      {{"Inter", "Noto Sans", "DejaVu Sans", "Noto Color Emoji"},
       R"("Inter", "Noto Sans", "DejaVu Sans", "Velmora Symbols", "Noto Color Emoji", sans-serif)"},
      // A plain Debian desktop with the recommended fonts.
      {{"Inter", "DejaVu Sans", "Noto Color Emoji"},
       R"("Inter", "DejaVu Sans", "Velmora Symbols", "Noto Color Emoji", sans-serif)"},
      {{"Noto Sans"}, R"("Noto Sans", "Velmora Symbols", sans-serif)"},
      {{}, R"("Velmora Symbols", sans-serif)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageFontStyleSheet([&](const std::string& family) { return c.installed.contains(family); }),
              std::string("body { font-family: ") + c.list + " !important; }");
  }
}

TEST(PageFontsTest, FontconfigTellsInstalledFamiliesFromMissingOnes) {
  // The set-up script installs Inter, the panel's text font.
  EXPECT_TRUE(FontFamilyInstalled("Inter"));
  EXPECT_TRUE(FontFamilyInstalled("inter"));  // fontconfig compares names without case
  EXPECT_FALSE(FontFamilyInstalled("Velmora No Such Family"));
  EXPECT_FALSE(FontFamilyInstalled(""));
}

}  // namespace
}  // namespace velmora::gtk
