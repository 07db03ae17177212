/*
 * Guards the state the parts share. Getters return copies made under mu, so a caller's copy stays
 * valid when another thread replaces the record. Events use the separate sinkMu_.
 */
#include "core/app/context.h"

#include <utility>

namespace velmora {

// The store, calendar, clock and paths are kept by reference and must outlive this object.
AppContext::AppContext(config::Config config, std::int64_t profileID, Store& st, Calendar& cal, const Clock& clk,
                       const paths::Paths& dirs, platform::Desktop desk)
    : store(st),
      calendar(cal),
      tracker(st, cal),
      clock(clk),
      paths(dirs),
      desktop(desk),
      config_(std::move(config)),
      profileID_(profileID) {}

config::Settings AppContext::settings() const {
  std::lock_guard lock(mu);
  return config_.Settings;
}

config::Config AppContext::config() const {
  std::lock_guard lock(mu);
  return config_;
}

void AppContext::setConfig(config::Config config) {
  std::lock_guard lock(mu);
  config_ = std::move(config);
}

config::Config AppContext::changeSettings(const std::function<void(config::Settings&)>& change) {
  std::lock_guard lock(mu);
  // Change and copy share one lock, so no other change slips in between.
  change(config_.Settings);
  return config_;
}

std::int64_t AppContext::currentProfile() const {
  std::lock_guard lock(mu);
  return profileID_;
}

void AppContext::setCurrentProfile(std::int64_t id) {
  std::lock_guard lock(mu);
  profileID_ = id;
}

void AppContext::emit(Event event, const Json& payload) {
  // Shared, so several threads may emit at once while attach waits.
  std::shared_lock lock(sinkMu_);
  if (sink_) sink_->Emit(EventName(event), payload);
}

void AppContext::attach(EventSink* sink) {
  std::unique_lock lock(sinkMu_);
  sink_ = sink;
}

}  // namespace velmora
