// The settings tab: what a save stores and applies, and in which order; the live facts; the
// tab order; the update check.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using Names = std::vector<std::string>;

// Every step a save applies, in the order it was applied.
class CallLog {
 public:
  void Add(std::string call) {
    // The lock matters because Start can add steps from another thread while a test polls Size.
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }
  Names Take() {
    std::lock_guard lock(mu_);
    // The list is handed out and emptied under one lock, so a step added meanwhile lands in this
    // result or in the next one and is not lost.
    return std::exchange(calls_, {});
  }
  std::size_t Size() {
    std::lock_guard lock(mu_);
    return calls_.size();
  }

 private:
  std::mutex mu_;
  Names calls_;
};

// Stands in for the system's hotkey service. An attempt is logged before it can be refused, so a
// refused combination still appears in the log; the callback is kept just for a successful
// registration, and tests call it to act as the key press.
class LoggedHotkeys final : public HotkeyRegistrar {
 public:
  explicit LoggedHotkeys(CallLog& log) : log_(log) {}
  Status Register(const std::string& text, std::function<void()> onPress) override {
    log_.Add("hotkey " + text);
    if (refusal) return Fail(*refusal);
    press = std::move(onPress);
    return Ok();
  }
  void Unregister() override {
    log_.Add("hotkey off");
    press = nullptr;
  }

  std::optional<std::string> refusal;
  std::function<void()> press;

 private:
  CallLog& log_;
};

// Only the on/off switch is logged. The other notices stay silent, as the tests compare the log
// whole and panel movements would add entries to it.
class LoggedEdge final : public EdgeSwitches {
 public:
  explicit LoggedEdge(CallLog& log) : log_(log) {}
  void SetEnabled(bool on) override { log_.Add(on ? "edge on" : "edge off"); }
  void SetPinned(bool) override {}
  void SetDragging(bool) override {}
  void PanelShown() override {}

 private:
  CallLog& log_;
};

// The on flag plays the autostart entry of the system, apart from the setting of the same name, so
// a test can make the two disagree. With error set, the attempt is logged but the entry stays as
// it was.
class LoggedAutostart final : public platform::Autostart {
 public:
  explicit LoggedAutostart(CallLog& log) : log_(log) {}
  Status Set(bool o) override {
    log_.Add(o ? "autostart on" : "autostart off");
    if (error) return Fail(*error);
    on = o;
    return Ok();
  }
  bool IsOn() override { return on; }

  std::atomic<bool> on{false};
  std::optional<std::string> error;

 private:
  CallLog& log_;
};

// Placement shows as the edge tab drawn again.
class LoggedTab final : public EdgeTab {
 public:
  explicit LoggedTab(CallLog& log) : log_(log) {}
  void Hide() override { log_.Add("tab hidden"); }
  void ShowAt(const TabPlacement& p) override {
    log_.Add("tab " + p.side + " " + p.pos);
    // Guards last, which a test reads while holding the same mutex. The log has a lock of its own
    // and is written before this one is taken, so the two are not held together.
    std::lock_guard lock(mu);
    last = p;
  }

  std::mutex mu;
  TabPlacement last;

 private:
  CallLog& log_;
};

// Returns whatever answer a test has put in, text or failure, and counts the calls, so a test can
// also show that the service was not asked.
class FakeUpdates final : public UpdateSource {
 public:
  Result<std::string> FetchLatest() override {
    ++calls;
    return answer;
  }
  Result<std::string> answer = std::string("{}");
  int calls = 0;  // bound calls run on this thread in these tests
};

class SettingsTest : public AppTest {
 protected:
  void SetUp() override {
    // The base class goes first, since Rebuild uses the configuration, the store, the calendar and
    // the other parts it prepares.
    AppTest::SetUp();
    Rebuild();
  }

  // The App over the logged desktop parts and the fake update service.
  void Rebuild(UpdateSource* source = nullptr, UpdateChannel channel = UpdateChannel::none) {
    // The old App goes before the new one is made, so two of them do not work on the same store
    // and configuration file at once. A null source stands for no update service.
    app.reset();
    const platform::Desktop desktop{fake.dialogs, fake.monitors, fake.clipboard, fake.shell,
                                    autostart,    fake.windows,  fake.folders};
    app = std::make_unique<App>(
        AppDeps{config, *store, *calendar, *paths, desktop, clock, timing, source, nullptr, channel});
    app->Attach(&sink);
    app->hotkey().setRegistrar(&hotkeys);
    app->panel().setEdgeSwitches(&edge);
    app->panel().setEdgeTab(&tab);
  }

