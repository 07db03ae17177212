#include "core/app/tracks.h"

#include <utility>

#include "core/base/text.h"
#include "core/deadlines/engine.h"

namespace velmora {

Result<Date> parsePageDate(const std::string& text) {
  if (auto date = ParseDate(text)) return *date;
  return Fail("дата " + Quote(text) + " не разобрана");
}

TrackOps::TrackOps(AppContext& ctx, Notifications& notifs) : ctx_(ctx), notifs_(notifs) {}

Result<JsonText> TrackOps::ListTrackStates() {
  const std::int64_t profile = ctx_.currentProfile();
  const LocalTime now = ctx_.clock.Now();
  // The states follow the stored tracks, the calendar and the day.
  const StatesKey key{ctx_.store.panel().Version(), ctx_.calendar.Current(), now.date, profile};
  return states_.Get(key, [&]() -> Result<JsonText> {
    auto tracks = ctx_.store.ListTracks(profile);
    if (!tracks) return Fail(tracks.error());
    // The tab redraws on every change of any track: the states come in a fixed number of
    // queries, not one or two per track.
    return JsonText{WriteJsonText(ctx_.tracker.StatesFor(std::move(*tracks), now))};
  });
}

Result<Track> TrackOps::GetTrack(std::int64_t id) { return ctx_.store.GetTrack(id); }

Result<std::int64_t> TrackOps::SaveTrack(Track track) {
  VELMORA_TRY(deadlines::checkTrackBounds(track));
  if (track.ID == 0) track.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveTrackFull(track);
  if (!id) return Fail(id.error());
  ctx_.emit(Event::DeadlinesChanged);
  return *id;
}

Status TrackOps::DeleteTrack(std::int64_t id) {
  VELMORA_TRY(ctx_.store.DeleteTrack(id));
  notifs_.dropTrackNotes(id);
  ctx_.emit(Event::DeadlinesChanged);
  notifs_.emitNotifs();
  return Ok();
}

Status TrackOps::StartTrack(std::int64_t id, const std::string& date) {
  {
    std::lock_guard lock(cycleMu_);
    auto track = ctx_.store.GetTrack(id);
    if (!track) return Fail(track.error());
    auto open = ctx_.store.ActiveTrackCycle(id);
    if (!open) return Fail(open.error());
    if (*open) return Fail("срок уже запущен");
    auto start = parsePageDate(date);
    if (!start) return Fail(start.error());
    auto cycle = ctx_.tracker.StartCycle(*track, *start);
    if (!cycle) return Fail(cycle.error());
  }
  ctx_.emit(Event::DeadlinesChanged);
  return Ok();
}

Status TrackOps::StopTrack(std::int64_t cycleId) {
  VELMORA_TRY(ctx_.store.CloseTrackCycle(cycleId));
  notifs_.removeNotifByCycle(cycleId);
  ctx_.emit(Event::DeadlinesChanged);
  return Ok();
}

Status TrackOps::CompleteStep(std::int64_t cycleId, int ord, const std::string& date, int outcome) {
  auto done = parsePageDate(date);
  if (!done) return Fail(done.error());
  {
    std::lock_guard lock(cycleMu_);
    VELMORA_TRY(ctx_.tracker.CompleteStep(cycleId, ord, *done, outcome));
  }
  notifs_.removeNotifByCycle(cycleId);
  ctx_.emit(Event::DeadlinesChanged);
  return Ok();
}

Result<std::vector<std::string>> TrackOps::PreviewTrack(const Track& track) {
  VELMORA_TRY(deadlines::checkTrackBounds(track));
  return ctx_.tracker.PreviewPlanDates(track, track.StartDate, ctx_.clock.Today());
}

}  // namespace velmora
