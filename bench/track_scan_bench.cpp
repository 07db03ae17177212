// The scheduler reads every track of every profile with all its steps every half minute, so
// the load must stay a fixed handful of queries however many steps there are.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/scratch_dir.h"
#include "core/store/store.h"

namespace {

using velmora::Store;

// A store in a folder of its own holding `count` tracks of five steps, each step with two
// reminders and one outcome; the folder is removed at the end.
class FilledStore {
 public:
  explicit FilledStore(int count) {
    auto opened = Store::Open((dir_.path() / "panel.db").string());
    if (!opened) throw std::runtime_error(opened.error().message);
    store_ = std::move(*opened);
    for (int i = 0; i < count; ++i) {
      velmora::Track t;
      t.ProfileID = 1;
      t.Name = "Срок " + std::to_string(i);
      t.Mode = "advanced";
      t.Active = true;
      for (int s = 0; s < 5; ++s) {
        velmora::Step step;
        step.Title = "Шаг " + std::to_string(s);
        step.Reminders = {{0, "days_before", 3, "", true, "скоро"}, {0, "daily_until", 0, "", false, "сегодня"}};
        step.Outcomes = {{"Готово", s + 1 < 5 ? s + 1 : -1}};
        t.Steps.push_back(std::move(step));
      }
      if (auto saved = store_->SaveTrackFull(t); !saved) throw std::runtime_error(saved.error().message);
    }
  }
  Store& store() { return *store_; }

 private:
  velmora::bench::ScratchDir dir_;  // declared first: removed after the store is closed
  std::unique_ptr<Store> store_;
};

void BM_ListAllTracks(benchmark::State& state) {
  FilledStore filled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto tracks = filled.store().ListAllTracks();
    if (!tracks) state.SkipWithError(tracks.error().message.c_str());
    benchmark::DoNotOptimize(tracks);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListAllTracks)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
