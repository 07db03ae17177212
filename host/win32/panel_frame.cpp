#include "host/win32/panel_frame.h"

#include <memory>

#include "platform/windows/window_class.h"

namespace velmora::host::win32 {

namespace {

constexpr COLORREF kBackground = RGB(18, 20, 28);  // #12141C, the page's own
// A task handed over by PostTask: its function travels in lParam.
constexpr UINT kRunTask = WM_APP + 1;

}  // namespace

PanelFrame::PanelFrame(std::function<void()> onDesktopChanged)
    : onDesktopChanged_(std::move(onDesktopChanged)), background_(::CreateSolidBrush(kBackground)) {
  HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = module;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background_;
  wc.lpszClassName = kPanelClass;
  ::RegisterClassExW(&wc);
  window_ = ::CreateWindowExW(WS_EX_TOPMOST, kPanelClass, kPanelTitle, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 380, 760,
                              nullptr, nullptr, module, this);
}

PanelFrame::~PanelFrame() {
  if (window_) {
    // Tasks still queued are dropped unrun: what they would touch is going away.
    MSG msg;
    while (::PeekMessageW(&msg, window_, kRunTask, kRunTask, PM_REMOVE))
      delete reinterpret_cast<std::function<void()>*>(msg.lParam);
    ::DestroyWindow(window_);
  }
  ::UnregisterClassW(kPanelClass, ::GetModuleHandleW(nullptr));
  if (background_) ::DeleteObject(background_);
}

bool PanelFrame::PostTask(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (!window_ || !::PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  owned.release();  // the message owns it now
  return true;
}

LRESULT CALLBACK PanelFrame::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = windows_platform::WindowData<PanelFrame>(window, message, lParam);
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kRunTask: {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
      if (task && *task) (*task)();
      return 0;
    }
    case WM_CLOSE:
      // Alt+F4 and the like hide the panel; the program ends from the tray only.
      ::ShowWindow(window, SW_HIDE);
      return 0;
    case WM_SIZE:
      if (self->onResized_) {
        RECT client{};
        ::GetClientRect(window, &client);
        self->onResized_(client);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      // Both ShowWindow and SetWindowPos (which shows the panel without activating it, and
      // sends no WM_SHOWWINDOW) report a change of visibility here.
      const auto* change = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (self->onShown_ && (change->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
        self->onShown_((change->flags & SWP_SHOWWINDOW) != 0);
      return ::DefWindowProcW(window, message, wParam, lParam);  // which sends WM_SIZE and WM_MOVE
    }
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      if (self->onDesktopChanged_) self->onDesktopChanged_();
      // The core places the window itself; the system's suggested rectangle is not taken.
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETWORKAREA && self->onDesktopChanged_) self->onDesktopChanged_();
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace velmora::host::win32
