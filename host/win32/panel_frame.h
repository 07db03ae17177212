#pragma once
// The panel's own window on Windows ("Velmora", class "VelmoraPanel"): a frameless popup in
// the topmost band, 380 × 760, created hidden, whose close request only hides it; the web
// view fills it. It tells the host when the monitors, the work area or its DPI changed, so
// the panel is placed afresh, when its size or visibility changed, and runs tasks other
// threads hand to the GUI thread.

#include <windows.h>

#include <functional>

namespace velmora::host::win32 {

inline constexpr wchar_t kPanelClass[] = L"VelmoraPanel";
inline constexpr wchar_t kPanelTitle[] = L"Velmora";

// Thread contract: built, used and destroyed on the thread that runs its messages (the
// program's main thread); the callbacks run there and must return at once. PostTask may be
// called from any thread.
class PanelFrame {
 public:
  // Creates the window, hidden. window() is nullptr when the system refused it.
  explicit PanelFrame(std::function<void()> onDesktopChanged);
  ~PanelFrame();
  PanelFrame(const PanelFrame&) = delete;
  PanelFrame& operator=(const PanelFrame&) = delete;

  [[nodiscard]] HWND window() const { return window_; }

  // The client area's new rectangle after each change of size.
  void OnResized(std::function<void(const RECT&)> onResized) { onResized_ = std::move(onResized); }
  // The window was shown (true) or hidden (false).
  void OnShown(std::function<void(bool)> onShown) { onShown_ = std::move(onShown); }

  // Runs `task` on the window's thread; false (and the task is dropped) when the window is
  // gone.
  bool PostTask(std::function<void()> task);

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::function<void()> onDesktopChanged_;
  std::function<void(const RECT&)> onResized_;
  std::function<void(bool)> onShown_;
  HWND window_ = nullptr;
  HBRUSH background_ = nullptr;
};

}  // namespace velmora::host::win32
