#pragma once
// The panel's native window as the core drives it (platform::PanelWindow), and the finder the
// App's window set-up polls for it. The window itself is the host's; these calls only place,
// show and hide it.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/ports/panel_window.h"

namespace velmora::windows_platform {

// Thread contract: any thread. Placing, showing and hiding from another thread are posted to
// the window's thread in the order called and return at once; IsVisible answers what that
// thread has carried out so far.
class WindowsPanelWindow final : public platform::PanelWindow {
 public:
  explicit WindowsPanelWindow(HWND window) : window_(window) {}

  // Clears WS_EX_APPWINDOW and sets WS_EX_TOOLWINDOW: no task bar button, no Alt+Tab entry.
  void ApplyToolWindowStyle() override;
  // GetDpiForWindow: per monitor, since the process is per-monitor DPI aware.
  unsigned Dpi() override;
  // SetWindowPos in the topmost band with SWP_NOACTIVATE.
  void SetBoundsTopmost(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  // SetWindowPos in the topmost band, neither moved nor sized nor activated, shown.
  void ShowNoActivate() override;
  void Hide() override;
  bool IsVisible() override;

 private:
  HWND window_;
};

// Finds the panel among this process's own top-level windows of the panel's class: a window
// of another program that happens to carry the same title is never taken over.
// Thread contract: any thread.
class WindowsWindowFinder final : public platform::WindowFinder {
 public:
  explicit WindowsWindowFinder(std::wstring windowClass) : class_(std::move(windowClass)) {}
  std::unique_ptr<platform::PanelWindow> Find(std::string_view title) override;

 private:
  std::wstring class_;
};

}  // namespace velmora::windows_platform