  // As after start-up: the window found, the panel collapsed to its tab, the hotkey of the
  // settings registered. The log and the events start empty.
  void StartUp() {
    app->panel().adoptWindow(
        std::make_unique<Window>(std::make_unique<FakeWindow>(fake.windows.log), fake.monitors));
    app->panel().HidePanel();
    app->hotkey().applyHotkey(app->context().settings().Hotkey);
    // Placing the tab and registering the first hotkey are logged like any other step. They are
    // dropped here so that a test sees just what its own save does.
    log.Take();
    sink.Take();
  }

  // The settings as the page sends them: every key but "edgeShow".
  static Json PageJson(const config::Settings& s) {
    Json j = s;
    // Without this key the app has to work out EdgeShow from TabOpen by itself, which the tests on
    // TabOpen check.
    j.erase("edgeShow");
    return j;
  }

  // Passes a failure on instead of ending the test, so the caller can assert success with a
  // message of its own.
  Status Save(const config::Settings& s) {
    auto r = Call("SaveSettings", Json::array({PageJson(s)}));
    if (!r) return Fail(r.error());
    return Ok();
  }

  // Goes through config::Load, which repairs values as it reads. A test that needs the exact text
  // written must parse the file itself.
  config::Settings Stored() { return config::Load(paths->ConfigFile(), paths->Home()).config.Settings; }
  config::Settings Held() { return app->context().settings(); }

  // Declared ahead of the parts below because members are built in order of declaration and each
  // of those takes a reference to it.
  CallLog log;
  LoggedHotkeys hotkeys{log};
  LoggedEdge edge{log};
  LoggedAutostart autostart{log};
  LoggedTab tab{log};
  FakeUpdates updates;
};

TEST_F(SettingsTest, SaveStoresThenAppliesEachChangeInOrderAndSendsNoEvent) {
  StartUp();
  {
    std::lock_guard lock(calendarMu);
    // The refresh that this save starts needs the calendar source to answer. The flag is set under
    // its mutex because the refresh can run on another thread.
    calendarOnline = true;
  }
  config::Settings s = Held();
  s.Hotkey = "Ctrl+Shift+K";
  s.Autostart = true;
  s.CalendarAutoUpdate = true;
  s.Theme = "gold";
  s.PanelSide = "left";
  ASSERT_TRUE(Save(s));

  // The order is part of the contract: the old hotkey is released before the new one is asked for,
  // then come the edge watcher and autostart, and the tab is placed last. "center" is the position
  // left unchanged.
  EXPECT_EQ(log.Take(),
            (Names{"hotkey off", "hotkey Ctrl+Shift+K", "edge on", "autostart on", "tab left center"}));
  s.EdgeShow = true;  // follows TabOpen "edge"
  EXPECT_EQ(Held(), s);
  EXPECT_EQ(Stored(), s);
  EXPECT_TRUE(autostart.on);
  {
    std::lock_guard lock(tab.mu);
    // The theme reaches the tab as part of its placement, so a new theme means drawing the tab
    // again.
    EXPECT_EQ(tab.last.colors, TabColors("gold"));
  }

  // Saving again with the refresh still on starts no second one; the only events are those of
  // the one refresh, once it has run (Shutdown waits for it).
  ASSERT_TRUE(Save(s));
  app->Shutdown();
  EXPECT_EQ(sink.TakeNames(), (Names{"calendar:changed", "deadlines:changed"}));
}

