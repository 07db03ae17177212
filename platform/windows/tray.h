#pragma once
// The program's icon in the notification area (Shell_NotifyIconW), owned by a hidden window
// on a message thread of its own: a left click runs the click action, a right click opens the
// menu. When the shell restarts (Explorer broadcasts "TaskbarCreated") the icon is added
// again with its image and tooltip.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/message_thread.h"

namespace velmora::windows_platform {

inline constexpr wchar_t kTrayClass[] = L"VelmoraTray";
inline constexpr UINT kTrayIconId = 100;
inline constexpr UINT kTrayMessage = WM_USER + 1;

// One entry of the menu; an empty title is a separator.
struct TrayEntry {
  std::string title;
  std::function<void()> action;
};

// Thread contract: built and destroyed on the owner's thread; RemoveIcon from any thread but
// the tray's. The click and menu actions run on the tray's thread and must return at once
// (the host hands the work to a worker).
class WindowsTray {
 public:
  // Adds the icon (the PNG image `png`, else the system's application icon) with the tooltip
  // and the menu, entries numbered from 1 in order. Without a shell to show it in, the icon
  // is simply not seen (the failure is said on the standard error stream).
  WindowsTray(std::string_view png, const std::string& tooltip, std::vector<TrayEntry> menu,
              std::function<void()> onClick);
  ~WindowsTray();  // removes the icon and ends the tray's thread
  WindowsTray(const WindowsTray&) = delete;
  WindowsTray& operator=(const WindowsTray&) = delete;

  // Takes the icon off the notification area (once; later calls do nothing).
  void RemoveIcon();
  // The hidden window that owns the icon; nullptr when it could not be made.
  [[nodiscard]] HWND window() const { return window_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  HWND window_ = nullptr;
  std::unique_ptr<MessageThread> thread_;
};

}  // namespace velmora::windows_platform
