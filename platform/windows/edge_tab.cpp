/*
 * Runs a small topmost window on its own message thread and reports a click or a rested pointer
 * through onOpen. ShowAt and Hide send a message and wait for it, so State needs no lock. Showing
 * computes and stores the layout and colours, and painting later reads them back. Hovering goes
 * from the first movement through a timer to the callback, unless leaving, clicking or hiding
 * cancels it. State must be filled before the thread starts and must outlive it.
 */
#include "platform/windows/edge_tab.h"

#include "core/base/windows_text.h"
#include "core/logging/logging.h"
#include "core/shell/edge_tab_layout.h"
#include "platform/windows/window_class.h"

namespace velmora::windows_platform {

namespace {

// Private messages by which other threads hand their calls to the tab's thread.
constexpr UINT kShowAt = WM_APP + 1;  // lParam: const TabPlacement*
constexpr UINT kHide = WM_APP + 2;
constexpr UINT_PTR kHoverTimer = 1;

}  // namespace

// Touched on the tab's thread only (the calls of other threads are sent there).
struct WindowsEdgeTab::State {
  std::function<void()> onOpen;
  shell::TabLayout layout;
  std::array<std::uint32_t, 4> colors{};
  bool hover = false;
  bool timer = false;  // the hover timer is armed

  // Keeps the flag and the system timer in step; calling it with no timer armed does nothing, so
  // handlers call it without checking.
  void cancelHover(HWND window) {
    if (!timer) return;
    timer = false;
    ::KillTimer(window, kHoverTimer);
  }
  void fire() const {
    if (onOpen) onOpen();
  }
};

namespace {

using State = WindowsEdgeTab::State;

// The outline as the window's region: the union of the layout's rectangles.
void applyRegion(HWND window, const shell::TabLayout& t) {
  if (t.w < 1 || t.h < 1) return;
  // Starts as an empty region, to which each rectangle is added. A part that cannot be created is
  // skipped, leaving the outline without it.
  HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
  if (!shape) return;
  for (const platform::Rect& r : shell::TabOutline(t.w, t.h, t.radius, t.side)) {
    HRGN part = ::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    if (!part) continue;
    ::CombineRgn(shape, shape, part, RGN_OR);
    ::DeleteObject(part);
  }
  // Once set, the region belongs to the system.
  if (!::SetWindowRgn(window, shape, TRUE)) ::DeleteObject(shape);
}

void showAt(HWND window, State& s, const TabPlacement& p) {
  s.layout = shell::LayOutTab(p.work, p.side, p.pos, p.width, p.height, p.scale);
  s.colors = p.colors;
  s.hover = p.hoverOpens;
  // A placement that turns hover opening off must also stop a countdown begun under the former
  // one, or the panel would still open.
  if (!s.hover) s.cancelHover(window);
  const shell::TabLayout& t = s.layout;
  ::SetWindowPos(window, HWND_TOPMOST, t.x, t.y, t.w, t.h, SWP_NOACTIVATE);
  applyRegion(window, t);
  ::ShowWindow(window, SW_SHOWNOACTIVATE);
  ::InvalidateRect(window, nullptr, TRUE);
}

void paint(HWND window, const State& s) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window, &ps);
  if (!dc) return;
  RECT client;
  ::GetClientRect(window, &client);
  const std::int32_t rows = client.bottom - client.top;
  // One solid fill per pixel row makes the gradient. The bottom edge of a RECT is exclusive, so
  // row 0 covers 0 to 1.
  for (std::int32_t row = 0; row < rows; ++row) {
    HBRUSH brush = ::CreateSolidBrush(shell::GradientRow(s.colors, row, rows));
    if (!brush) continue;
    const RECT line{client.left, row, client.right, row + 1};
    ::FillRect(dc, &line, brush);
    ::DeleteObject(brush);
  }
  const shell::TabGlyphs g =
      shell::TabGlyphsFor(client.right - client.left, client.bottom - client.top, s.layout.side, s.layout.scale);
  if (HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255))) {
    for (const platform::Rect& dot : g.dots) {
      const RECT r{dot.Left, dot.Top, dot.Right, dot.Bottom};
      ::FillRect(dc, &r, white);
    }
    ::DeleteObject(white);
  }
  if (HPEN pen = ::CreatePen(PS_SOLID, g.penWidth, RGB(255, 255, 255))) {
    // The former pen is selected back before the new one is deleted, because GDI objects must not
    // be deleted while selected into a device context.
    HGDIOBJ previous = ::SelectObject(dc, pen);
    ::MoveToEx(dc, g.chevron[0].X, g.chevron[0].Y, nullptr);
    ::LineTo(dc, g.chevron[1].X, g.chevron[1].Y);
    ::LineTo(dc, g.chevron[2].X, g.chevron[2].Y);
    ::SelectObject(dc, previous);
    ::DeleteObject(pen);
  }
  ::EndPaint(window, &ps);
}

