// What one call of the page costs, in process and over browser mode's loopback HTTP, and what
// one scheduler pass costs over 1,000 running tracks. The call benchmarks time every call and
// report its median and 99th percentile (microseconds) as counters, since a page waits for the
// slow calls, not the average one.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/running_tracks.h"
#include "bench/scratch_dir.h"
#include "core/app/app.h"
#include "host/common/asset_router.h"
#include "host/serve/server.h"
#include "platform/headless/headless.h"

namespace {

using namespace velmora;

constexpr LocalTime kNow{Date{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(10)}, 14, 5, 0};
constexpr EmbeddedFile kPage[] = {{"index.html", "<!doctype html><title>Velmora</title>"}};

// An App on a data folder of its own, removed at the end. `tracks` simple tracks of the first
// profile run a cycle whose first step is due at kNow.
class BenchApp {
 public:
  explicit BenchApp(int tracks) : clock_(kNow) {
    paths_.emplace(paths::Paths::Resolve(paths::Environment{}, (dir_.path() / "data").string()));
    if (auto ensured = paths_->Ensure(); !ensured) throw std::runtime_error(ensured.error().message);
    auto opened = Store::Open(paths_->DBFile(), StoreOptions{&clock_, nullptr});
    if (!opened) throw std::runtime_error(opened.error().message);
    store_ = std::move(*opened);
    calendar_ = Calendar::Load(paths_->CalendarFile(), nullptr).Cal;
    app_ = std::make_unique<App>(AppDeps{config::Default(paths_->Home()), *store_, *calendar_, *paths_,
                                         headless_.desktop(), clock_, AppTiming{}});
    bench::AddRunningTracks(*store_, app_->context().tracker, tracks);
  }
  ~BenchApp() {
    app_.reset();
    (void)store_->Close();
  }

  App& app() { return *app_; }
  Store& store() { return *store_; }
  const Clock& clock() const { return clock_; }

 private:
  bench::ScratchDir dir_;
  FixedClock clock_;
  std::optional<paths::Paths> paths_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Calendar> calendar_;
  platform::HeadlessDesktop headless_;
  std::unique_ptr<App> app_;
};

// Runs `call` once per iteration, timing each, and reports the median and the 99th percentile.
template <class Call>
void timeEachCall(benchmark::State& state, Call call) {
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  if (micros.empty()) return;
  std::ranges::sort(micros);
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// The operations a page calls most: a flag, the queue, and a list read from the store.
const char* const kOps[] = {"IsCollapsed", "GetActiveNotifications", "ListTrackStates"};

void BM_DispatchInProcess(benchmark::State& state) {
  BenchApp bench(20);
  const std::string op = kOps[state.range(0)];
  const Json args = Json::array();
  state.SetLabel(op);
  timeEachCall(state, [&] {
    auto r = bench.app().Call(op, args);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_DispatchInProcess)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DispatchOverLoopbackHttp(benchmark::State& state) {
  BenchApp bench(20);
  const std::string token(64, 'a');
  serve::ServeEventSink events;
  const host::AssetRouter router(EmbeddedTree(kPage), bench.app(), nullptr);
  serve::BrowserServer server(serve::ServeOptions{}, bench.app(), router, events, token);
  auto port = server.Start();
  if (!port) {
    state.SkipWithError(port.error().message.c_str());
    return;
  }
  httplib::Client client("127.0.0.1", *port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers headers{{"X-Velmora-Token", token}};
  const std::string op = kOps[state.range(0)];
  const std::string body = Json{{"op", op}, {"args", Json::array()}}.dump();
  state.SetLabel(op);
  timeEachCall(state, [&] {
    auto r = client.Post("/api/call", headers, body, "application/json");
    if (!r || r->status != 200) state.SkipWithError("call failed");
    benchmark::DoNotOptimize(r);
  });
  server.Stop();
}
BENCHMARK(BM_DispatchOverLoopbackHttp)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A pass that announces a step of each of 1,000 running tracks (what the scheduler does on the
// first pass of a working day): the queue and the "announced today" marks are reset between
// passes.
void BM_SchedulerPassAnnouncing(benchmark::State& state) {
  BenchApp bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    (void)bench.store().panel().With([](Conn& c) { return c.Exec("UPDATE cycle_steps SET last_notified = ''"); });
    Notifications queue(bench.app().context(), nullptr);
    Scheduler scheduler(bench.app().context().tracker, queue, bench.clock(), std::chrono::hours(1));
    state.ResumeTiming();
    scheduler.RunPass();
    state.PauseTiming();
    if (queue.GetActiveNotifications().size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("not every track was announced");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SchedulerPassAnnouncing)->Arg(1000)->Unit(benchmark::kMillisecond);

// The steady state of every other tick: 1,000 running tracks, everything already announced.
void BM_SchedulerPassQuiet(benchmark::State& state) {
  BenchApp bench(static_cast<int>(state.range(0)));
  bench.app().scheduler().RunPass();
  for (auto _ : state) bench.app().scheduler().RunPass();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SchedulerPassQuiet)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
