#pragma once
// The edge tab's arithmetic: where it stands along the panel's edge, its outline (square
// against the screen edge, rounded toward the middle of the screen), the colour of each row
// of its vertical gradient, and where its three dots and its chevron are drawn. All lengths
// are physical pixels: trunc(logical × scale), halvings truncated.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/monitors.h"
#include "core/ports/pointer.h"

namespace velmora::shell {

inline constexpr int kTabMargin = 24;        // from the work area's top or bottom, logical
inline constexpr int kTabCornerRadius = 9;   // of the rounded end, logical
inline constexpr int kTabHoverDelayMs = 350;  // resting on the tab this long opens the panel

struct TabLayout {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t radius = 0;  // of the rounded end
  std::string side;         // "left" or "right"
  double scale = 1.0;       // the one used, never 0 or below
  friend bool operator==(const TabLayout&, const TabLayout&) = default;
};

// The tab `width` × `height` logical pixels on the work area's edge: "left" exactly puts it
// on the left, anything else on the right; `pos` "top" and "bottom" put it a margin from
// that end, anything else centres it. A scale of 0 or below counts as 1.
TabLayout LayOutTab(const platform::Rect& work, std::string_view side, std::string_view pos, int width, int height,
                    double scale);

// The tab's outline inside its w × h window as rectangles (Right and Bottom exclusive) whose
// union is the shape: the end facing the middle of the screen has its two corners rounded
// with radius r (at least 1, at most w), the end against the screen edge is square.
std::vector<platform::Rect> TabOutline(std::int32_t w, std::int32_t h, std::int32_t r, std::string_view side);

// Colours are packed 0x00BBGGRR (red in the lowest byte).
// Each of the three bytes trunc(a + (b − a) × f); the top byte 0.
std::uint32_t MixColor(std::uint32_t a, std::uint32_t b, double f);
// The gradient at t (clamped to 0..1) with the four stops at 0, 1/3, 2/3 and 1.
std::uint32_t GradientAt(const std::array<std::uint32_t, 4>& stops, double t);
// The colour of row i of a gradient `rows` high (row 0 the first stop, the last row the last).
std::uint32_t GradientRow(const std::array<std::uint32_t, 4>& stops, std::int32_t i, std::int32_t rows);

struct TabGlyphs {
  std::array<platform::Rect, 3> dots;     // white squares, top to bottom
  std::array<platform::Point, 3> chevron;  // a polyline: base, tip, base
  std::int32_t penWidth = 1;
};

// The three dots under the middle and the chevron above them, pointing toward the middle of
// the screen, in a w × h tab.
TabGlyphs TabGlyphsFor(std::int32_t w, std::int32_t h, std::string_view side, double scale);

}  // namespace velmora::shell
