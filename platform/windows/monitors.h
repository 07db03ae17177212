#pragma once
// The monitors of the Windows desktop (EnumDisplayMonitors with GetMonitorInfoW): each with
// its own work area, the primary one as the system names it. Every question asks the system
// afresh, so a monitor plugged in or a task bar moved is seen at the next one.

#include <vector>

#include "core/ports/monitors.h"

namespace velmora::windows_platform {

// Thread contract: any thread, any number at once; nothing is kept between calls.
class WindowsMonitors final : public platform::Monitors {
 public:
  // In the system's order, labelled; ids are the device names ("\\.\DISPLAY1"), which stay
  // with an output while it is connected. The first one is taken as primary when the system
  // names none.
  std::vector<platform::Monitor> EnumMonitors() override;
  // The primary monitor's work area (SPI_GETWORKAREA).
  platform::Rect WorkArea() override;
};

}  // namespace velmora::windows_platform