TEST_F(SettingsTest, UnchangedSaveTouchesOnlyTheEdgeWatcher) {
  StartUp();
  ASSERT_TRUE(Save(Held()));
  // The edge watcher is set on every successful save, changed or not; the other steps run only
  // when there is something to do.
  EXPECT_EQ(log.Take(), Names{"edge on"});
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(SettingsTest, OnlyTheHotkeyChangedLeavesThePlacementAlone) {
  StartUp();
  config::Settings s = Held();
  s.Hotkey = "Alt+F5";
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(log.Take(), (Names{"hotkey off", "hotkey Alt+F5", "edge on"}));
  // The new combination toggles the panel.
  ASSERT_TRUE(hotkeys.press);
  // Calls the stored callback as the system would on a key press. Two presses must open the panel
  // and close it again, which shows that the new registration is wired to the toggle.
  hotkeys.press();
  EXPECT_TRUE(app->panel().expanded());
  hotkeys.press();
  EXPECT_TRUE(app->panel().IsCollapsed());
}

TEST_F(SettingsTest, StartUpRegistersTheHotkeyAndShutdownTakesItDown) {
  app->Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Start does its work in the background, so the test waits for two entries, the tab and the
  // hotkey. The limit of five seconds turns a step that does not come into a failed comparison
  // instead of a hang.
  while (log.Size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  app->Shutdown();
  EXPECT_EQ(log.Take(), (Names{"tab right center", "hotkey Ctrl+Alt+P", "hotkey off"}));
  // Once stopped, nothing is registered again.
  app->hotkey().applyHotkey("Ctrl+Alt+Q");
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(SettingsTest, EachPlacementSettingReplacesTheTab) {
  StartUp();
  // Each change builds on the settings left by the one before, so the order counts. TabOpen goes
  // back to "edge" before TabHidden is set, since with "click" the save would clear TabHidden
  // again and nothing would change.
  const std::vector<std::function<void(config::Settings&)>> changes{
      [](auto& s) { s.MonitorID = "DP-2"; }, [](auto& s) { s.PanelSide = "left"; },
      [](auto& s) { s.TabPos = "top"; },     [](auto& s) { s.Theme = "emerald"; },
      [](auto& s) { s.TabOpen = "click"; },  [](auto& s) { s.TabOpen = "edge"; },
      [](auto& s) { s.TabHidden = true; }};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    config::Settings s = Held();
    changes[i](s);
    ASSERT_TRUE(Save(s)) << i;
    const Names calls = log.Take();
    ASSERT_FALSE(calls.empty()) << i;
    // The prefix covers both outcomes, "tab hidden" and a placement such as "tab left top", and
    // taking the last entry checks that placement ends the save.
    EXPECT_TRUE(calls.back().starts_with("tab ")) << i << ": " << calls.back();
  }
}

TEST_F(SettingsTest, ABlankHotkeyIsStoredAndLeavesNoneRegistered) {
  StartUp();
  config::Settings s = Held();
  s.Hotkey = "";
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(log.Take(), (Names{"hotkey off", "edge on"}));
  // Read from the raw file, since Stored would show the default that loading puts in place of a
  // blank.
  EXPECT_EQ(Json::parse(ReadFile(paths->ConfigFile()))["settings"]["hotkey"], "");
  EXPECT_EQ(Stored().Hotkey, "Ctrl+Alt+P");  // as the next start reads it
  // Blanks alone name no combination either.
  s.Hotkey = "  ";
  ASSERT_TRUE(Save(s));
  // There is no registered hotkey left to release, so going from one blank to another does not
  // touch the registrar.
  EXPECT_EQ(log.Take(), Names{"edge on"});
}

TEST_F(SettingsTest, ARefusedHotkeyIsLoggedAndTheSaveGoesOn) {
  StartUp();
  hotkeys.refusal = "сочетание занято";
  config::Settings s = Held();
  s.Hotkey = "Ctrl+Q";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(Save(s));
  // Fetching the text also ends the capture, so a failure reported after this line reaches the
  // real stderr.
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("ERROR горячая клавиша \"Ctrl+Q\": сочетание занято"), std::string::npos) << logged;
  EXPECT_EQ(log.Take(), (Names{"hotkey off", "hotkey Ctrl+Q", "edge on"}));
  // The refused combination stays in the settings; the page gets a success, and the refusal shows
  // in the log alone.
  EXPECT_EQ(Held().Hotkey, "Ctrl+Q");
}

TEST_F(SettingsTest, AutostartFailureIsWrappedAndStopsTheLaterSteps) {
  StartUp();
  autostart.error = "нет доступа";
  config::Settings s = Held();
  s.Autostart = true;
  s.CalendarAutoUpdate = true;
  s.Theme = "light";
  // The page sees the system's message with the name of the failed step in front. The hotkey is
  // unchanged and logs nothing, the edge watcher comes before autostart and has run, and the tab
  // and the calendar refresh come after it and must not.
  EXPECT_EQ(ErrCall("SaveSettings", Json::array({PageJson(s)})), "автозапуск: нет доступа");
  EXPECT_EQ(log.Take(), (Names{"edge on", "autostart on"}));
  // Stored and held all the same.
  EXPECT_TRUE(Stored().Autostart);
  EXPECT_EQ(Held().Theme, "light");
  {
    // With the calendar source able to answer, a refresh started by mistake would send its events.
    // The empty sink after Shutdown then means that none was started, not that one failed.
    std::lock_guard lock(calendarMu);
    calendarOnline = true;
  }
  app->Shutdown();
  EXPECT_TRUE(sink.Take().empty());  // no refresh was started
}

TEST_F(SettingsTest, AutostartIsJudgedAgainstTheEntryItself) {
  // Changed before Rebuild, because the new App takes its settings from config when it is made.
  config.Settings.Autostart = true;
  Rebuild();
  StartUp();
  // Removed outside the program: an unchanged save creates it again.
  autostart.on = false;
  ASSERT_TRUE(Save(Held()));
  // The setting was true before and after, so comparing old with new would do nothing. The step is
  // chosen by asking the system entry through IsOn.
  EXPECT_EQ(log.Take(), (Names{"edge on", "autostart on"}));
  // Present and wanted: left alone.
  ASSERT_TRUE(Save(Held()));
  EXPECT_EQ(log.Take(), Names{"edge on"});
  // Switched off.
  config::Settings s = Held();
  s.Autostart = false;
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(log.Take(), (Names{"edge on", "autostart off"}));
}

TEST_F(SettingsTest, AFailedWriteKeepsTheSettingsInMemoryAndAppliesNothing) {
  StartUp();
  // A folder in place of the file makes the write fail without depending on access rights, which
  // an administrator's account would ignore.
  std::filesystem::remove(paths->ConfigFile());
  std::filesystem::create_directory(paths->ConfigFile());  // renaming over a folder fails
  config::Settings s = Held();
  s.Theme = "sunset";
  s.Autostart = true;
  EXPECT_NE(ErrCall("SaveSettings", Json::array({PageJson(s)})).find("config.json"), std::string::npos);
  // Not even the edge watcher is touched: the write comes first, and its failure ends the save.
  // The new theme stays in memory all the same.
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FALSE(autostart.on);
  EXPECT_EQ(Held().Theme, "sunset");
}

// Each case changes the settings one way and runs its check on two results, the settings held in
// memory and those written to the file, so a repair made in just one of them fails.
TEST_F(SettingsTest, ChoicesOutsideTheirSetsAreRepaired) {
  struct Case {
    const char* name;
    std::function<void(config::Settings&)> change;
    std::function<void(const config::Settings&)> check;
  };
  const Case cases[] = {
      {"click hides no tab",
       [](auto& s) {
         s.TabOpen = "click";
         s.TabHidden = true;
       },
       [](const auto& s) {
         EXPECT_EQ(s.TabOpen, "click");
         EXPECT_FALSE(s.TabHidden);
         EXPECT_FALSE(s.EdgeShow);
       }},
      // The page never sends edgeShow, so an unknown opening becomes "hover".
      {"unknown opening", [](auto& s) { s.TabOpen = "Edge"; },
       [](const auto& s) {
         EXPECT_EQ(s.TabOpen, "hover");
         EXPECT_FALSE(s.EdgeShow);
       }},
      {"edge may hide the tab",
       [](auto& s) {
         s.TabOpen = "edge";
         s.TabHidden = true;
       },
       [](const auto& s) {
         EXPECT_TRUE(s.TabHidden);
         EXPECT_TRUE(s.EdgeShow);
       }},
      {"theme", [](auto& s) { s.Theme = "blue"; }, [](const auto& s) { EXPECT_EQ(s.Theme, "dark"); }},
      {"position", [](auto& s) { s.TabPos = "middle"; },
       [](const auto& s) { EXPECT_EQ(s.TabPos, "center"); }},
      // Passed as they are: the window reads the side, the next load repairs the order.
      {"side", [](auto& s) { s.PanelSide = "Left"; }, [](const auto& s) { EXPECT_EQ(s.PanelSide, "Left"); }},
      {"order",
       [](auto& s) {
         s.TabOrder = Names{"notepad", "journal"};
       },
       [](const auto& s) {
         EXPECT_EQ(s.TabOrder, (Names{"notepad", "journal"}));
       }},
  };
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults and not from Held, so a repair made in one case does not carry over
    // to the next.
    config::Settings s = config::Default(paths->Home()).Settings;
    c.change(s);
    ASSERT_TRUE(Save(s));
    c.check(Held());
    // Decodes the file directly. Stored would repair the values on loading, and the short tab
    // order could not be seen as it was written.
    c.check(Decode<config::Config>(Json::parse(ReadFile(paths->ConfigFile()))).value().Settings);
  }
}

