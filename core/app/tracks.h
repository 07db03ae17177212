#pragma once
// The deadlines tab: tracks with their running cycles, and the steps marked done. Each
// operation scopes lists and new tracks to the current profile, parses the page's date texts
// and keeps the notification queue in step with what it changed.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/context.h"
#include "core/app/kept_list.h"
#include "core/app/notifications.h"

namespace velmora {

// Thread contract: bound calls on any thread, at the same time as the scheduler's passes.
class TrackOps {
 public:
  TrackOps(AppContext& ctx, Notifications& notifs);

  // The current profile's tracks (by sort order, then id), each with its running cycle: a list
  // of TrackState.
  Result<JsonText> ListTrackStates();
  // One track with its steps; the store's "срок %d не найден".
  Result<Track> GetTrack(std::int64_t id);
  // Saves a track with its steps; a new one (id 0) goes to the current profile. The id; a
  // count or date outside what the engine computes is refused (see checkTrackBounds).
  Result<std::int64_t> SaveTrack(Track track);
  // Deletes a track and drops its queued notes.
  Status DeleteTrack(std::int64_t id);
  // Opens a cycle on the date (YYYY-MM-DD); "срок уже запущен" while one is open.
  Status StartTrack(std::int64_t id, const std::string& date);
  // Closes the cycle without a repetition or a journal line, and drops its notes.
  Status StopTrack(std::int64_t cycleId);
  // Marks step `ord` of the cycle done on the date with the chosen outcome, and drops the
  // cycle's notes (a repetition it starts is announced later by the scheduler).
  Status CompleteStep(std::int64_t cycleId, int ord, const std::string& date, int outcome);
  // The plan dates of a track as edited, from its own start date (today when it has none);
  // refused like SaveTrack for counts or dates out of bounds.
  Result<std::vector<std::string>> PreviewTrack(const Track& track);

  // The current profile's planned steps of running cycles as an iCalendar text: one all-day
  // event per step not yet done, one alarm per step reminder, uids from the track, cycle and
  // step, so that importing again updates the same events.
  Result<std::string> TracksIcs();
  // TracksIcs saved where the user chooses; the path (or the download address), "" when
  // cancelled.
  Result<std::string> ExportTracksIcs();

 private:
  AppContext& ctx_;
  Notifications& notifs_;
  // Held from the check for an open cycle to the opening of the new one (StartTrack), and
  // over a completion that may open a repetition, so that a track never runs twice.
  std::mutex cycleMu_;
  // The texts of the states of the tracks `ids` that exist, `listed` tracks in all, as of
  // `now`, into `texts`.
  Status writeStates(const std::vector<std::int64_t>& ids, std::size_t listed, std::int64_t profile,
                     const LocalTime& now, ItemTexts& texts);

  // The states follow the stored tracks, the calendar and the day.
  struct StatesKey {
    std::uint64_t data = 0;
    Calendar::Days calendar;
    Date day;
    std::int64_t profile = 0;
    friend bool operator==(const StatesKey&, const StatesKey&) = default;
  };
  // What each track's state depends on besides its own rows.
  struct StateBasis {
    std::uint32_t file = 0;
    Calendar::Days calendar;
    Date day;
    friend bool operator==(const StateBasis&, const StateBasis&) = default;
  };
  KeptList<StatesKey, StateBasis> states_;
};

// The page's date text, or "дата %q не разобрана".
Result<Date> parsePageDate(const std::string& text);

}  // namespace velmora
