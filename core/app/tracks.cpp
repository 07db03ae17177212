/*
 * Lists, edits and runs the deadline tracks of the current profile. Listing goes through a kept
 * set of JSON texts, states_, which calls back for the track revisions and for the texts it needs
 * written. Changes go to the store or the tracker first, and notes and events follow only once
 * that has succeeded, so a failed call announces nothing. Starting a cycle and completing a step
 * share cycleMu_, as either may open a cycle.
 */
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
  // Read once, so that the key, the basis and the written states agree on the day even if midnight
  // passes during the call.
  const LocalTime now = ctx_.clock.Now();
  Db& db = ctx_.store.panel();
  const Calendar::Days calendar = ctx_.calendar.Current();
  const StateBasis basis{db.Replacements(), calendar, now.date};
  return states_.Get(
      StatesKey{db.Version(), calendar, now.date, profile}, basis,
      [&] { return ctx_.store.ListTrackRevisions(profile); },
      [&](const std::vector<std::int64_t>& ids, std::size_t listed, ItemTexts& texts) {
        return writeStates(ids, listed, profile, now, texts);
      });
}

// A few tracks are read one by one; more, and the whole profile is read in the fixed number
// of queries StatesFor takes, which costs about as much as twenty tracks read alone.
Status TrackOps::writeStates(const std::vector<std::int64_t>& ids, std::size_t listed, std::int64_t profile,
                             const LocalTime& now, ItemTexts& texts) {
  // With 100 tracks listed, 5 ids are read alone (5 * 20 = 100), while 6 ids (120) read the whole
  // profile. Below 20 listed tracks even a single id takes the second path.
  if (ids.size() * 20 <= listed) {
    auto tracks = ctx_.store.GetTracks(ids);  // without those deleted since the list was read
    if (!tracks) return Fail(tracks.error());
    for (const Track& track : *tracks)
      texts.emplace(track.ID, WriteJsonText(ctx_.tracker.StateFor(track, now)));
    return Ok();
  }
  // This path writes the text of every track in the profile, so `texts` can receive more than the
  // `ids` asked for.
  auto tracks = ctx_.store.ListTracks(profile);
  if (!tracks) return Fail(tracks.error());
  for (const TrackState& state : ctx_.tracker.StatesFor(std::move(*tracks), now))
    texts.emplace(state.Track.ID, WriteJsonText(state));
  return Ok();
}

Result<Track> TrackOps::GetTrack(std::int64_t id) { return ctx_.store.GetTrack(id); }

Result<std::int64_t> TrackOps::SaveTrack(Track track) {
  VELMORA_TRY(deadlines::checkTrackBounds(track));
  // Only a new track is given a profile here; an existing one is saved with the ProfileID it came
  // with.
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
    // The result has two layers: the outer one says whether the store could be read, the inner one
    // whether a cycle is open.
    if (!open) return Fail(open.error());
    if (*open) return Fail("срок уже запущен");
    auto start = parsePageDate(date);
    if (!start) return Fail(start.error());
    auto cycle = ctx_.tracker.StartCycle(*track, *start);
    if (!cycle) return Fail(cycle.error());
  }
  // Sent after the block has released cycleMu_, which is not recursive: a listener that came back
  // into StartTrack on this thread would otherwise block.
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
  // Parsed before the lock is taken, so a bad date is refused without waiting for another cycle
  // change.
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
