/*
 * Asks Windows for the desktop's monitors and for the primary work area, both as edges (left, top,
 * right, bottom). EnumMonitors hands its list to the enumeration callback as a plain integer, then
 * lets the shell helpers settle the primary monitor and the labels.
 */
#include "platform/windows/monitors.h"

#include <windows.h>

#include "core/base/windows_text.h"
#include "core/shell/monitor_list.h"

namespace velmora::windows_platform {

namespace {

platform::Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& list = *reinterpret_cast<std::vector<platform::Monitor>*>(data);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  // TRUE keeps the enumeration going: a monitor that cannot be described is left out, and the
  // others still arrive.
  if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
  platform::Monitor m;
  m.ID = windows::Narrow(info.szDevice);
  m.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  m.Work = toRect(info.rcWork);
  m.Full = toRect(info.rcMonitor);
  list.push_back(std::move(m));
  return TRUE;
}

}  // namespace

std::vector<platform::Monitor> WindowsMonitors::EnumMonitors() {
  std::vector<platform::Monitor> list;
  ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
  shell::EnsurePrimary(list);
  shell::LabelMonitors(list);
  return list;
}

platform::Rect WindowsMonitors::WorkArea() {
  RECT r{};
  // The fallback is the whole primary screen, with the strip under the task bar included.
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  return toRect(r);
}

}  // namespace velmora::windows_platform