TEST_F(SettingsTest, GetSettingsAddsTheLiveFacts) {
  autostart.on = true;  // present although the setting is off
  fake.monitors.Set({{"DP-1", "Монитор 1 — 2560×1440", false, {}, {}},
                     {"HDMI-1", "Монитор 2 — 1920×1080 (основной)", true, {}, {}}});
  const Json view = OkCall("GetSettings");
  Names keys;
  for (const auto& [key, value] : view.items()) keys.push_back(key);
  // The names are compared in order, so a key added, dropped or moved fails here. The stored
  // settings come first and the live facts after them.
  EXPECT_EQ(keys, (Names{"theme", "hotkey", "autostart", "calendarAutoUpdate", "edgeShow", "monitorId",
                         "panelSide", "tabOrder", "tabOpen", "tabPos", "tabHidden", "autoBackup", "vaultLockMinutes",
                         "autostartActual", "calendarYears", "currentYearOk", "provisionalYears", "dataDir", "monitors",
                         "updates"}));
  EXPECT_EQ(view["updates"], "none");
  EXPECT_FALSE(view["autostart"].get<bool>());
  EXPECT_TRUE(view["autostartActual"].get<bool>());
  EXPECT_EQ(view["calendarYears"], Json(calendar->LoadedYears()));
  EXPECT_EQ(view["currentYearOk"].get<bool>(), calendar->HasYear(2026));
  EXPECT_EQ(view["dataDir"], paths->DataDir());
  const Json monitors = Json::parse(R"j([{"id":"DP-1","label":"Монитор 1 — 2560×1440","primary":false},
      {"id":"HDMI-1","label":"Монитор 2 — 1920×1080 (основной)","primary":true}])j");
  EXPECT_EQ(view["monitors"], monitors);
  // The page can ask for the monitors alone, and both calls must describe them alike.
  EXPECT_EQ(OkCall("GetMonitors"), view["monitors"]);

  fake.monitors.Set({});
  // Without monitors the page still gets an empty list and not null.
  EXPECT_EQ(OkCall("GetSettings")["monitors"], Json::array());
}

