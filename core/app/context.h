#pragma once
// What every domain part of the App shares: the configuration in use, the current profile,
// the store, calendar and engine, the desktop services, the App's locks and the event
// function. The parts hold a reference to one AppContext, owned by the App.

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "core/app/bridge.h"
#include "core/app/events.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/calendar/calendar.h"
#include "core/config/config.h"
#include "core/deadlines/tracker.h"
#include "core/paths/paths.h"
#include "core/ports/desktop.h"
#include "core/store/store.h"

namespace velmora {

class AppContext {
 public:
  AppContext(config::Config config, std::int64_t profileID, Store& st, Calendar& cal, const Clock& clk,
             const paths::Paths& dirs, platform::Desktop desk);
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The App's locks, the only order in which they may be held:
  //
  //   winOp  ->  mu
  //
  // - winOp, the window-operation lock: held for the whole of each show, hide, notify-mode
  //   and placement operation so that the flags, the edge tab and the bounds change together.
  // - mu, the settings lock: guards the configuration record, the current profile, the
  //   panel's window references and flags (PanelOps). Held only to read or write those
  //   fields; never across the store, the file system, the desktop services or an event.
  //   Never held when winOp is requested.
  // - notifMu, the notification lock: guards the queue (Notifications). Never held together
  //   with another lock; the queue is copied under it and sent after it is released.
  //
  // Whole saves of the settings (SettingsOps: the file written, then the change applied) are
  // serialised by that part's save lock, taken before winOp and mu and never while either is
  // held.
  //
  // No event is sent while any of the three is held. Locks private to one part (the event
  // sink's, the scheduler's, the start lock of the tracks) are taken with none of these held
  // and take none of them.
  std::mutex winOp;
  mutable std::mutex mu;
  std::mutex notifMu;

  Store& store;
  Calendar& calendar;
  Tracker tracker;
  const Clock& clock;
  const paths::Paths& paths;
  platform::Desktop desktop;

  // A copy of the settings in use.
  [[nodiscard]] config::Settings settings() const;
  // A copy of the whole configuration record in use.
  [[nodiscard]] config::Config config() const;
  // Replaces the configuration record in use (the caller writes the file).
  void setConfig(config::Config config);
  // Changes the settings in use with `change`, run under mu (so it must neither block nor
  // take a lock), and returns a copy of the whole record as it then stands, for the caller to
  // write.
  config::Config changeSettings(const std::function<void(config::Settings&)>& change);
  // The id of the current profile: lists and new records of the page belong to it.
  [[nodiscard]] std::int64_t currentProfile() const;
  void setCurrentProfile(std::int64_t id);

  // Sends the event with its values (a JSON array) to the page; dropped while no sink is
  // attached. Never call it with one of the App's locks held.
  void emit(Event event, const Json& payload = Json::array());
  // The host hands over (or, with nullptr, takes back) the receiver of the events. Waits
  // for an event being sent to the old sink.
  void attach(EventSink* sink);

 private:
  config::Config config_;     // guarded by mu
  std::int64_t profileID_;    // guarded by mu
  std::shared_mutex sinkMu_;  // shared while an event is sent, exclusive to change the sink
  EventSink* sink_ = nullptr;
};

}  // namespace velmora
