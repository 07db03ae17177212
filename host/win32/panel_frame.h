#pragma once
// The panel's own window on Windows ("Velmora", class "VelmoraPanel"): a frameless popup in
// the topmost band, 380 × 760, created hidden, whose close request only hides it. Until the
// page is shown in it, it holds a plain line of native text in the page's place. It tells the
// host when the monitors, the work area or its DPI changed, so the panel is placed afresh.

#include <windows.h>

#include <functional>

namespace velmora::host::win32 {

inline constexpr wchar_t kPanelClass[] = L"VelmoraPanel";
inline constexpr wchar_t kPanelTitle[] = L"Velmora";
// Where the page will be: a placeholder, not a feature.
inline constexpr wchar_t kPlaceholderText[] = L"Velmora\n\nСтраница панели в этой сборке для Windows ещё не подключена.";

// Thread contract: built, used and destroyed on the thread that runs its messages (the
// program's main thread); onDesktopChanged runs there and must return at once.
class PanelFrame {
 public:
  // Creates the window, hidden. window() is nullptr when the system refused it.
  explicit PanelFrame(std::function<void()> onDesktopChanged);
  ~PanelFrame();
  PanelFrame(const PanelFrame&) = delete;
  PanelFrame& operator=(const PanelFrame&) = delete;

  [[nodiscard]] HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::function<void()> onDesktopChanged_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HBRUSH background_ = nullptr;
};

}  // namespace velmora::host::win32
