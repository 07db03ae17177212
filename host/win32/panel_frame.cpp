#include "host/win32/panel_frame.h"

#include "platform/windows/window_class.h"

namespace velmora::host::win32 {

namespace {

constexpr COLORREF kBackground = RGB(18, 20, 28);  // #12141C, the page's own
constexpr COLORREF kTextColor = RGB(200, 204, 216);
constexpr int kTextMargin = 16;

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
  if (!window_) return;
  text_ = ::CreateWindowExW(0, L"STATIC", kPlaceholderText, WS_CHILD | WS_VISIBLE | SS_CENTER, kTextMargin,
                            kTextMargin, 380 - 2 * kTextMargin, 760 - 2 * kTextMargin, window_, nullptr, module,
                            nullptr);
  ::SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

PanelFrame::~PanelFrame() {
  if (window_) ::DestroyWindow(window_);
  ::UnregisterClassW(kPanelClass, ::GetModuleHandleW(nullptr));
  if (background_) ::DeleteObject(background_);
}

LRESULT CALLBACK PanelFrame::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = windows_platform::WindowData<PanelFrame>(window, message, lParam);
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      // Alt+F4 and the like hide the panel; the program ends from the tray only.
      ::ShowWindow(window, SW_HIDE);
      return 0;
    case WM_SIZE:
      if (self->text_)
        ::MoveWindow(self->text_, kTextMargin, kTextMargin, LOWORD(lParam) - 2 * kTextMargin,
                     HIWORD(lParam) - 2 * kTextMargin, TRUE);
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, kTextColor);
      ::SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(self->background_);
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
