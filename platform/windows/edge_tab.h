#pragma once
// The edge tab as a Windows window of its own (class "VelmoraEdgeTab"): a popup that never
// takes the focus, in the topmost band, cut to the tab's outline by a window region and
// painted with GDI from the shared layout. A click opens the panel; in the hover modes,
// resting the pointer on it for 350 ms does too. The window lives on its own message thread,
// so that it paints and answers the mouse while the panel window is hidden.

#include <windows.h>

#include <functional>
#include <memory>

#include "core/ports/edge_tab.h"
#include "platform/windows/message_thread.h"

namespace velmora::windows_platform {

inline constexpr wchar_t kEdgeTabClass[] = L"VelmoraEdgeTab";

// Thread contract: ShowAt and Hide from any thread but the tab's; each returns once the tab's
// thread has carried it out. onOpen runs on the tab's thread and must return at once (the
// host hands the opening to a worker).
class WindowsEdgeTab final : public EdgeTab {
 public:
  // Creates the window, hidden. Without a window (the system refused it) the tab never shows.
  explicit WindowsEdgeTab(std::function<void()> onOpen);
  ~WindowsEdgeTab() override;  // destroys the window and ends its thread
  WindowsEdgeTab(const WindowsEdgeTab&) = delete;
  WindowsEdgeTab& operator=(const WindowsEdgeTab&) = delete;

  // Cancels a pending hover opening and hides the tab.
  void Hide() override;
  // Places, shapes, paints and shows the tab without activating it.
  void ShowAt(const TabPlacement& placement) override;
  // The tab's window; nullptr when it could not be made.
  [[nodiscard]] HWND window() const { return window_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  HWND window_ = nullptr;
  std::unique_ptr<MessageThread> thread_;
};

}  // namespace velmora::windows_platform
