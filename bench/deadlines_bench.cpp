// The scheduler asks for due steps and due simple reminders every half minute, over every
// profile. Measured on 1,000 running tracks (five steps, two reminders each) and 1,000 simple
// reminders: the steady state, where everything due has already been announced today (what
// the scheduler sees almost every time), and a first pass that announces and records it all.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/scratch_dir.h"
#include "core/calendar/calendar.h"
#include "core/deadlines/tracker.h"
#include "core/store/store.h"

namespace {

using velmora::Calendar;
using velmora::Conn;
using velmora::Date;
using velmora::DueNotes;
using velmora::LocalTime;
using velmora::SimpleReminder;
using velmora::Status;
using velmora::Step;
using velmora::Store;
using velmora::Track;
using velmora::Tracker;

constexpr int kTracks = 1000;
constexpr int kReminders = 1000;
// Wednesday 11 March 2026, after every notify time and reminder time used below.
const LocalTime kNow{Date{std::chrono::year(2026), std::chrono::March, std::chrono::day(11)}, 16, 0, 0};

void must(const Status& st) {
  if (!st) throw std::runtime_error(st.error().message);
}

// A data folder with the store, the seeded calendar and the tracker, filled once for all
// benchmarks of the run and removed at exit.
class Scene {
 public:
  Scene() {
    auto opened = Store::Open((dir_.path() / "panel.db").string());
    if (!opened) throw std::runtime_error(opened.error().message);
    store_ = std::move(*opened);
    auto loaded = Calendar::Load(dir_.path() / "calendar-РФ.json", nullptr);
    must(loaded.Err);
    cal_ = std::move(loaded.Cal);
    tracker_ = std::make_unique<Tracker>(*store_, *cal_);

    for (int i = 0; i < kTracks; ++i) {
      Track t;
      t.ProfileID = 1;
      t.Name = "Срок " + std::to_string(i);
      t.Mode = "simple";
      t.Active = true;
      t.NotifyTime = "13:00";
      for (int s = 0; s < 5; ++s) {
        Step step;
        step.Title = "Шаг " + std::to_string(s);
        step.Anchor = s == 0 ? "start" : "prev_plan";
        step.OffsetN = s == 0 ? 0 : 3;
        step.OffsetUnit = "work_day";
        step.MoveOffHoliday = true;
        step.Reminders = {{0, "days_before", 3, "", true, "скоро"},
                          {0, "daily_until", 0, "", false, "сегодня"}};
        t.Steps.push_back(std::move(step));
      }
      auto saved = store_->SaveTrackFull(t);
      if (!saved) throw std::runtime_error(saved.error().message);
    }
    // Every track runs, its first step planned on 2 March, so every one is due.
    must(store_->panel().With([](Conn& c) {
      return c.Transaction([&]() -> Status {
        VELMORA_TRY(
            c.Exec("INSERT INTO track_cycles(track_id, started_on) SELECT id, '2026-03-02' FROM tracks"));
        return c.Exec(
            "INSERT INTO cycle_steps(cycle_id, ord, plan_date) SELECT id, 0, '2026-03-02' FROM track_cycles");
      });
    }));

    for (int i = 0; i < kReminders; ++i) {
      SimpleReminder r{0, 1, "Напоминание " + std::to_string(i), {}};
      for (const char* date : {"2026-02-11", "2026-03-04", "2026-03-11", "2026-04-11", "2026-05-11"})
        r.Items.push_back({date, "Позвонить", {"09:00", "15:00"}});
      auto saved = store_->SaveReminder(r);
      if (!saved) throw std::runtime_error(saved.error().message);
    }
  }

  Tracker& tracker() { return *tracker_; }
  // Forgets what was announced, so the next scan is a first pass again.
  void Forget() {
    must(store_->panel().With([](Conn& c) {
      return c.Exec("UPDATE cycle_steps SET last_notified = ''; DELETE FROM kv WHERE key LIKE 'remfire:%'");
    }));
  }

  static Scene& Get() {
    static Scene scene;
    return scene;
  }

 private:
  velmora::bench::ScratchDir dir_;  // declared first: removed after the store is closed
  std::unique_ptr<Store> store_;
  std::unique_ptr<Calendar> cal_;
  std::unique_ptr<Tracker> tracker_;
};

// One scan of either kind; the number of notes it is expected to return.
template <DueNotes (Tracker::*Scan)(const LocalTime&)>
void run(benchmark::State& state, bool firstPass, std::size_t expected) {
  Scene& scene = Scene::Get();
  scene.Forget();
  (void)(scene.tracker().*Scan)(kNow);  // the steady state starts after one announcing pass
  std::size_t notes = 0;
  for (auto _ : state) {
    if (firstPass) {
      state.PauseTiming();
      scene.Forget();
      state.ResumeTiming();
    }
    DueNotes due = (scene.tracker().*Scan)(kNow);
    if (!due.Err) state.SkipWithError(due.Err.error().message.c_str());
    notes = due.Notes.size();
    benchmark::DoNotOptimize(due);
  }
  if (notes != (firstPass ? expected : 0)) state.SkipWithError("unexpected number of notes");
  state.counters["notes"] = static_cast<double>(notes);
}

void BM_DueStepsSteady(benchmark::State& state) {
  run<&Tracker::Due>(state, false, kTracks);
}
void BM_DueStepsFirstPass(benchmark::State& state) {
  run<&Tracker::Due>(state, true, kTracks);
}
void BM_DueRemindersSteady(benchmark::State& state) {
  run<&Tracker::DueReminders>(state, false, 2 * kReminders);
}
void BM_DueRemindersFirstPass(benchmark::State& state) {
  run<&Tracker::DueReminders>(state, true, 2 * kReminders);
}

BENCHMARK(BM_DueStepsSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueStepsFirstPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueRemindersSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueRemindersFirstPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
