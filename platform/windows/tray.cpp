/*
 * Keeps an icon in the notification area with a tooltip, a click handler and a popup menu. The
 * constructor fills State, then a message thread loads the icon, creates a hidden window, builds
 * the menu and adds the icon. From there trayProc receives the shell's notices and the menu's
 * commands and runs the handlers on that thread. Tear-down happens on the same thread.
 */
#include "platform/windows/tray.h"

#include <shellapi.h>

#include <cstdio>

#include "core/base/windows_text.h"
#include "platform/windows/window_class.h"

namespace velmora::windows_platform {

namespace {

constexpr UINT kRemoveIcon = WM_APP + 1;

}  // namespace

// Touched on the tray's thread only.
struct WindowsTray::State {
  std::vector<TrayEntry> menu;
  std::function<void()> onClick;
  HICON icon = nullptr;
  bool ownIcon = false;  // made from the image, destroyed with the tray
  std::wstring tooltip;
  UINT taskbarCreated = 0;
  HMENU popup = nullptr;
  bool shown = false;  // the icon is in the notification area

  // The shell knows an icon by its window and id, so adding and deleting both start from this one
  // record.
  NOTIFYICONDATAW record(HWND window) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    // `copy` writes no terminator: the zeroed record and the slot held back supply it. With the
    // 128 characters of szTip, a tooltip of 200 is cut to 127.
    tooltip.copy(data.szTip, std::size(data.szTip) - 1);
    return data;
  }
  void add(HWND window) {
    NOTIFYICONDATAW data = record(window);
    shown = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (!shown) std::fputs("systray error: unable to init instance: Shell_NotifyIconW\n", stderr);
  }
  void remove(HWND window) {
    if (!shown) return;
    NOTIFYICONDATAW data = record(window);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    // Makes a second removal do nothing, as when RemoveIcon is followed by the tear-down.
    shown = false;
  }
  void showMenu(HWND window) const {
    POINT at{};
    ::GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in the foreground.
    ::SetForegroundWindow(window);
    ::TrackPopupMenu(popup, TPM_BOTTOMALIGN, at.x, at.y, 0, window, nullptr);
    ::PostMessageW(window, WM_NULL, 0, 0);
  }
};

namespace {

using State = WindowsTray::State;

HMENU buildMenu(const std::vector<TrayEntry>& entries) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return nullptr;
  UINT id = 0;
  for (const TrayEntry& entry : entries) {
    // Separators use up an id too, so that id - 1 is the entry's index in trayProc: in a menu of
    // Open, separator, Quit, the last has id 3 and is menu[2].
    ++id;
    if (entry.title.empty()) {
      ::AppendMenuW(menu, MF_SEPARATOR, id, nullptr);
    } else {
      const std::wstring title = windows::Widen(entry.title);
      ::AppendMenuW(menu, MF_STRING, id, title.c_str());
    }
  }
  return menu;
}

// The PNG as an icon of the notification area's size; nullptr when the system cannot read it.
HICON iconFromPng(std::string_view png) {
  if (png.empty()) return nullptr;
  // The system reads the image in place and keeps nothing of the buffer.
  auto* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(png.data()));
  return ::CreateIconFromResourceEx(bytes, static_cast<DWORD>(png.size()), TRUE, 0x00030000,
                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
}

LRESULT CALLBACK trayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = WindowData<State>(window, message, lParam);
  if (!s) return ::DefWindowProcW(window, message, wParam, lParam);
  // The test for 0 matters when RegisterWindowMessageW has failed: WM_NULL, which showMenu posts,
  // is message 0 and would otherwise add the icon again.
  if (message == s->taskbarCreated && s->taskbarCreated != 0) {
    // The shell came back without the icons it showed.
    s->shown = false;
    s->add(window);
    return 0;
  }
  switch (message) {
    case kRemoveIcon:
    case WM_ENDSESSION:
      s->remove(window);
      return 0;
    case WM_COMMAND: {
      const auto id = LOWORD(wParam);
      // The bounds are checked before indexing. An entry with an empty action ends in the error
      // message too, instead of a call to an empty function.
      if (id >= 1 && id <= s->menu.size() && s->menu[id - 1].action)
        s->menu[id - 1].action();
      else
        std::fprintf(stderr, "systray error: no menu item with ID %u\n", static_cast<unsigned>(id));
      return 0;
    }
    case kTrayMessage:
      // The shell puts the mouse message into lParam. Acting on the release of a button gives one
      // action for each click, and other notices are ignored.
      switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
          if (s->onClick) s->onClick();
          break;
        case WM_RBUTTONUP:
          s->showMenu(window);
          break;
        default:
          break;
      }
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

WindowsTray::WindowsTray(std::string_view png, const std::string& tooltip, std::vector<TrayEntry> menu,
                         std::function<void()> onClick)
    : state_(std::make_unique<State>()) {
  State* s = state_.get();
  s->menu = std::move(menu);
  s->onClick = std::move(onClick);
  s->tooltip = windows::Widen(tooltip);
  HWND* made = &window_;
  // Start returns only after the set-up has answered. So `window_` is already written when the
  // constructor goes on, and the bytes behind `png` need to live no longer than this call.
  auto started = MessageThread::Start(
      [s, made, png]() -> Status {
        s->taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
        s->icon = iconFromPng(png);
        s->ownIcon = s->icon != nullptr;
        // This is a shared system icon, which must not be destroyed: `ownIcon` is therefore
        // settled before the fallback is loaded.
        if (!s->icon) s->icon = ::LoadIconW(nullptr, IDI_APPLICATION);
        VELMORA_TRY(RegisterWindowClass(kTrayClass, trayProc));
        // A top-level window that is never shown: a message-only window would not receive
        // the shell's "TaskbarCreated" broadcast.
        *made = ::CreateWindowExW(0, kTrayClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, ::GetModuleHandleW(nullptr), s);
        if (!*made) return Fail(windows::ErrorText(::GetLastError()));
        s->popup = buildMenu(s->menu);
        // A refused icon does not fail the set-up: the window stays, and a later TaskbarCreated
        // tries again.
        s->add(*made);
        return Ok();
      },
      [s, made] {
        // The icon goes first, while the window that its record names still exists.
        s->remove(*made);
        ::DestroyWindow(*made);
        if (s->popup) ::DestroyMenu(s->popup);
        if (s->ownIcon) ::DestroyIcon(s->icon);
      });
  if (started)
    thread_ = std::move(*started);
  else
    std::fprintf(stderr, "systray error: unable to init instance: %s\n", started.error().message.c_str());
}

// Ends the thread before State is released, because the tear-down still uses it.
WindowsTray::~WindowsTray() { thread_.reset(); }

void WindowsTray::RemoveIcon() {
  // SendMessageW waits until the tray's thread has handled the message, so the removal has been
  // carried out when this returns. Without a window there is no icon to remove.
  if (window_) ::SendMessageW(window_, kRemoveIcon, 0, 0);
}

}  // namespace velmora::windows_platform
