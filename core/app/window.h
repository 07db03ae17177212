#pragma once
// The panel window: which monitor and side it belongs to, and the two geometries it takes
// there (the docked panel and the compact notification window), carried out by the native
// window. Every placement reads the work area and the scale afresh, so a change of monitors,
// work area or DPI is picked up by the next call.

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/app/panel_geometry.h"
#include "core/base/result.h"
#include "core/ports/monitors.h"
#include "core/ports/panel_window.h"

namespace velmora {

// Thread contract: every method may be called from any thread. The Window's own lock guards
// the monitor and side only; it is never taken while the App's settings lock is held.
class Window {
 public:
  Window(std::unique_ptr<platform::PanelWindow> native, platform::Monitors& monitors);

  // Stores the monitor id (empty: the primary monitor) and the side ("left" exactly, else "right").
  void SetPlacement(const std::string& monitorID, std::string_view side);
  // The monitor id and the side, read together.
  [[nodiscard]] std::pair<std::string, std::string> placement() const;
  [[nodiscard]] std::string Side() const;
  // The work area of the panel's monitor (see WorkAreaOf), else the system's work area.
  platform::Rect WorkRect();
  // The window's DPI / 96, or 1.
  double DPIScale();

  void ApplyToolWindowStyle();
  // Places the window as the docked panel `width` logical pixels wide; does not show it.
  void PanelBounds(int width);
  // Places the window as the compact notification window; does not show it.
  void NotifyBounds(int width, int height);
  void ShowNoActivate();
  void Hide();
  bool IsVisible();

 private:
  void apply(const Bounds& b);

  std::unique_ptr<platform::PanelWindow> native_;
  platform::Monitors& monitors_;
  mutable std::mutex mu_;
  std::string monitorID_;    // guarded by mu_
  std::string side_ = "right";  // guarded by mu_
};

// Looks the window up by title every `poll` until `timeout` has passed; "окно %q не
// найдено" then, or within one poll of `stop` being requested.
Result<std::unique_ptr<Window>> FindWindow(platform::WindowFinder& finder, platform::Monitors& monitors,
                                           std::string_view title, std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds poll, std::stop_token stop);

}  // namespace velmora
