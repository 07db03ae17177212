/*
 * Fills in monitor labels and a missing primary mark, and cuts the desktop's work area down to one
 * monitor.
 */
#include "core/shell/monitor_list.h"

#include <algorithm>

#include <fmt/format.h>

namespace velmora::shell {

void LabelMonitors(std::vector<platform::Monitor>& monitors) {
  int n = 0;
  for (platform::Monitor& m : monitors) {
    // Assigning afresh keeps a repeated call from piling up suffixes; the primary mark must
    // already be set.
    m.Label = fmt::format("Монитор {} — {}×{}", ++n, m.Full.Right - m.Full.Left, m.Full.Bottom - m.Full.Top);
    if (m.Primary) m.Label += " (основной)";
  }
}

void EnsurePrimary(std::vector<platform::Monitor>& monitors) {
  if (monitors.empty()) return;
  if (std::ranges::none_of(monitors, &platform::Monitor::Primary)) monitors.front().Primary = true;
}

platform::Rect WorkOnMonitor(const platform::Rect& desktopWork, const platform::Rect& full) {
  const platform::Rect r{std::max(desktopWork.Left, full.Left), std::max(desktopWork.Top, full.Top),
                         std::min(desktopWork.Right, full.Right), std::min(desktopWork.Bottom, full.Bottom)};
  // Rectangles that merely touch have no area in common and count as not overlapping.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return full;
  return r;
}

}  // namespace velmora::shell
