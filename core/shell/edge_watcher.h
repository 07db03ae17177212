#pragma once
// The edge watcher: the collapsed panel slides in when the pointer rests against its screen
// edge, and the expanded panel slides away when the pointer has stayed well clear of it.
//
// EdgeDwell is the whole decision, one tick at a time, given the pointer, the geometry, the
// panel's visibility and the moment (tested without threads or windows). EdgeWatcher runs it
// on a thread of its own every Interval, with the pointer read from the display and the rest
// asked of its owner through callbacks. While the panel is collapsed and no dwell timer runs,
// nothing can happen until the pointer moves or a switch changes, so a pointer that reports
// motion lets the watcher sleep until then instead of asking every Interval: a collapsed
// panel costs no wake-ups.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/stop_wait.h"
#include "core/ports/monitors.h"
#include "core/ports/pointer.h"

namespace velmora::shell {

// The edge watcher's switches as the panel sets them. Thread contract: any thread; each is
// an atomic store that takes effect at the watcher's next tick, which it brings about.
class EdgeSwitches {
 public:
  virtual ~EdgeSwitches() = default;
  // Edge showing on (the setting EdgeShow).
  virtual void SetEnabled(bool on) = 0;
  // Automatic hiding off (the panel's pin).
  virtual void SetPinned(bool on) = 0;
  // A drag inside the panel is under way: automatic hiding waits.
  virtual void SetDragging(bool on) = 0;
  // The panel was shown by other means than the edge (the hotkey, the tray, the tab, a
  // call): the watcher follows the pointer again from now on, wherever it rests.
  virtual void PanelShown() = 0;
};

// Where the panel is, asked afresh at every tick.
struct EdgeGeometry {
  platform::Rect Work;        // work area of the panel's monitor, physical pixels
  std::string Side;           // "left"; anything else is the right side
  std::int32_t PanelInner{};  // screen x of the panel's edge that faces the middle
  double Scale = 1.0;         // display scale (DPI / 96)
};

struct EdgeTiming {
  std::chrono::milliseconds Interval{50};
  std::chrono::milliseconds ShowDelay{300};  // resting at the edge this long shows the panel
  std::chrono::milliseconds HideDelay{450};  // staying away this long hides it
  std::int32_t EdgeZone = 2;                 // logical pixels at the edge that count as "at the edge"
  std::int32_t AwayZone = 48;                // logical pixels beyond the panel's inner edge that count as "away"
};

enum class EdgeAction { None, Show, Hide };

struct EdgeFlags {
  bool enabled = false;
  bool pinned = false;
  bool dragging = false;
};

// The two dwell timers and the rules that start, stop and fire them. Not thread-safe: one
// loop owns it.
class EdgeDwell {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit EdgeDwell(const EdgeTiming& timing) : timing_(timing) {}

  // One tick: Show when the hidden panel's pointer has rested in the edge zone for ShowDelay,
  // Hide when the shown panel's pointer has stayed away for HideDelay (the timer concerned
  // then starts afresh), else None. Staying away counts only once the pointer has been over
  // the panel since it was last seen shown: one shown from afar is left for the user to reach.
  EdgeAction Tick(TimePoint now, platform::Point pointer, const EdgeGeometry& geometry, bool visible, EdgeFlags flags);
  // The panel is being shown by other means than the edge, with the pointer at `pointer`: a
  // pointer already over the place the panel comes to counts as having reached it, also
  // when it has moved away before the first tick that sees the panel shown.
  void ShownElsewhere(platform::Point pointer, const EdgeGeometry& geometry);

  [[nodiscard]] bool showTimerRunning() const { return showSince_.has_value(); }
  [[nodiscard]] bool hideTimerRunning() const { return hideSince_.has_value(); }

 private:
  EdgeTiming timing_;
  std::optional<TimePoint> showSince_;
  std::optional<TimePoint> hideSince_;
  bool wasVisible_ = false;  // the panel was shown at the last tick
  bool reached_ = false;     // the pointer has been over the panel since it was shown
  bool overAtShow_ = false;  // it was over the panel's place when the coming showing began
};

// What the watcher asks of its owner; all run on the watcher's thread, one at a time.
struct EdgeCallbacks {
  std::function<bool()> IsVisible;                      // the panel is fully shown
  std::function<std::optional<EdgeGeometry>()> Geom;    // nothing: no panel yet, the tick is skipped
  std::function<void()> OnShow;
  std::function<void()> OnHide;
};

// Thread contract: the switches from any thread; Start and Stop from the owner's thread.
class EdgeWatcher final : public EdgeSwitches {
 public:
  using Now = std::function<EdgeDwell::TimePoint()>;

  // `pointer` outlives the watcher and is used only on the watcher's thread. `now` tells the
  // dwell timers the time (the steady clock unless a test chooses); the ticks themselves
  // come every Interval of real time.
  EdgeWatcher(EdgeTiming timing, platform::Pointer& pointer, EdgeCallbacks callbacks, Now now = {});
  ~EdgeWatcher() override;  // Stop
  EdgeWatcher(const EdgeWatcher&) = delete;
  EdgeWatcher& operator=(const EdgeWatcher&) = delete;

  void SetEnabled(bool on) override { change(enabled_, on); }
  void SetPinned(bool on) override { change(pinned_, on); }
  void SetDragging(bool on) override { change(dragging_, on); }
  void PanelShown() override {
    shownElsewhere_ = true;
    pointer_.Wake();
  }

  // Starts the loop on its own thread (once; later calls do nothing) and returns at once.
  void Start();
  // Ends the loop and waits for a tick under way; nothing before Start. Safe more than once.
  void Stop();

 private:
  void run();
  // One tick; whether the panel is shown after it.
  bool tick(EdgeDwell& dwell);
  // Stores the switch and wakes a loop that waits for motion, so that it ticks once.
  void change(std::atomic<bool>& flag, bool on);

  const EdgeTiming timing_;
  platform::Pointer& pointer_;
  const EdgeCallbacks callbacks_;
  const Now now_;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> pinned_{false};
  std::atomic<bool> dragging_{false};
  std::atomic<bool> shownElsewhere_{false};  // PanelShown came since the last tick
  std::mutex mu_;  // guards thread_ and started_
  StopWait sleep_;  // between ticks
  bool started_ = false;
  std::jthread thread_;
};

}  // namespace velmora::shell
