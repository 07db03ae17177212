#pragma once
// The edge tab: the small handle at the screen edge that stands for the collapsed panel. The
// core decides where it goes and how it looks; the desktop draws it.

#include <array>
#include <cstdint>
#include <string>

#include "core/ports/monitors.h"

namespace velmora {

// The tab's size in logical pixels.
inline constexpr int kTabWidth = 18;
inline constexpr int kTabHeight = 150;

// Where and how the edge tab is drawn.
struct TabPlacement {
  platform::Rect work;  // work area of the panel's monitor
  std::string side;     // "left" or "right"
  std::string pos;      // the setting TabPos: "top", "center" or "bottom"
  int width = kTabWidth;    // logical pixels
  int height = kTabHeight;  // logical pixels
  double scale = 1.0;
  std::array<std::uint32_t, 4> colors{};  // TabColors of the theme
  bool hoverOpens = true;                 // false when the tab opens on a click only
};

// The edge tab as the panel drives it. Thread contract: any thread; the tab's own thread
// carries the work out.
class EdgeTab {
 public:
  virtual ~EdgeTab() = default;
  virtual void Hide() = 0;
  // Shows the tab at the edge as described, moving and repainting it as needed.
  virtual void ShowAt(const TabPlacement& placement) = 0;
};

}  // namespace velmora
