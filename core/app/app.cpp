/*
 * Builds the parts of the core around one shared context, sends calls by operation name to them
 * and runs the threads of the program's life. Start puts the window set-up on a thread of its own,
 * and that thread goes on to start the edge watcher, the hotkey, a calendar refresh if wanted and
 * the scheduler. Shutdown therefore ends the set-up first, then what it started, and locks the
 * vault last.
 */
#include "core/app/app.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "core/logging/logging.h"

namespace velmora {

AppTiming AppTimingFor(const paths::Environment& env) {
  AppTiming timing;
  const std::string& ms = env.secretClipboardMs;
  long long value = 0;
  const auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
  // The whole text must be the number: "1500" gives 1500 ms, while "1500ms", "-5", an overflowing
  // number or an empty text keep the default. "0" is accepted.
  if (!ms.empty() && ec == std::errc() && end == ms.data() + ms.size() && value >= 0)
    timing.secretClipboard = std::chrono::milliseconds(value);
  return timing;
}

// Members are built in the order app.h declares them, not in the order of this list. The callback
// given to backup_ names screening_, which is built later, so it must not run during construction.
App::App(AppDeps deps)
    : timing_(deps.timing),
      ctx_(std::move(deps.config), loadCurrentProfile(deps.store), deps.store, deps.calendar, deps.clock, deps.paths,
           deps.desktop),
      panel_(ctx_),
      notifs_(ctx_, [this] { return panel_.expanded(); }),
      profiles_(ctx_, notifs_),
      tracks_(ctx_, notifs_),
      reminders_(ctx_, notifs_),
      calendarOps_(ctx_, notifs_),
      journal_(ctx_),
      hotkey_(panel_),
      configOps_(ctx_, panel_, hotkey_),
      launcher_(ctx_),
      templates_(ctx_),
      clipboard_(ctx_, timing_.secretClipboard),
      docs_(ctx_),
      notes_(ctx_),
      requisites_(ctx_),
      vault_(ctx_, clipboard_),
      backup_(ctx_, notifs_, configOps_, calendarOps_, [this] { screening_.reload(); }),
      scheduler_(ctx_.tracker, notifs_, ctx_.clock, timing_.schedulerInterval,
                 [this](const LocalTime& now) { backup_.dailyBackup(now); },
                 [this](const LocalTime& now) { vault_.lockIfIdle(now); }, timing_.dailyTaskDelay),
      checks_(ctx_),
      screening_(ctx_, notifs_),
      settings_(ctx_, panel_, hotkey_, calendarOps_, [this] { startCalendarUpdate(); }, deps.updates,
                deps.updateChannel),
      operations_(catalogue()) {
  // byName_ points into operations_, which must not change after this loop. Unbound rows are left
  // out, so Call answers for them as for an unknown name.
  for (const Operation& op : operations_)
    if (op.call) byName_.emplace(op.name, &op);
  if (deps.pointer) {
    edge_ = std::make_unique<shell::EdgeWatcher>(timing_.edge, *deps.pointer,
                                                 shell::EdgeCallbacks{
                                                     .IsVisible = [this] { return panel_.expanded(); },
                                                     .Geom = [this] { return panel_.edgeGeometry(); },
                                                     .OnShow = [this] { panel_.ShowPanel(); },
                                                     .OnHide = [this] { panel_.autoHide(); },
                                                 });
  }
}

App::~App() { Shutdown(); }

Result<std::string> App::Call(std::string_view op, const Json& args) {
  const auto it = byName_.find(op);
  if (it == byName_.end()) return Fail("неизвестная операция: " + std::string(op));
  return it->second->call(args);
}

std::vector<std::string> App::OperationNames() const {
  std::vector<std::string> names;
  for (const Operation& op : operations_)
    if (op.call) names.emplace_back(op.name);
  return names;
}

void App::Attach(EventSink* sink) { ctx_.attach(sink); }

void App::SetQuitAction(std::function<void()> quit) { panel_.setQuitAction(std::move(quit)); }

void App::Start() {
  std::lock_guard lock(threadsMu_);
  // A set-up thread that has finished stays joinable, so a second Start does nothing; nor does a
  // Start after Shutdown.
  if (shuttingDown_ || setup_.joinable()) return;
  calendarOps_.logProvisionalYears();
  calendarOps_.followCodeHolidaysOnce();
  setup_ = std::jthread([this](std::stop_token stop) { windowSetup(std::move(stop)); });
}

void App::Shutdown() {
  std::jthread setup;
  {
    // The handle is taken out under the lock but joined without it: the set-up may be waiting for
    // this mutex in startCalendarUpdate, and a join with it held would deadlock.
    std::lock_guard lock(threadsMu_);
    shuttingDown_ = true;
    setup = std::move(setup_);
  }
  // The set-up may itself be starting the other threads; it is ended first.
  if (setup.joinable()) {
    setup.request_stop();
    setup.join();
  }
  if (edge_) edge_->Stop();
  hotkey_.Stop();
  scheduler_.Stop();
  std::jthread calendarUpdate;
  {
    std::lock_guard lock(threadsMu_);
    // No new refresh can begin once shuttingDown_ is set, so this handle is the last one. The
    // refresh gets no stop request and is waited out.
    calendarUpdate = std::move(calendarUpdate_);
  }
  if (calendarUpdate.joinable()) calendarUpdate.join();
  vault_.lockNow();
}

void App::startCalendarUpdate() {
  std::lock_guard lock(threadsMu_);
  // A refresh under way fetches the same two years.
  if (shuttingDown_ || calendarUpdating_.load()) return;
  if (calendarUpdate_.joinable()) calendarUpdate_.join();  // the last refresh, already done
  // Set before the thread exists: set afterwards, a quick refresh could clear it first, and the
  // flag would then refuse every later one.
  calendarUpdating_.store(true);
  calendarUpdate_ = std::jthread([this] {
    calendarOps_.updateCalendar();
    calendarUpdating_.store(false);
  });
}

void App::windowSetup(std::stop_token stop) {
  auto found = FindWindow(ctx_.desktop.windows, ctx_.desktop.monitors, "Velmora", timing_.windowTimeout,
                          timing_.windowPoll, stop);
  if (!found) {
    // A stop also ends the search without a window; that is no error and is not logged.
    if (!stop.stop_requested()) logging::Errorf("окно не найдено: {}", found.error().message);
    return;
  }
  panel_.adoptWindow(std::move(*found));
  // The panel comes up collapsed to its edge tab.
  panel_.HidePanel();
  if (stop.stop_requested()) return;
  if (edge_) {
    panel_.setEdgeSwitches(edge_.get());
    edge_->SetEnabled(ctx_.settings().EdgeShow);
    edge_->Start();
  }
  hotkey_.applyHotkey(ctx_.settings().Hotkey);
  if (stop.stop_requested()) return;
  if (ctx_.settings().CalendarAutoUpdate) startCalendarUpdate();
  scheduler_.Start();
}

}  // namespace velmora
