#pragma once
// Running tracks for the benchmarks that list or scan them: `count` tracks of the first
// profile, each of three steps two working days apart, with a cycle started on `start(i)`
// (by default 5 March 2026 for every track).

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/deadlines/tracker.h"
#include "core/store/store.h"

namespace velmora::bench {

inline Date MarchFifth(int) { return Date{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(5)}; }

template <typename StartOf = Date (*)(int)>
void AddRunningTracks(Store& store, Tracker& tracker, int count, StartOf start = MarchFifth) {
  for (int i = 0; i < count; ++i) {
    Track t;
    t.ProfileID = 1;
    t.Name = "Срок " + std::to_string(i);
    t.NotifyTime = "09:00";
    t.Active = true;
    for (int s = 0; s < 3; ++s) {
      Step step;
      step.Title = "Шаг " + std::to_string(s);
      step.Anchor = s == 0 ? "start" : "prev_plan";
      step.OffsetN = 2;
      step.OffsetUnit = "work_day";
      t.Steps.push_back(std::move(step));
    }
    auto id = store.SaveTrackFull(t);
    if (!id) throw std::runtime_error(id.error().message);
    // The cycle belongs to the saved track.
    t.ID = *id;
    if (auto c = tracker.StartCycle(t, start(i)); !c)
      throw std::runtime_error(c.error().message);
  }
}

}  // namespace velmora::bench
