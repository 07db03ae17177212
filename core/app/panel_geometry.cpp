/*
 * Computes window rectangles from a work area, a side and a scale, and picks monitors and tab
 * colours. Lengths are converted by Physical before they are combined, so the panel's bounds and
 * its inner edge truncate alike and meet on the same pixel. Any side other than "left" is treated
 * as right.
 */
#include "core/app/panel_geometry.h"

#include <algorithm>

namespace velmora {

namespace {

// Swaps the red and blue bytes of a 0xRRGGBB value: 0xF7C948 becomes 0x48C9F7.
constexpr std::uint32_t rgb(std::uint32_t hex) {
  const std::uint32_t r = (hex >> 16) & 0xFF, g = (hex >> 8) & 0xFF, b = hex & 0xFF;
  return r | (g << 8) | (b << 16);
}

bool onLeft(std::string_view side) { return side == "left"; }

}  // namespace

double ScaleForDpi(unsigned dpi) { return dpi == 0 ? 1.0 : static_cast<double>(dpi) / 96.0; }

std::int32_t Physical(int logical, double scale) { return static_cast<std::int32_t>(logical * scale); }

std::string NormalSide(std::string_view side) { return onLeft(side) ? "left" : "right"; }

Bounds PanelBoundsIn(const platform::Rect& work, std::string_view side, double scale, int width) {
  const std::int32_t w = Physical(width, scale);
  return {onLeft(side) ? work.Left : work.Right - w, work.Top, w, work.Bottom - work.Top};
}

std::int32_t PanelInnerXIn(const platform::Rect& work, std::string_view side, double scale, int width) {
  const std::int32_t w = Physical(width, scale);
  return onLeft(side) ? work.Left + w : work.Right - w;
}

// With a work area of 1920 by 1040 at the origin, the right side, scale 1.5 and a size of 364 by
// 200, the margin is 12 and the result is x 1362, y 728, 546 by 300. A height of 800 would need
// 1200 pixels, so it is cut to 1016 and y becomes 12.
Bounds NotifyBoundsIn(const platform::Rect& work, std::string_view side, double scale, int width, int height) {
  const std::int32_t m = Physical(kNotifyMargin, scale);
  const std::int32_t w = Physical(width, scale);
  const std::int32_t h = std::min(Physical(height, scale), (work.Bottom - work.Top) - 2 * m);
  const std::int32_t x = onLeft(side) ? work.Left + m : work.Right - w - m;
  return {x, work.Bottom - h - m, w, h};
}

std::optional<platform::Rect> WorkAreaOf(const std::vector<platform::Monitor>& monitors, std::string_view id) {
  if (!id.empty()) {
    for (const auto& m : monitors)
      if (m.ID == id) return m.Work;
  }
  for (const auto& m : monitors)
    if (m.Primary) return m.Work;
  return std::nullopt;
}

// An unknown theme gets the last set. Each set starts and ends with the same colour.
std::array<std::uint32_t, 4> TabColors(std::string_view theme) {
  if (theme == "gold") return {rgb(0xF7C948), rgb(0xE8A13C), rgb(0xB97C1E), rgb(0xF7C948)};
  if (theme == "sunset") return {rgb(0xFF7E5F), rgb(0xE0509E), rgb(0xFEB47B), rgb(0xFF7E5F)};
  if (theme == "emerald") return {rgb(0x3ECF8E), rgb(0x0FA968), rgb(0x1DE9B6), rgb(0x3ECF8E)};
  return {rgb(0x5B7CFA), rgb(0x7C5CFF), rgb(0x4DD0E1), rgb(0x5B7CFA)};
}

}  // namespace velmora
