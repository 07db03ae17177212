// Working-day arithmetic is asked for every step of every track on each scheduler tick and
// for every plan preview, so it must stay cheap: no allocation per day, one lock per call.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/scratch_dir.h"
#include "core/calendar/calendar.h"

namespace {

using velmora::Calendar;
using velmora::Date;

// The seeded calendar in a folder of its own, removed at the end.
class SeededCalendar {
 public:
  SeededCalendar() {
    auto loaded = Calendar::Load(dir_.path() / "calendar-РФ.json", nullptr);
    if (!loaded.Err) throw std::runtime_error(loaded.Err.error().message);
    cal_ = std::move(loaded.Cal);
  }
  [[nodiscard]] const Calendar& get() const { return *cal_; }

 private:
  velmora::bench::ScratchDir dir_;
  std::unique_ptr<Calendar> cal_;
};

const Calendar& seeded() {
  static SeededCalendar cal;
  return cal.get();
}

void BM_AddWorkdays(benchmark::State& state) {
  const Calendar& cal = seeded();
  const int n = static_cast<int>(state.range(0));
  const Date start{std::chrono::year(2026), std::chrono::month(1), std::chrono::day(1)};
  for (auto _ : state) {
    Date d = cal.AddWorkdays(start, n);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_AddWorkdays)->Arg(1)->Arg(20)->Arg(250);

void BM_MonthMap(benchmark::State& state) {
  const Calendar& cal = seeded();
  for (auto _ : state) {
    auto days = cal.MonthMap(2026, 3);
    benchmark::DoNotOptimize(days);
  }
}
BENCHMARK(BM_MonthMap);

}  // namespace

BENCHMARK_MAIN();
