#pragma once
// The native panel window as the core drives it: styled, placed in the topmost band, shown
// and hidden without ever taking the keyboard focus from the user's work. The geometry is
// computed by the core; these calls only carry it out.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velmora::platform {

// Thread contract: every method may be called from any thread (the panel operations run on
// the host's workers, the edge watcher's and the hotkey's threads); an implementation hands
// the work to its GUI thread and returns without waiting for the page. Failures of the
// window system are ignored.
class PanelWindow {
 public:
  virtual ~PanelWindow() = default;
  // Removes the window from the task bar and the window switcher.
  virtual void ApplyToolWindowStyle() = 0;
  // The window's DPI (96 at scale 1); 0 when the system does not report one.
  virtual unsigned Dpi() = 0;
  // Moves and sizes the window (physical pixels), keeps it topmost, does not activate it.
  virtual void SetBoundsTopmost(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  // Shows the window topmost where it stands, without activating it.
  virtual void ShowNoActivate() = 0;
  // Hides the window.
  virtual void Hide() = 0;
  // Whether the window is shown now.
  virtual bool IsVisible() = 0;
};

// Thread contract: called from the App's window set-up thread only.
class WindowFinder {
 public:
  virtual ~WindowFinder() = default;
  // The top-level window titled `title` if it exists now, else nullptr (the caller polls).
  virtual std::unique_ptr<PanelWindow> Find(std::string_view title) = 0;
};

}  // namespace velmora::platform
