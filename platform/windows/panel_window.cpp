#include "platform/windows/panel_window.h"

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

void WindowsPanelWindow::ApplyToolWindowStyle() {
  const LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_EXSTYLE);
  ::SetWindowLongPtrW(window_, GWL_EXSTYLE, (style & ~LONG_PTR{WS_EX_APPWINDOW}) | WS_EX_TOOLWINDOW);
}

unsigned WindowsPanelWindow::Dpi() { return ::GetDpiForWindow(window_); }

// From another thread the changes are posted to the window's thread, in order, and the call
// returns at once: the window's thread may itself be waiting for this one (at shutdown it
// waits for the workers and the edge watcher), and a sent change would then never return.
// On the window's own thread they take effect at once.
void WindowsPanelWindow::SetBoundsTopmost(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  ::SetWindowPos(window_, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

void WindowsPanelWindow::ShowNoActivate() {
  ::SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_ASYNCWINDOWPOS);
}

void WindowsPanelWindow::Hide() {
  if (::GetWindowThreadProcessId(window_, nullptr) == ::GetCurrentThreadId())
    ::ShowWindow(window_, SW_HIDE);
  else
    ::ShowWindowAsync(window_, SW_HIDE);
}

bool WindowsPanelWindow::IsVisible() { return ::IsWindowVisible(window_) != FALSE; }

std::unique_ptr<platform::PanelWindow> WindowsWindowFinder::Find(std::string_view title) {
  const std::wstring wanted = windows::Widen(title);
  const DWORD self = ::GetCurrentProcessId();
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, class_.c_str(), wanted.c_str()))) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == self) return std::make_unique<WindowsPanelWindow>(window);
  }
  return nullptr;
}

}  // namespace velmora::windows_platform
