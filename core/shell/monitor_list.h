#pragma once
// The monitor list as the settings show it: labels by position, a primary monitor, and the
// work area each monitor gets from the desktop's one work-area rectangle.

#include <vector>

#include "core/ports/monitors.h"

namespace velmora::shell {

// Labels each monitor by its place in the list, counting from 1: "Монитор %d — %d×%d" with
// the whole area's width and height, and " (основной)" after the primary one's.
void LabelMonitors(std::vector<platform::Monitor>& monitors);

// A desktop that names no primary monitor treats its first one as primary.
void EnsurePrimary(std::vector<platform::Monitor>& monitors);

// The part of the desktop's work area that lies on the monitor `full`; the whole monitor
// when they do not overlap (a work area that does not reach a monitor leaves it whole).
platform::Rect WorkOnMonitor(const platform::Rect& desktopWork, const platform::Rect& full);

}  // namespace velmora::shell
