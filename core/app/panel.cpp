/*
 * Moves one window between the expanded, collapsed and compact notification layouts. A layout
 * change holds winOp throughout, sets the flags under a short lock of ctx.mu, then works on the
 * window and the edge tab with ctx.mu free again. Locks are taken in the order winOp, then ctx.mu,
 * because enterState, showTab and hideTab lock ctx.mu while their caller holds winOp. The edge
 * watcher may be absent, so its pointer is loaded and tested at each use.
 */
#include "core/app/panel.h"

#include <utility>

namespace velmora {

PanelOps::PanelOps(AppContext& ctx) : ctx_(ctx) {}

// Both flags change under one lock, so no reader sees a mix of two modes, and they change even
// without a window. The raw pointer outlives the lock: callers hold winOp, which adoptWindow also
// needs before it can replace the window.
Window* PanelOps::enterState(bool notifyMode, bool collapsed) {
  std::lock_guard lock(ctx_.mu);
  notifyMode_ = notifyMode;
  collapsed_ = collapsed;
  return win_.get();
}

Window* PanelOps::window() {
  std::lock_guard lock(ctx_.mu);
  return win_.get();
}

void PanelOps::ShowPanel() {
  // Events never go out under a lock, so "mode:panel" is sent before the operation begins:
  // the page leaves the compact view before the window is laid out as the panel.
  const bool hasWindow = window() != nullptr;
  if (hasWindow) ctx_.emit(Event::ModePanel);
  {
    std::lock_guard op(ctx_.winOp);
    Window* win = enterState(/*notifyMode=*/false, /*collapsed=*/false);
    if (!win) return;
    hideTab();
    win->PanelBounds(kPanelWidth);
    win->ShowNoActivate();
  }
  // Reached with winOp already released, and not at all when there was no window to show.
  if (EdgeSwitches* edge = edge_.load()) edge->PanelShown();
  if (hasWindow) ctx_.emit(Event::PanelShown);
}

void PanelOps::HidePanel() {
  std::lock_guard op(ctx_.winOp);
  Window* win = enterState(/*notifyMode=*/false, /*collapsed=*/true);
  if (!win) return;
  win->Hide();
  showTab(*win);
}

// In notify mode expanded() is false, so toggling turns the compact view into the full panel
// instead of hiding it.
void PanelOps::TogglePanel() {
  if (expanded()) {
    HidePanel();
  } else {
    ShowPanel();
  }
}

bool PanelOps::IsCollapsed() {
  std::lock_guard lock(ctx_.mu);
  return collapsed_;
}

void PanelOps::SetPinned(bool pinned) {
  {
    std::lock_guard lock(ctx_.mu);
    pinned_ = pinned;
  }
  if (EdgeSwitches* edge = edge_.load()) edge->SetPinned(pinned);
}

void PanelOps::SetDragging(bool dragging) {
  if (EdgeSwitches* edge = edge_.load()) edge->SetDragging(dragging);
}

void PanelOps::EnterNotifyMode(int height) {
  std::lock_guard op(ctx_.winOp);
  Window* win = enterState(/*notifyMode=*/true, /*collapsed=*/false);
  if (!win) return;
  hideTab();
  win->NotifyBounds(kNotifyWidth, height);
  win->ShowNoActivate();
}

// The mode is tested with winOp held, so the window cannot be laid out as the panel between the
// test and the resize.
void PanelOps::UpdateNotifyHeight(int height) {
  std::lock_guard op(ctx_.winOp);
  Window* win = nullptr;
  {
    std::lock_guard lock(ctx_.mu);
    if (notifyMode_) win = win_.get();
  }
  if (win) win->NotifyBounds(kNotifyWidth, height);
}

void PanelOps::CloseNotifyWindow() {
  {
    std::lock_guard lock(ctx_.mu);
    // Cleared before HidePanel waits for winOp, so a height update that gets in first finds the
    // mode over and leaves the window alone.
    notifyMode_ = false;
  }
  HidePanel();
}

void PanelOps::QuitApp() {
  std::function<void()> quit;
  {
    std::lock_guard lock(ctx_.mu);
    // Copied out so that the action runs with ctx.mu free; it may then call operations here that
    // lock it.
    quit = quit_;
  }
  if (quit) quit();
}

void PanelOps::adoptWindow(std::unique_ptr<Window> window) {
  std::lock_guard op(ctx_.winOp);
  // Taken before the move, which leaves `window` empty. The pointer must not be null, as it is
  // used below without a test.
  Window* win = window.get();
  {
    std::lock_guard lock(ctx_.mu);
    win_ = std::move(window);
  }
  const config::Settings settings = ctx_.settings();
  win->ApplyToolWindowStyle();
  win->SetPlacement(settings.MonitorID, settings.PanelSide);
  win->PanelBounds(kPanelWidth);
}

void PanelOps::setEdgeTab(EdgeTab* tab) {
  // The tab is used only under winOp, so taking it here waits for any use of the old one.
  std::lock_guard op(ctx_.winOp);
  std::lock_guard lock(ctx_.mu);
  tab_ = tab;
}

void PanelOps::setEdgeSwitches(EdgeSwitches* edge) { edge_.store(edge); }

void PanelOps::setEdgeEnabled(bool on) {
  if (EdgeSwitches* edge = edge_.load()) edge->SetEnabled(on);
}

void PanelOps::setQuitAction(std::function<void()> quit) {
  std::lock_guard lock(ctx_.mu);
  quit_ = std::move(quit);
}

bool PanelOps::expanded() {
  std::lock_guard lock(ctx_.mu);
  return win_ && !collapsed_ && !notifyMode_ && win_->IsVisible();
}

std::optional<shell::EdgeGeometry> PanelOps::edgeGeometry() {
  Window* win = window();
  if (!win) return std::nullopt;
  // Every 50 ms: the monitor list is read once per tick.
  shell::EdgeGeometry g{win->WorkRect(), win->Side(), 0, win->DPIScale()};
  // Filled in last because it depends on the other fields: a right-hand panel in a work area
  // ending at x = 1920 with scale 1.25 is 475 pixels wide, so its inner edge is 1445.
  g.PanelInner = PanelInnerXIn(g.Work, g.Side, g.Scale, kPanelWidth);
  return g;
}

void PanelOps::autoHide() {
  {
    // The lock ends before HidePanel, which takes winOp and then ctx.mu; keeping it would reverse
    // the lock order.
    std::lock_guard lock(ctx_.mu);
    if (notifyMode_ || pinned_) return;
  }
  HidePanel();
}

void PanelOps::applyPlacement() {
  std::lock_guard op(ctx_.winOp);
  // Read under winOp, so of two overlapping calls the later one works from settings at least as
  // new.
  const config::Settings settings = ctx_.settings();
  Window* win = nullptr;
  bool shown = false;
  bool collapsed = false;
  {
    std::lock_guard lock(ctx_.mu);
    win = win_.get();
    if (!win) return;
    collapsed = collapsed_;
    shown = win->IsVisible() && !notifyMode_ && !collapsed_;
  }
  win->SetPlacement(settings.MonitorID, settings.PanelSide);
  if (shown) {
    // A compact view matches neither branch: it gets the new placement, but no panel bounds and no
    // tab.
    win->PanelBounds(kPanelWidth);
  } else if (collapsed) {
    showTab(*win);
  }
}

void PanelOps::showTab(Window& win) {
  EdgeTab* tab = nullptr;
  {
    std::lock_guard lock(ctx_.mu);
    tab = tab_;
  }
  if (!tab) return;
  const config::Settings settings = ctx_.settings();
  if (settings.TabHidden) {
    // Hiding, not just returning, removes a tab that was on screen when the setting changed.
    tab->Hide();
    return;
  }
  TabPlacement placement;
  placement.work = win.WorkRect();
  placement.side = win.Side();
  placement.pos = settings.TabPos;
  placement.scale = win.DPIScale();
  placement.colors = TabColors(settings.Theme);
  // Every value but "click", an empty one included, opens on hover.
  placement.hoverOpens = settings.TabOpen != "click";
  tab->ShowAt(placement);
}

void PanelOps::hideTab() {
  EdgeTab* tab = nullptr;
  {
    std::lock_guard lock(ctx_.mu);
    tab = tab_;
  }
  if (tab) tab->Hide();
}

}  // namespace velmora
