// The edge tab's placement, outline, gradient and glyphs.

#include <gtest/gtest.h>

#include "core/app/panel_geometry.h"
#include "core/shell/edge_tab_layout.h"

namespace velmora::shell {
namespace {

using platform::Point;
using platform::Rect;

const Rect kWork{0, 0, 1920, 1040};

TEST(EdgeTabLayout, PositionAlongTheEdge) {
  struct Case {
    const char* side;
    const char* pos;
    double scale;
    TabLayout want;
  };
  const Case cases[] = {
      {"right", "center", 1.0, {1902, 445, 18, 150, 9, "right", 1.0}},
      {"right", "top", 1.0, {1902, 24, 18, 150, 9, "right", 1.0}},
      {"right", "bottom", 1.0, {1902, 866, 18, 150, 9, "right", 1.0}},
      {"left", "top", 1.5, {0, 36, 27, 225, 13, "left", 1.5}},
      // Only "top" and "bottom" move the tab to an end.
      {"right", "", 1.0, {1902, 445, 18, 150, 9, "right", 1.0}},
      {"right", "Top", 1.0, {1902, 445, 18, 150, 9, "right", 1.0}},
      {"right", "middle", 1.0, {1902, 445, 18, 150, 9, "right", 1.0}},
      // Only "left" exactly is the left side.
      {"LEFT", "top", 1.0, {1902, 24, 18, 150, 9, "right", 1.0}},
      // A scale of 0 or below lays the tab out at scale 1.
      {"right", "top", 0.0, {1902, 24, 18, 150, 9, "right", 1.0}},
      {"right", "top", -2.0, {1902, 24, 18, 150, 9, "right", 1.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayOutTab(kWork, c.side, c.pos, kTabWidth, kTabHeight, c.scale), c.want)
        << c.side << " " << c.pos << " " << c.scale;
  }
  // A work area away from the origin (a second monitor).
  EXPECT_EQ(LayOutTab({1920, 100, 3840, 1180}, "left", "bottom", kTabWidth, kTabHeight, 1.0),
            (TabLayout{1920, 1006, 18, 150, 9, "left", 1.0}));
}

// The rows the outline covers, as [left, right) per row.
std::vector<std::pair<int, int>> rows(const std::vector<Rect>& outline, int h) {
  std::vector<std::pair<int, int>> out(h, {0, 0});
  for (const Rect& r : outline)
    for (int y = r.Top; y < r.Bottom; ++y) out[y] = {r.Left, r.Right};
  return out;
}

TEST(EdgeTabLayout, OutlineIsRoundedTowardTheMiddleAndSquareAtTheEdge) {
  const int w = 18, h = 150;
  const auto right = rows(TabOutline(w, h, 9, "right"), h);
  const auto left = rows(TabOutline(w, h, 9, "left"), h);
  // Middle rows span the whole width.
  EXPECT_EQ(right[75], (std::pair{0, 18}));
  EXPECT_EQ(left[75], (std::pair{0, 18}));
  // The ends are rounded on the inner side only, narrowing toward the first and last rows,
  // and symmetric top to bottom.
  EXPECT_EQ(right[0].second, 18);
  EXPECT_GT(right[0].first, 4);
  EXPECT_EQ(left[0].first, 0);
  EXPECT_EQ(left[0].second, 18 - right[0].first);
  for (int y = 0; y < 9; ++y) {
    EXPECT_GE(right[y].first, right[y + 1].first) << y;
    EXPECT_EQ(right[y], right[h - 1 - y]) << y;
  }
  EXPECT_EQ(right[9], (std::pair{0, 18}));
  // Rows of equal width are merged.
  EXPECT_LT(TabOutline(w, h, 9, "right").size(), 20u);
}

TEST(EdgeTabLayout, OutlineOfDegenerateSizes) {
  EXPECT_TRUE(TabOutline(0, 150, 9, "right").empty());
  EXPECT_TRUE(TabOutline(18, 0, 9, "right").empty());
  // A radius wider than the tab is cut to its width; a tab lower than its corners still has
  // every row covered.
  const auto low = rows(TabOutline(18, 4, 40, "right"), 4);
  for (const auto& [l, r] : low) EXPECT_LT(l, r);
}

TEST(EdgeTabLayout, GradientTruncatesEachChannel) {
  const auto stops = TabColors("dark");
  EXPECT_EQ(GradientRow(stops, 0, 150), 0x00FA7C5Bu);    // #5B7CFA
  EXPECT_EQ(GradientRow(stops, 149, 150), 0x00FA7C5Bu);
  EXPECT_EQ(GradientRow(stops, 49, 150), 0x00FE5C7Bu);   // #7B5CFE, just before the second stop
  EXPECT_EQ(GradientRow(stops, 50, 150), 0x00FE5C7Bu);   // and just after it
  EXPECT_EQ(GradientAt(stops, 1.0 / 3), stops[1]);
  EXPECT_EQ(GradientAt(stops, -1), stops[0]);
  EXPECT_EQ(GradientAt(stops, 7), stops[3]);
  EXPECT_EQ(MixColor(0x00000000, 0x00FFFFFF, 0.5), 0x007F7F7Fu);
  EXPECT_EQ(MixColor(0x00FF0000, 0x000000FF, 0.0), 0x00FF0000u);
}

TEST(EdgeTabLayout, GlyphsAtScaleOneOnTheRight) {
  const TabGlyphs g = TabGlyphsFor(18, 150, "right", 1.0);
  EXPECT_EQ(g.dots[0], (Rect{8, 75, 11, 78}));
  EXPECT_EQ(g.dots[1], (Rect{8, 80, 11, 83}));
  EXPECT_EQ(g.dots[2], (Rect{8, 85, 11, 88}));
  EXPECT_EQ(g.chevron[0], (Point{11, 57}));
  EXPECT_EQ(g.chevron[1], (Point{7, 61}));
  EXPECT_EQ(g.chevron[2], (Point{11, 65}));
  EXPECT_EQ(g.penWidth, 2);
}

TEST(EdgeTabLayout, GlyphsPointRightOnTheLeftAndGrowWithTheScale) {
  const TabGlyphs g = TabGlyphsFor(27, 225, "left", 1.5);
  // cx 13, cy 112; dots 4 wide, 7 apart; chevron a 6, half 3, y0 112 − 21.
  EXPECT_EQ(g.dots[0], (Rect{11, 112, 15, 116}));
  EXPECT_EQ(g.dots[2], (Rect{11, 126, 15, 130}));
  EXPECT_EQ(g.chevron[0], (Point{10, 85}));
  EXPECT_EQ(g.chevron[1], (Point{16, 91}));
  EXPECT_EQ(g.chevron[2], (Point{10, 97}));
  EXPECT_EQ(g.penWidth, 3);
  // Small scales keep the dots at 2 pixels and the pen at 1.
  const TabGlyphs small = TabGlyphsFor(9, 75, "right", 0.5);
  EXPECT_EQ(small.dots[0].Right - small.dots[0].Left, 2);
  EXPECT_EQ(small.penWidth, 1);
}

}  // namespace
}  // namespace velmora::shell
