// fill_data_folder [--empty | --due-note] FOLDER: makes FOLDER/data, a data folder of years of
// use (5,000 running tracks, 10,000 notes, 1,000 companies of the book's 33 lines, 5,000 awaited
// documents and 1,000 vault entries), and FOLDER/config, the configuration folder that holds
// its vault key. The program started with --data-dir FOLDER/data and XDG_CONFIG_HOME=
// FOLDER/config reads it as its own. The folder has been started once, as the program would
// have started it. bench/startup_memory.sh measures the start on it.
//
// With --empty the folder holds no records: the same folder on the first day of use, made the
// same way, for bench/startup_memory.sh to compare with.
// With --due-note it holds only one track, started today, whose first step is due today and
// notified from midnight: the morning on which the program starts with a note to show; it has
// never been started, so that the note is still to be shown. bench/notify_at_start.sh measures
// how soon the compact notification window comes up on it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/running_tracks.h"
#include "bench/sample_records.h"
#include "core/app/app.h"
#include "platform/headless/headless.h"
#include "platform/linux/vault_keys.h"

using namespace velmora;

namespace {

void AddTrackDueToday(Store& store, Tracker& tracker, Date today) {
  Track t;
  t.ProfileID = 1;
  t.Name = "Утренняя проверка";
  t.NotifyTime = "00:00";
  t.Active = true;
  Step step;
  step.Title = "Сдать отчёт";
  step.Anchor = "start";
  step.OffsetN = 0;
  step.OffsetUnit = "day";
  t.Steps.push_back(std::move(step));
  auto id = store.SaveTrackFull(t);
  if (!id) throw std::runtime_error(id.error().message);
  t.ID = *id;
  bench::Must(tracker.StartCycle(t, today), "start");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && mode != "--empty" && mode != "--due-note")) {
    std::fprintf(stderr, "usage: fill_data_folder [--empty | --due-note] FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  try {
    std::filesystem::create_directories(folder / "config");
    auto paths = paths::Paths::Resolve(paths::Environment{}, (folder / "data").string());
    bench::Must(paths.Ensure(), "data folder");
    linux_platform::LinuxVaultKeys keys((folder / "config").string(), nullptr);
    SystemClock clock;
    auto opened = Store::Open(paths.DBFile(), StoreOptions{&clock, &keys});
    if (!opened) throw std::runtime_error(opened.error().message);
    auto& store = **opened;
    auto calendar = Calendar::Load(paths.CalendarFile(), nullptr).Cal;
    platform::HeadlessDesktop headless;
    auto app = std::make_unique<App>(
        AppDeps{config::Default(paths.Home()), store, *calendar, paths, headless.desktop(), clock, AppTiming{}});
    // Rows as fast as the disk allows them: the commits skip waiting for it.
    for (Db* db : {&store.panel(), &store.requisites()})
      bench::Must(db->With([](Conn& c) { return c.Exec("PRAGMA synchronous=OFF"); }), "fill");
    // Cycles started today and yesterday, so that their steps are ahead: the start measured
    // is a working morning's, not one that opens thousands of overdue notices.
    const Date today = clock.Today();
    if (mode == "--due-note") {
      AddTrackDueToday(store, app->context().tracker, today);
      app.reset();
      bench::Must(store.Close(), "close");
      return 0;
    }
    if (mode != "--empty") {
      bench::AddRunningTracks(store, app->context().tracker, 5000, [&](int i) { return AddDays(today, -(i % 2)); });
      for (int i = 0; i < 10000; ++i) bench::AddSampleNote(store, i);
      for (int i = 0; i < 1000; ++i) bench::AddSampleCompany(store, i);
      for (int i = 0; i < 5000; ++i) bench::AddSampleDoc(store, i);
      for (int i = 0; i < 1000; ++i) bench::AddSampleVaultEntry(store, i);
    }
    // Started once, as the program would be, so that its one-time work on a folder (plans
    // recounted for the calendar's rules) is done here and not in every measured start.
    app->Start();
    app.reset();
    bench::Must(store.Close(), "close");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fill_data_folder: %s\n", e.what());
    return 1;
  }
  return 0;
}
