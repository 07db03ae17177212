#include "core/shell/edge_watcher.h"

#include <utility>

namespace velmora::shell {

namespace {

std::int32_t scaled(std::int32_t logical, double scale) { return static_cast<std::int32_t>(logical * scale); }

// Only the horizontal distance counts: the pointer may be above or below the panel.
bool overPanel(platform::Point p, const EdgeGeometry& g) {
  return g.Side == "left" ? p.X <= g.PanelInner : p.X >= g.PanelInner;
}

}  // namespace

void EdgeDwell::ShownElsewhere(platform::Point p, const EdgeGeometry& g) {
  if (wasVisible_)
    reached_ = reached_ || overPanel(p, g);
  else
    overAtShow_ = overPanel(p, g);
}

EdgeAction EdgeDwell::Tick(TimePoint now, platform::Point p, const EdgeGeometry& g, bool visible, EdgeFlags flags) {
  const bool left = g.Side == "left";
  if (visible && !wasVisible_) {
    reached_ = overAtShow_;
    overAtShow_ = false;
  }
  wasVisible_ = visible;
  if (visible) {
    showSince_.reset();
    if (overPanel(p, g)) reached_ = true;
    if (flags.pinned || flags.dragging) {
      hideSince_.reset();
      return EdgeAction::None;
    }
    const std::int32_t away = scaled(timing_.AwayZone, g.Scale);
    const bool isAway = left ? p.X > g.PanelInner + away : p.X < g.PanelInner - away;
    // A panel brought up by the hotkey, the tray or the tab while the pointer is far off
    // stays until the user has had the chance to move over it.
    if (!isAway || !reached_) {
      hideSince_.reset();
      return EdgeAction::None;
    }
    if (!hideSince_) hideSince_ = now;
    if (now - *hideSince_ < timing_.HideDelay) return EdgeAction::None;
    hideSince_.reset();
    // The owner hides it now: a showing before the next tick is a new one.
    wasVisible_ = false;
    return EdgeAction::Hide;
  }

  hideSince_.reset();
  if (!flags.enabled) {
    showSince_.reset();
    return EdgeAction::None;
  }
  const std::int32_t zone = scaled(timing_.EdgeZone, g.Scale);
  // Inclusive bounds: the row below the work area and the column right of it still count,
  // so that the pointer pressed into a screen corner or edge is caught.
  const bool inRows = g.Work.Top <= p.Y && p.Y <= g.Work.Bottom;
  const bool inColumns =
      left ? g.Work.Left <= p.X && p.X <= g.Work.Left + zone : g.Work.Right - zone <= p.X && p.X <= g.Work.Right;
  if (!inRows || !inColumns) {
    showSince_.reset();
    return EdgeAction::None;
  }
  if (!showSince_) showSince_ = now;
  if (now - *showSince_ < timing_.ShowDelay) return EdgeAction::None;
  showSince_.reset();
  // Opened from the edge, the pointer is where the panel comes: it counts as reached, also
  // when the pointer has moved on before the next tick sees the panel.
  wasVisible_ = true;
  reached_ = true;
  return EdgeAction::Show;
}

EdgeWatcher::EdgeWatcher(EdgeTiming timing, platform::Pointer& pointer, EdgeCallbacks callbacks, Now now)
    : timing_(timing),
      pointer_(pointer),
      callbacks_(std::move(callbacks)),
      now_(now ? std::move(now) : Now([] { return std::chrono::steady_clock::now(); })) {}

EdgeWatcher::~EdgeWatcher() { Stop(); }

void EdgeWatcher::Start() {
  std::lock_guard lock(mu_);
  if (started_) return;
  started_ = true;
  thread_ = std::jthread([this] { run(); });
}

void EdgeWatcher::Stop() {
  std::jthread thread;
  {
    std::lock_guard lock(mu_);
    thread = std::move(thread_);
  }
  if (!thread.joinable()) return;
  sleep_.Stop();
  pointer_.Wake();
  thread.join();
}

void EdgeWatcher::change(std::atomic<bool>& flag, bool on) {
  if (flag.exchange(on) != on) pointer_.Wake();
}

void EdgeWatcher::run() {
  EdgeDwell dwell(timing_);
  bool reportsMotion = true;
  bool visible = false;
  auto next = std::chrono::steady_clock::now() + timing_.Interval;
  for (;;) {
    if (sleep_.SleepUntil(next)) return;
    // Ticks stay an interval apart while the pointer moves. A collapsed panel with no timer
    // running waits for the pointer (a move made meanwhile ends the wait at once); a shown
    // one is watched at every interval, as programs may also move the pointer without the
    // device moving, and a panel in use is not idle.
    if (!visible && !dwell.showTimerRunning() && reportsMotion) {
      reportsMotion = pointer_.WaitForMotion();
      if (sleep_.Stopped()) return;
    }
    visible = tick(dwell);
    // A tick that ran late is not made up: the next one is a whole interval away.
    next += timing_.Interval;
    const auto now = std::chrono::steady_clock::now();
    if (next <= now) next = now + timing_.Interval;
  }
}

bool EdgeWatcher::tick(EdgeDwell& dwell) {
  const bool visible = callbacks_.IsVisible && callbacks_.IsVisible();
  const auto pointer = pointer_.Position();
  if (!pointer) return visible;
  const auto geometry = callbacks_.Geom ? callbacks_.Geom() : std::nullopt;
  if (!geometry) return visible;
  // The tray or the hotkey may bring the panel up under a pointer that then moves off in one
  // jump, before any tick sees the panel; where the pointer was at the showing decides.
  if (shownElsewhere_.exchange(false)) dwell.ShownElsewhere(*pointer, *geometry);
  const EdgeFlags flags{enabled_.load(), pinned_.load(), dragging_.load()};
  switch (dwell.Tick(now_(), *pointer, *geometry, visible, flags)) {
    case EdgeAction::Show:
      if (callbacks_.OnShow) callbacks_.OnShow();
      return true;
    case EdgeAction::Hide:
      if (callbacks_.OnHide) callbacks_.OnHide();
      return false;
    case EdgeAction::None:
      break;
  }
  return visible;
}

}  // namespace velmora::shell
