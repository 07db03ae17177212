#pragma once
// The panel's three states (expanded, collapsed to the edge tab, compact notification view),
// the operations that move between them, and what the other desktop parts call back into
// (the edge watcher's visibility query and auto-hide, the placement after a settings change).
//
// The panel window is absent until start-up has found it; until then the operations change
// the flags and move nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app/context.h"
#include "core/app/window.h"
#include "core/ports/edge_tab.h"
#include "core/shell/edge_watcher.h"

namespace velmora {

using shell::EdgeSwitches;

// Thread contract: every operation may be called from any thread (bound calls, the edge
// watcher, the tab, the hotkey, the tray, the show signal, the scheduler). Whole window
// operations run under ctx.winOp; the flags and references are guarded by ctx.mu.
class PanelOps {
 public:
  explicit PanelOps(AppContext& ctx);

  // ---- bound operations ----
  // Expands the panel: "mode:panel" before it is placed, "panel:shown" once it is shown.
  void ShowPanel();
  // Hides the panel and shows the edge tab in its place (unless the tab is hidden).
  void HidePanel();
  // Hides an expanded panel, else expands it.
  void TogglePanel();
  bool IsCollapsed();
  // Switches auto-hide off (true) or on.
  void SetPinned(bool pinned);
  // Tells the edge watcher that a drag inside the panel is under way.
  void SetDragging(bool dragging);
  // Turns the window into the compact notification view `height` logical pixels high.
  void EnterNotifyMode(int height);
  // Resizes the compact view; does nothing outside notify mode.
  void UpdateNotifyHeight(int height);
  // Leaves notify mode and hides the panel.
  void CloseNotifyWindow();
  // Ends the program through the quit action, if start-up has set one.
  void QuitApp();

  // ---- for start-up and the other desktop parts ----
  // Takes the window over: tool-window style, the settings' monitor and side, docked bounds.
  void adoptWindow(std::unique_ptr<Window> window);
  // Hands over the edge tab (nullptr takes it back: once this returns, no operation uses the
  // old tab any more, so it may be destroyed).
  void setEdgeTab(EdgeTab* tab);
  void setEdgeSwitches(EdgeSwitches* edge);
  // Switches the edge watcher on or off (the setting EdgeShow); nothing before it exists.
  void setEdgeEnabled(bool on);
  void setQuitAction(std::function<void()> quit);
  // The panel window exists, is visible, and is neither collapsed nor in notify mode.
  bool expanded();
  // Hides the panel unless it is pinned or in notify mode (the edge watcher's on-hide).
  void autoHide();
  // Moves the window to the monitor and side of the settings; re-lays an expanded panel or
  // re-shows the tab of a collapsed one (after a change of the settings).
  void applyPlacement();
  // The panel window, or nullptr before start-up found it.
  Window* window();
  // The edge watcher's geometry query: the panel monitor's work area, the side, the panel's
  // inner x for its width, and the scale, read afresh; nothing before start-up found the
  // window.
  std::optional<shell::EdgeGeometry> edgeGeometry();

 private:
  // Sets the two state flags under ctx.mu; the window, or nullptr before start-up found it.
  Window* enterState(bool notifyMode, bool collapsed);
  // Both run with ctx.winOp held.
  void showTab(Window& win);
  void hideTab();

  AppContext& ctx_;
  // Guarded by ctx_.mu:
  std::unique_ptr<Window> win_;
  EdgeTab* tab_ = nullptr;
  bool pinned_ = false;
  bool notifyMode_ = false;
  bool collapsed_ = false;
  std::function<void()> quit_;
  // Read without a lock by SetPinned and SetDragging.
  std::atomic<EdgeSwitches*> edge_{nullptr};
};

}  // namespace velmora
