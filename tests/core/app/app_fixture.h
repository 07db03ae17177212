#pragma once
// An App on a temporary data folder, with a clock, a calendar service and a desktop that the
// test controls, and an event sink that records every event.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app.h"
#include "core/base/clock.h"
#include "core/calendar/calendar.h"
#include "core/config/config.h"
#include "core/paths/paths.h"
#include "core/store/store.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_vault_keys.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

inline LocalTime At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return {Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)}, hour, minute, 0};
}

struct Event {
  std::string name;
  Json payload;
};

class RecordingSink final : public EventSink {
 public:
  void Emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mu_);
    events_.push_back({std::string(name), payload});
  }
  // The names sent since the last Take, and forgets them.
  std::vector<std::string> TakeNames() {
    std::vector<std::string> names;
    for (auto& e : Take()) names.push_back(e.name);
    return names;
  }
  std::vector<Event> Take() {
    std::lock_guard lock(mu_);
    return std::exchange(events_, {});
  }
  std::size_t Count(std::string_view name) {
    std::lock_guard lock(mu_);
    return static_cast<std::size_t>(std::ranges::count_if(events_, [&](const Event& e) { return e.name == name; }));
  }

 private:
  std::mutex mu_;
  std::vector<Event> events_;
};

class AppTest : public ::testing::Test {
 protected:
  // A Tuesday, a working day of the 2026 calendar seed, after the usual notify time.
  explicit AppTest(LocalTime start = At(2026, 3, 10, 14, 5)) : clock(start) {}

  void SetUp() override {
    const paths::Environment env{dir.file("exe"), "", dir.file("home")};
    paths.emplace(paths::Paths::Resolve(env, dir.file("data")));
    ASSERT_TRUE(paths->Ensure());
    auto opened = Store::Open(paths->DBFile(), StoreOptions{&clock, &vaultKeys, vault_wrap::KdfParams{1, 8192}});
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
    auto client = std::make_unique<FakeXMLCalendarClient>([this](int year) -> Result<std::string> {
      std::lock_guard lock(calendarMu);
      if (!calendarOnline) return Fail("нет соединения");
      return YearDocument(year);
    });
    auto loaded = Calendar::Load(paths->CalendarFile(), std::move(client));
    ASSERT_TRUE(loaded.Err) << loaded.Err.error().message;
    calendar = std::move(loaded.Cal);
    MakeApp();
  }

  void TearDown() override {
    app.reset();
    if (store) (void)store->Close();
  }

  // (Re)builds the App on the same store, attached to the sink unless told otherwise.
  void MakeApp(bool attach = true) {
    app.reset();
    app = std::make_unique<App>(AppDeps{config, *store, *calendar, *paths, fake.desktop(), clock, timing});
    if (attach) app->Attach(&sink);
  }

  // The call's result as the page reads it.
  Result<Json> Call(std::string_view op, Json args = Json::array()) {
    auto text = app->Call(op, args);
    if (!text) return Fail(text.error());
    return ParseJson(*text);
  }

  // The result of a call that must succeed.
  Json OkCall(std::string_view op, Json args = Json::array()) {
    auto result = Call(op, std::move(args));
    EXPECT_TRUE(result) << op << ": " << result.error().message;
    return result ? *result : Json();
  }

  // The error text of a call that must fail.
  std::string ErrCall(std::string_view op, Json args = Json::array()) {
    auto result = Call(op, std::move(args));
    EXPECT_FALSE(result) << op << " succeeded with " << result->dump();
    return result ? std::string() : result.error().message;
  }

  // A simple track of two steps: the first two working days after the start, the second three
  // working days after the first's plan.
  static Json TrackJson(const std::string& name, std::int64_t profileId = 0) {
    Json steps = Json::array();
    steps.push_back(Json{{"title", "Запросить документы"}, {"anchor", "start"}, {"offsetN", 2}, {"offsetUnit", "work_day"}});
    steps.push_back(Json{{"title", "Проверить ответ"}, {"anchor", "prev_plan"}, {"offsetN", 3}, {"offsetUnit", "work_day"}});
    return Json{{"name", name},      {"profileId", profileId}, {"mode", "simple"},
                {"notifyTime", "09:00"}, {"active", true},         {"steps", steps}};
  }

  std::int64_t NewTrack(const std::string& name) {
    const Json id = OkCall("SaveTrack", Json::array({TrackJson(name)}));
    return id.is_number_integer() ? id.get<std::int64_t>() : 0;
  }

  // The open cycle of a track (0 when none).
  std::int64_t OpenCycle(std::int64_t trackId) {
    auto cycle = store->ActiveTrackCycle(trackId);
    return cycle && *cycle ? (*cycle)->ID : 0;
  }

  static StepNote Note(std::int64_t cycleId, std::int64_t trackId, const std::string& text, std::int64_t profileId = 1) {
    StepNote n;
    n.CycleID = cycleId;
    n.TrackID = trackId;
    n.ProfileID = profileId;
    n.Text = text;
    return n;
  }

  // The CycleIDs of the queue as the page reads it.
  std::vector<std::int64_t> QueueIds() {
    std::vector<std::int64_t> ids;
    for (const auto& n : OkCall("GetActiveNotifications")) ids.push_back(n.at("cycleId").get<std::int64_t>());
    return ids;
  }

  TempDir dir;
  FixedClock clock;
  FakeVaultKeys vaultKeys;
  std::optional<paths::Paths> paths;
  std::unique_ptr<Store> store;
  std::mutex calendarMu;
  bool calendarOnline = false;  // guarded by calendarMu
  std::unique_ptr<Calendar> calendar;
  FakeDesktop fake;
  config::Config config = config::Default("/home/tester");
  AppTiming timing{std::chrono::milliseconds(20), std::chrono::milliseconds(300), std::chrono::milliseconds(5)};
  RecordingSink sink;
  std::unique_ptr<App> app;
};

}  // namespace velmora::testing
