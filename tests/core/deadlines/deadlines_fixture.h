#pragma once
// A store on a temporary folder with the production calendar loaded from a file seeded from
// the embedded data (2026: 1, 2 and 5 to 9 January, 23 February, 9 March, ... are holidays),
// and a Tracker over both.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/deadlines/tracker.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/core/store/store_fixture.h"

namespace velmora::testing {

// The seeded 2026 calendar in a folder of its own.
class SeededCalendar {
 public:
  SeededCalendar() {
    auto loaded = Calendar::Load(dir_.file("calendar-РФ.json"), nullptr);
    EXPECT_TRUE(loaded.Err) << loaded.Err.error().message;
    EXPECT_TRUE(loaded.Cal->HasYear(2026));
    cal_ = std::move(loaded.Cal);
  }
  [[nodiscard]] const Calendar& get() const { return *cal_; }

 private:
  TempDir dir_;
  std::unique_ptr<Calendar> cal_;
};

// A computed step: `anchor` shifted by n `unit`, moved off non-working days when `moveOff`.
inline Step RuleStep(std::string title, std::string anchor, int n, std::string unit, bool moveOff = true) {
  Step s;
  s.Title = std::move(title);
  s.Descr = s.Title + ": подробности";
  s.DateMode = "computed";
  s.Anchor = std::move(anchor);
  s.OffsetN = n;
  s.OffsetUnit = std::move(unit);
  s.MoveOffHoliday = moveOff;
  return s;
}

inline Track SimpleTrack(std::string name, std::vector<Step> steps, std::int64_t profile = 1) {
  Track t;
  t.ProfileID = profile;
  t.Name = std::move(name);
  t.Mode = "simple";
  t.RepeatN = 1;
  t.RepeatUnit = "month";
  t.RepeatAnchor = "actual";
  t.NotifyTime = "13:00";
  t.Active = true;
  t.Steps = std::move(steps);
  return t;
}

class DeadlinesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    tracker = std::make_unique<Tracker>(*store, calendar.get());
  }

  // Saves the track and returns it as stored.
  Track Save(Track t) {
    auto id = store->SaveTrackFull(t);
    EXPECT_TRUE(id) << id.error().message;
    return t;
  }
  std::int64_t Start(const Track& t, const Date& start) {
    auto id = tracker->StartCycle(t, start);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  void Complete(std::int64_t cycle, int ord, const Date& done, int outcome = 0) {
    auto st = tracker->CompleteStep(cycle, ord, done, outcome);
    EXPECT_TRUE(st) << st.error().message;
  }
  // The per-step row, or a row with ID -1 when there is none.
  CycleStep Row(std::int64_t cycle, int ord) {
    auto row = store->GetCycleStep(cycle, ord);
    EXPECT_TRUE(row) << row.error().message;
    return row && *row ? **row : CycleStep{-1, cycle, ord, "", "", false, "", ""};
  }
  std::optional<TrackCycle> Open(std::int64_t trackId) {
    auto c = store->ActiveTrackCycle(trackId);
    EXPECT_TRUE(c) << c.error().message;
    return c ? *c : std::nullopt;
  }

  SeededCalendar calendar;
  std::unique_ptr<Tracker> tracker;
};

}  // namespace velmora::testing
