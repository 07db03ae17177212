#pragma once
// Where the panel and its compact notification window stand on the screen, and the colours
// of the edge tab. Pure functions of the work area, the side and the display scale, so the
// placement rules are tested without a window system. Lengths are given in logical pixels
// and placed in physical ones: trunc(length × scale), the scale being DPI / 96.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/edge_tab.h"
#include "core/ports/monitors.h"

namespace velmora {

inline constexpr int kPanelWidth = 380;
inline constexpr int kNotifyWidth = 364;
inline constexpr int kNotifyMargin = 8;

// A window's position and size in physical pixels.
struct Bounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// DPI / 96; 1 when the DPI is reported as 0.
double ScaleForDpi(unsigned dpi);
// A logical length in physical pixels: the product truncated toward zero.
std::int32_t Physical(int logical, double scale);

// "left" exactly, else "right" (an empty or differently written side reads as the right).
std::string NormalSide(std::string_view side);

// The docked panel: full height of the work area, against its left or right edge.
Bounds PanelBoundsIn(const platform::Rect& work, std::string_view side, double scale, int width);
// The screen x of the panel's edge that faces the middle of the screen.
std::int32_t PanelInnerXIn(const platform::Rect& work, std::string_view side, double scale, int width);
// The compact notification window: in the bottom corner on the panel's side, a margin away
// from the work area's edges, no higher than the work area less two margins.
Bounds NotifyBoundsIn(const platform::Rect& work, std::string_view side, double scale, int width, int height);

// The work area of the monitor `id`; of the primary monitor when `id` is empty or names no
// monitor; nothing when there is no primary monitor either.
std::optional<platform::Rect> WorkAreaOf(const std::vector<platform::Monitor>& monitors, std::string_view id);

// The edge tab's four gradient stops for a theme, top to bottom, packed as 0x00BBGGRR.
std::array<std::uint32_t, 4> TabColors(std::string_view theme);

}  // namespace velmora