TEST_F(SettingsTest, SetTabOrderStoresTheListAsGiven) {
  OkCall("SetTabOrder", Json::array({Json::array({"notepad", "home"})}));
  EXPECT_EQ(OkCall("GetSettings")["tabOrder"], Json::array({"notepad", "home"}));
  EXPECT_EQ(Json::parse(ReadFile(paths->ConfigFile()))["settings"]["tabOrder"],
            Json::array({"notepad", "home"}));
  // The next load repairs it.
  EXPECT_EQ(Stored().TabOrder, (Names{"notepad", "home", "deadlines", "docs", "requisites", "settings"}));
  EXPECT_TRUE(sink.Take().empty());
  // Unlike SaveSettings, this call runs none of the apply steps, not even the edge watcher.
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(SettingsTest, CheckUpdateWithoutAServiceSaysSo) {
  // SetUp builds the App with a null source, which is the case of no service.
  EXPECT_EQ(ErrCall("CheckUpdate"), "адрес службы обновлений не задан");
  // A program the system's packages installed never asks a service, even one it was given.
  Rebuild(&updates, UpdateChannel::packages);
  EXPECT_EQ(OkCall("GetSettings")["updates"], "packages");
  EXPECT_EQ(ErrCall("CheckUpdate"), "обновления устанавливаются вместе с пакетами системы");
  // The message alone could also come after a request; the count shows that the refusal comes
  // before any.
  EXPECT_EQ(updates.calls, 0);
}

TEST_F(SettingsTest, CheckUpdateComparesWithTheRunningVersion) {
  Rebuild(&updates);
  auto answer = [](const std::string& version) {
    return Json{{"latest_version", version},
                {"changelog", "исправления\nи улучшения"},
                {"download_url", "https://updates.example/velmora.tar.gz"}}
        .dump();
  };
  updates.answer = answer("999.0");
  const Json newer = Json::parse(R"({"newer":true,"latest_version":"999.0",
      "changelog":"исправления\nи улучшения","download_url":"https://updates.example/velmora.tar.gz"})");
  EXPECT_EQ(OkCall("CheckUpdate"), newer);
  // The running version itself is not newer, so the comparison has to be strict; the older 0.0.0
  // below must not be offered either.
  updates.answer = answer(VELMORA_VERSION);
  EXPECT_FALSE(OkCall("CheckUpdate")["newer"].get<bool>());
  updates.answer = answer("0.0.0");
  EXPECT_FALSE(OkCall("CheckUpdate")["newer"].get<bool>());

  updates.answer = std::string("<html>");
  // Checked by prefix, because the parser's own description of the error follows it.
  EXPECT_TRUE(ErrCall("CheckUpdate").starts_with("служба обновлений: неверный ответ: "));
  updates.answer = Fail("служба обновлений: HTTP 503");
  // A failure of the source is passed on word for word, with no second prefix in front of it.
  EXPECT_EQ(ErrCall("CheckUpdate"), "служба обновлений: HTTP 503");
}

}  // namespace
}  // namespace velmora::testing
