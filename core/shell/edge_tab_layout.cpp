/*
 * Turns logical tab sizes into pixel rectangles, row colours and glyph points by plain arithmetic,
 * keeping nothing between calls. LayOutTab works in the coordinates of the work area, while
 * TabOutline and TabGlyphsFor count from the tab's own top left corner. For the gradient,
 * GradientRow turns a row into a position, GradientAt picks the two stops around it and MixColor
 * blends them byte by byte.
 */
#include "core/shell/edge_tab_layout.h"

#include <algorithm>
#include <cmath>

namespace velmora::shell {

namespace {

std::int32_t scaled(int logical, double scale) { return static_cast<std::int32_t>(logical * scale); }

}  // namespace

TabLayout LayOutTab(const platform::Rect& work, std::string_view side, std::string_view pos, int width, int height,
                    double scale) {
  // Written as a negation so that a NaN scale also becomes 1.
  if (!(scale > 0)) scale = 1.0;
  TabLayout t;
  t.scale = scale;
  t.w = scaled(width, scale);
  t.h = scaled(height, scale);
  t.radius = scaled(kTabCornerRadius, scale);
  const std::int32_t m = scaled(kTabMargin, scale);
  t.side = side == "left" ? "left" : "right";
  t.x = t.side == "left" ? work.Left : work.Right - t.w;
  if (pos == "top") {
    t.y = work.Top + m;
  } else if (pos == "bottom") {
    t.y = work.Bottom - t.h - m;
  } else {
    // A work area from 0 to 1040 and a tab 120 high give y = 460.
    t.y = work.Top + (work.Bottom - work.Top - t.h) / 2;
  }
  return t;
}

std::vector<platform::Rect> TabOutline(std::int32_t w, std::int32_t h, std::int32_t r, std::string_view side) {
  std::vector<platform::Rect> rects;
  if (w < 1 || h < 1) return rects;
  // w is at least 1 here, so the result stays within 1..w.
  r = std::min(std::max(r, 1), w);
  // A tab lower than its two corners takes corners only half its height.
  const double radius = std::min<double>(r, h / 2.0);
  const bool left = side == "left";
  for (std::int32_t y = 0; y < h; ++y) {
    // Distance of the row's middle from the nearer corner circle's centre row.
    const double fromTop = radius - (y + 0.5);
    const double fromBottom = (y + 0.5) - (h - radius);
    // Zero for rows between the two corners, which therefore keep the full width.
    const double dy = std::max({fromTop, fromBottom, 0.0});
    // With radius 9 in a tall tab, row 0 has dy = 8.5 and an inset of 9 - sqrt(8.75), rounded to
    // 6.
    const auto inset = static_cast<std::int32_t>(std::lround(radius - std::sqrt(radius * radius - dy * dy)));
    const platform::Rect row = left ? platform::Rect{0, y, w - inset, y + 1} : platform::Rect{inset, y, w, y + 1};
    // Rows of equal width make one rectangle.
    if (!rects.empty() && rects.back().Left == row.Left && rects.back().Right == row.Right &&
        rects.back().Bottom == y) {
      rects.back().Bottom = y + 1;
    } else {
      rects.push_back(row);
    }
  }
  return rects;
}

std::uint32_t MixColor(std::uint32_t a, std::uint32_t b, double f) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = (a >> shift) & 0xFF;
    const double cb = (b >> shift) & 0xFF;
    out |= (static_cast<std::uint32_t>(ca + (cb - ca) * f) & 0xFF) << shift;
  }
  return out;
}

std::uint32_t GradientAt(const std::array<std::uint32_t, 4>& stops, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double v = 3 * t;
  // At t = 1, v is 3; the cap keeps k + 1 within the four stops and blends the last pair with f =
  // 1.
  const int k = std::min(static_cast<int>(v), 2);
  return MixColor(stops[k], stops[k + 1], v - k);
}

std::uint32_t GradientRow(const std::array<std::uint32_t, 4>& stops, std::int32_t i, std::int32_t rows) {
  // A single row would divide by zero, so it takes the first stop.
  const double t = rows > 1 ? static_cast<double>(i) / (rows - 1) : 0.0;
  return GradientAt(stops, t);
}

TabGlyphs TabGlyphsFor(std::int32_t w, std::int32_t h, std::string_view side, double scale) {
  TabGlyphs g;
  const std::int32_t cx = w / 2;
  const std::int32_t cy = h / 2;
  // The minimum keeps the dots visible at small scales; at scale 1 they are 3 pixels wide with
  // tops at cy, cy + 5 and cy + 10.
  const std::int32_t s = std::max(scaled(3, scale), 2);
  const std::int32_t gap = scaled(5, scale);
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::int32_t left = cx - s / 2;
    const std::int32_t top = cy + i * gap;
    g.dots[i] = {left, top, left + s, top + s};
  }
  g.penWidth = std::max(scaled(2, scale), 1);
  const std::int32_t a = scaled(4, scale);
  const std::int32_t half = a / 2;
  const std::int32_t y0 = cy - scaled(14, scale);
  // The chevron points toward the middle of the screen: right from a left tab, left from a right one.
  const bool left = side == "left";
  const std::int32_t base = left ? cx - half : cx + half;
  const std::int32_t tip = left ? cx + half : cx - half;
  // At scale 1 the polyline runs from cy - 18 to cy - 10, clear of the dots that start at cy.
  g.chevron = {platform::Point{base, y0 - a}, platform::Point{tip, y0}, platform::Point{base, y0 + a}};
  return g;
}

}  // namespace velmora::shell