LRESULT CALLBACK tabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a state for the window there is nothing to act on, so the message gets the default
  // handling.
  auto* s = WindowData<State>(window, message, lParam);
  if (!s) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    // The pointer refers to the caller's own placement. It stays valid because SendMessageW keeps
    // the caller waiting until this returns; a posted message would leave it dangling.
    case kShowAt:
      showAt(window, *s, *reinterpret_cast<const TabPlacement*>(lParam));
      return 0;
    case kHide:
      s->cancelHover(window);
      ::ShowWindow(window, SW_HIDE);
      return 0;
    case WM_PAINT:
      paint(window, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the painting covers every pixel
    case WM_MOUSEACTIVATE:
      // Keeps a click from activating the tab, so the window in use keeps the focus.
      return MA_NOACTIVATE;
    case WM_TIMER:
      // SetTimer repeats until killed, so the timer is cancelled before firing; otherwise a
      // resting pointer would open the panel again and again.
      if (wParam == kHoverTimer) {
        s->cancelHover(window);
        s->fire();
      }
      return 0;
    case WM_LBUTTONUP:
      // Drops a running countdown, so that one click does not lead to a second opening when the
      // timer runs out.
      s->cancelHover(window);
      s->fire();
      return 0;
    case WM_MOUSEMOVE:
      // The first movement arms the timer; further movements do not restart it.
      if (s->hover && !s->timer) {
        // Leave tracking is requested along with the timer because Windows sends WM_MOUSELEAVE
        // only on request, and one request covers one leave.
        s->timer = true;
        TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        ::TrackMouseEvent(&leave);
        ::SetTimer(window, kHoverTimer, shell::kTabHoverDelayMs, nullptr);
      }
      return 0;
    case WM_MOUSELEAVE:
      s->cancelHover(window);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

WindowsEdgeTab::WindowsEdgeTab(std::function<void()> onOpen) : state_(std::make_unique<State>()) {
  state_->onOpen = std::move(onOpen);
  State* s = state_.get();
  // The thread's callbacks write and read window_ through this pointer, so the object must stay at
  // its address; the deleted copy operations help to keep it there.
  HWND* made = &window_;
  auto started = MessageThread::Start(
      [s, made]() -> Status {
        VELMORA_TRY(RegisterWindowClass(kEdgeTabClass, tabProc, ::LoadCursorW(nullptr, IDC_ARROW)));
        *made = ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kEdgeTabClass, L"", WS_POPUP,
                                  0, 0, 10, 10, nullptr, nullptr, ::GetModuleHandleW(nullptr), s);
        if (!*made) return Fail("окно ярлыка: " + windows::ErrorText(::GetLastError()));
        return Ok();
      },
      [made] { ::DestroyWindow(*made); });
  if (started)
    thread_ = std::move(*started);
  else
    logging::Errorf("ярлык панели: {}", started.error().message);
}

// The thread goes first, while the State its window procedure uses still exists.
WindowsEdgeTab::~WindowsEdgeTab() { thread_.reset(); }

void WindowsEdgeTab::Hide() {
  if (window_) ::SendMessageW(window_, kHide, 0, 0);
}

void WindowsEdgeTab::ShowAt(const TabPlacement& placement) {
  if (window_) ::SendMessageW(window_, kShowAt, 0, reinterpret_cast<LPARAM>(&placement));
}

}  // namespace velmora::windows_platform
