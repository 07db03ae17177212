// The panel: its geometry on the screen, its three states and what each operation sends.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app/panel_geometry.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using platform::Rect;

TEST(PanelGeometry, WorkedExamples) {
  struct Case {
    Rect work;
    unsigned dpi;
    const char* side;
    Bounds panel;
    std::int32_t innerX;
    Bounds notify300;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, 96, "right", {1540, 0, 380, 1040}, 1540, {1548, 732, 364, 300}},
      {{0, 0, 2560, 1380}, 144, "right", {1990, 0, 570, 1380}, 1990, {2002, 918, 546, 450}},
      {{0, 0, 2560, 1380}, 144, "left", {0, 0, 570, 1380}, 570, {12, 918, 546, 450}},
      // DPI 0 reads as 96; a work area that does not start at the origin (a second monitor).
      {{1920, 40, 3840, 1080}, 0, "right", {3460, 40, 380, 1040}, 3460, {3468, 772, 364, 300}},
      // 120 DPI: 380 × 1.25 = 475, 364 × 1.25 = 455, 8 × 1.25 = 10 (truncated), 300 × 1.25 = 375.
      {{0, 0, 1920, 1040}, 120, "left", {0, 0, 475, 1040}, 475, {10, 655, 455, 375}},
  };
  for (const Case& c : cases) {
    const double scale = ScaleForDpi(c.dpi);
    EXPECT_EQ(PanelBoundsIn(c.work, c.side, scale, kPanelWidth), c.panel) << c.dpi << " " << c.side;
    EXPECT_EQ(PanelInnerXIn(c.work, c.side, scale, kPanelWidth), c.innerX) << c.dpi << " " << c.side;
    EXPECT_EQ(NotifyBoundsIn(c.work, c.side, scale, kNotifyWidth, 300), c.notify300) << c.dpi << " " << c.side;
  }
}

TEST(PanelGeometry, NotifyHeightIsClippedToTheWorkAreaLessTwoMargins) {
  EXPECT_EQ(NotifyBoundsIn({0, 0, 1920, 1040}, "right", 1.0, kNotifyWidth, 2000), (Bounds{1548, 8, 364, 1024}));
}

TEST(PanelGeometry, SidesOtherThanLeftReadAsRight) {
  EXPECT_EQ(NormalSide("left"), "left");
  for (const char* side : {"Left", "", "right", "top"}) EXPECT_EQ(NormalSide(side), "right") << side;
  const Rect work{0, 0, 1920, 1040};
  EXPECT_EQ(PanelBoundsIn(work, "", 1.0, kPanelWidth), PanelBoundsIn(work, "right", 1.0, kPanelWidth));
}

TEST(PanelGeometry, WorkAreaOfTheChosenOrPrimaryMonitor) {
  const std::vector<platform::Monitor> monitors{{"DP-1", "", false, {1920, 0, 4480, 1400}, {}},
                                                {"HDMI-1", "", true, {0, 0, 1920, 1040}, {}}};
  EXPECT_EQ(WorkAreaOf(monitors, "DP-1"), (Rect{1920, 0, 4480, 1400}));
  EXPECT_EQ(WorkAreaOf(monitors, "unplugged"), (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(WorkAreaOf(monitors, ""), (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(WorkAreaOf({{"DP-1", "", false, {1, 2, 3, 4}, {}}}, ""), std::nullopt);
}

TEST(PanelGeometry, TabColorsByTheme) {
  using C = std::array<std::uint32_t, 4>;
  EXPECT_EQ(TabColors("gold"), (C{0x0048C9F7, 0x003CA1E8, 0x001E7CB9, 0x0048C9F7}));
  EXPECT_EQ(TabColors("sunset"), (C{0x005F7EFF, 0x009E50E0, 0x007BB4FE, 0x005F7EFF}));
  EXPECT_EQ(TabColors("emerald"), (C{0x008ECF3E, 0x0068A90F, 0x00B6E91D, 0x008ECF3E}));
  const C fallback{0x00FA7C5B, 0x00FF5C7C, 0x00E1D04D, 0x00FA7C5B};
  for (const char* theme : {"dark", "light", "", "Gold"}) EXPECT_EQ(TabColors(theme), fallback) << theme;
}

class FakeTab final : public EdgeTab {
 public:
  void Hide() override {
    std::lock_guard lock(mu);
    shown = false;
    ++calls;
  }
  void ShowAt(const TabPlacement& p) override {
    std::lock_guard lock(mu);
    shown = true;
    last = p;
    ++calls;
  }
  bool told() {
    std::lock_guard lock(mu);
    return calls > 0;
  }
  std::mutex mu;
  bool shown = false;
  int calls = 0;  // of Hide and ShowAt
  TabPlacement last;
};

class FakeEdge final : public EdgeSwitches {
 public:
  void SetEnabled(bool on) override { enabled = on; }
  void SetPinned(bool on) override { pinned = on; }
  void SetDragging(bool on) override { dragging = on; }
  void PanelShown() override { ++shown; }
  std::atomic<bool> enabled{false}, pinned{false}, dragging{false};
  std::atomic<int> shown{0};
};

class PanelTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    log = fake.windows.log;
  }

  // Start-up finds the window and collapses the panel.
  void StartWithWindow() {
    app->panel().setEdgeTab(&tab);
    app->panel().setEdgeSwitches(&edge);
    app->Start();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The tab is shown (or hidden) just after the panel's state says collapsed.
    while (!(app->panel().IsCollapsed() && tab.told()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(app->panel().IsCollapsed());
    ASSERT_TRUE(tab.told());
    sink.Take();
  }

  std::shared_ptr<FakeWindowLog> log;
  FakeTab tab;
  FakeEdge edge;
};

TEST_F(PanelTest, BeforeTheWindowExistsOnlyTheFlagsChange) {
  EXPECT_FALSE(OkCall("IsCollapsed").get<bool>());
  OkCall("HidePanel");
  EXPECT_TRUE(OkCall("IsCollapsed").get<bool>());
  OkCall("ShowPanel");
  EXPECT_FALSE(OkCall("IsCollapsed").get<bool>());
  OkCall("EnterNotifyMode", Json::array({300}));
  OkCall("TogglePanel");
  EXPECT_FALSE(app->panel().expanded());
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(log->count(), 0u);
}

TEST_F(PanelTest, StartUpPlacesTheWindowAndComesUpCollapsed) {
  config.Settings.PanelSide = "left";
  config.Settings.Theme = "gold";
  config.Settings.TabPos = "top";
  MakeApp();
  StartWithWindow();
  EXPECT_EQ(fake.windows.lastTitle, "Velmora");
  EXPECT_TRUE(log->toolStyle);
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{0, 0, 380, 1040}));
  EXPECT_FALSE(log->isVisible());
  std::lock_guard lock(tab.mu);
  EXPECT_TRUE(tab.shown);
  EXPECT_EQ(tab.last.side, "left");
  EXPECT_EQ(tab.last.pos, "top");
  EXPECT_EQ(tab.last.work, (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(tab.last.colors, TabColors("gold"));
  EXPECT_TRUE(tab.last.hoverOpens);
}

TEST_F(PanelTest, ShowPanelPlacesShowsAndSendsItsTwoEvents) {
  StartWithWindow();
  OkCall("ShowPanel");
  EXPECT_EQ(sink.TakeNames(), (Names{"mode:panel", "panel:shown"}));
  // The edge watcher, which may be waiting for the pointer to move, looks again.
  EXPECT_EQ(edge.shown, 1);
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{1540, 0, 380, 1040}));
  EXPECT_TRUE(log->isVisible());
  EXPECT_FALSE(OkCall("IsCollapsed").get<bool>());
  EXPECT_TRUE(app->panel().expanded());
  std::lock_guard lock(tab.mu);
  EXPECT_FALSE(tab.shown);
}

TEST_F(PanelTest, StateTransitions) {
  StartWithWindow();
  // notify mode: compact bounds, tab hidden, not expanded.
  OkCall("EnterNotifyMode", Json::array({300}));
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{1548, 732, 364, 300}));
  EXPECT_TRUE(log->isVisible());
  EXPECT_FALSE(app->panel().expanded());
  OkCall("UpdateNotifyHeight", Json::array({100}));
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{1548, 932, 364, 100}));
  // auto-hide leaves notify mode alone.
  app->panel().autoHide();
  EXPECT_TRUE(log->isVisible());
  // Toggle from notify mode expands the panel, "mode:panel" first.
  sink.Take();
  OkCall("TogglePanel");
  EXPECT_EQ(sink.TakeNames(), (Names{"mode:panel", "panel:shown"}));
  EXPECT_TRUE(app->panel().expanded());
  // Outside notify mode the height is ignored.
  const auto placed = log->last();
  OkCall("UpdateNotifyHeight", Json::array({100}));
  EXPECT_EQ(log->last(), placed);
  // Pinned: auto-hide does nothing, an explicit toggle still hides.
  OkCall("SetPinned", Json::array({true}));
  EXPECT_TRUE(edge.pinned);
  app->panel().autoHide();
  EXPECT_TRUE(app->panel().expanded());
  OkCall("TogglePanel");
  EXPECT_FALSE(log->isVisible());
  EXPECT_TRUE(OkCall("IsCollapsed").get<bool>());
  // Unpinned and expanded: auto-hide collapses.
  OkCall("SetPinned", Json::array({false}));
  OkCall("ShowPanel");
  app->panel().autoHide();
  EXPECT_TRUE(OkCall("IsCollapsed").get<bool>());
  // Closing the notify window leaves the panel collapsed with the tab shown.
  OkCall("EnterNotifyMode", Json::array({300}));
  OkCall("CloseNotifyWindow");
  EXPECT_TRUE(OkCall("IsCollapsed").get<bool>());
  EXPECT_FALSE(log->isVisible());
  std::lock_guard lock(tab.mu);
  EXPECT_TRUE(tab.shown);
}

TEST_F(PanelTest, OnlyShowPanelSendsEvents) {
  StartWithWindow();
  for (const char* op : {"HidePanel", "IsCollapsed", "CloseNotifyWindow", "QuitApp"}) OkCall(op);
  OkCall("SetPinned", Json::array({true}));
  OkCall("SetDragging", Json::array({true}));
  OkCall("EnterNotifyMode", Json::array({200}));
  OkCall("UpdateNotifyHeight", Json::array({250}));
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_TRUE(edge.dragging);
}

TEST_F(PanelTest, HiddenTabAndClickOpening) {
  config.Settings.TabHidden = true;
  MakeApp();
  StartWithWindow();
  {
    std::lock_guard lock(tab.mu);
    EXPECT_FALSE(tab.shown);
  }
  config.Settings.TabHidden = false;
  config.Settings.TabOpen = "click";
  app->context().setConfig(config);
  OkCall("HidePanel");
  std::lock_guard lock(tab.mu);
  EXPECT_TRUE(tab.shown);
  EXPECT_FALSE(tab.last.hoverOpens);
}

TEST_F(PanelTest, ApplyPlacementMovesWhatIsShown) {
  StartWithWindow();
  fake.monitors.Set({{"DP-1", "", false, {1920, 0, 4480, 1400}, {}}, {"HDMI-1", "", true, {0, 0, 1920, 1040}, {}}});
  config.Settings.MonitorID = "DP-1";
  config.Settings.PanelSide = "left";
  app->context().setConfig(config);

  // Collapsed: the tab moves, the panel stays hidden.
  const auto placements = log->count();
  app->panel().applyPlacement();
  EXPECT_EQ(log->count(), placements);
  EXPECT_FALSE(log->isVisible());
  {
    std::lock_guard lock(tab.mu);
    EXPECT_EQ(tab.last.side, "left");
    EXPECT_EQ(tab.last.work, (Rect{1920, 0, 4480, 1400}));
  }
  // Expanded: the panel moves, the tab stays hidden.
  OkCall("ShowPanel");
  config.Settings.PanelSide = "right";
  app->context().setConfig(config);
  app->panel().applyPlacement();
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{4100, 0, 380, 1400}));
  std::lock_guard lock(tab.mu);
  EXPECT_FALSE(tab.shown);
}

TEST_F(PanelTest, HighDpiWindow) {
  {
    std::lock_guard lock(log->mu);
    log->dpi = 144;
  }
  fake.monitors.Set({{"big", "", true, {0, 0, 2560, 1380}, {}}});
  StartWithWindow();
  OkCall("ShowPanel");
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{1990, 0, 570, 1380}));
  EXPECT_EQ(app->panel().edgeGeometry()->PanelInner, 1990);
  OkCall("EnterNotifyMode", Json::array({300}));
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{2002, 918, 546, 450}));
}

class FakePointer final : public platform::Pointer {
 public:
  std::optional<platform::Point> Position() override {
    std::lock_guard lock(mu);
    ++reads;
    return at;
  }
  void MoveTo(platform::Point p) {
    std::lock_guard lock(mu);
    at = p;
  }
  int Reads() {
    std::lock_guard lock(mu);
    return reads;
  }
  std::mutex mu;
  platform::Point at{1919, 500};
  int reads = 0;
};

// The App with a pointer to watch: the edge watcher runs on the panel's real geometry.
class EdgePanelTest : public PanelTest {
 protected:
  void MakeWatchedApp() {
    timing.edge.Interval = 1ms;
    timing.edge.ShowDelay = 5ms;
    timing.edge.HideDelay = 5ms;
    app.reset();
    app = std::make_unique<App>(AppDeps{config, *store, *calendar, *paths, fake.desktop(), clock, timing, nullptr, &pointer});
    app->Attach(&sink);
    app->panel().setEdgeTab(&tab);
  }
  template <class F>
  bool eventually(F done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  FakePointer pointer;
};

TEST_F(EdgePanelTest, StartUpRunsTheEdgeWatcherOnThePanelsEdge) {
  config.Settings.EdgeShow = true;
  MakeWatchedApp();
  app->Start();
  // Resting at the right edge of the primary work area (1920 × 1040) expands the panel.
  ASSERT_TRUE(eventually([&] { return app->panel().expanded(); }));
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{1540, 0, 380, 1040}));
  // Well left of its inner edge: collapsed again, with the tab.
  pointer.MoveTo({1000, 500});
  ASSERT_TRUE(eventually([&] { return app->panel().IsCollapsed(); }));
  // The tab comes up just after the panel's state says collapsed.
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(tab.mu);
    return tab.shown;
  }));
  // Pinned through the page, the panel stays while the pointer is away.
  OkCall("SetPinned", Json::array({true}));
  OkCall("ShowPanel");
  const int reads = pointer.Reads();
  ASSERT_TRUE(eventually([&] { return pointer.Reads() > reads + 50; }));
  EXPECT_TRUE(app->panel().expanded());
  // A left-side panel watches the left edge.
  config.Settings.PanelSide = "left";
  app->context().setConfig(config);
  OkCall("SetPinned", Json::array({false}));
  app->panel().applyPlacement();
  // Shown while the pointer was far off, the panel waits for it to come over the panel (inner
  // edge 380) before leaving it counts; 1000 is away from 380 too.
  pointer.MoveTo({200, 500});
  const int over = pointer.Reads();
  ASSERT_TRUE(eventually([&] { return pointer.Reads() > over + 5; }));
  pointer.MoveTo({1000, 500});
  ASSERT_TRUE(eventually([&] { return app->panel().IsCollapsed(); }));
  pointer.MoveTo({1, 500});
  ASSERT_TRUE(eventually([&] { return app->panel().expanded(); }));
  EXPECT_EQ(log->last(), (FakeWindowLog::Placed{0, 0, 380, 1040}));

  app->Shutdown();
  const int after = pointer.Reads();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(pointer.Reads(), after) << "the watcher outlived the shutdown";
}

// Brought up by the hotkey, the tray or a tab click while the pointer is far away, the panel
// used to be hidden again by the away rule before the user could move to it.
TEST_F(EdgePanelTest, PanelShownFromAfarStaysUntilThePointerHasBeenOverIt) {
  config.Settings.EdgeShow = true;
  pointer.MoveTo({600, 500});
  MakeWatchedApp();
  app->Start();
  ASSERT_TRUE(eventually([&] { return app->panel().IsCollapsed() && pointer.Reads() > 5; }));
  OkCall("ShowPanel");
  int reads = pointer.Reads();
  ASSERT_TRUE(eventually([&] { return pointer.Reads() > reads + 100; }));  // 20 × the hide delay
  EXPECT_TRUE(app->panel().expanded()) << "hidden before the pointer reached it";

  pointer.MoveTo({1700, 500});  // over the panel (inner edge 1540)
  reads = pointer.Reads();
  ASSERT_TRUE(eventually([&] { return pointer.Reads() > reads + 5; }));
  EXPECT_TRUE(app->panel().expanded());
  pointer.MoveTo({600, 500});
  ASSERT_TRUE(eventually([&] { return app->panel().IsCollapsed(); }));

  // Each showing waits afresh: the earlier visit does not count for the next one.
  OkCall("TogglePanel");
  reads = pointer.Reads();
  ASSERT_TRUE(eventually([&] { return pointer.Reads() > reads + 100; }));
  EXPECT_TRUE(app->panel().expanded());
}

TEST_F(EdgePanelTest, WithoutEdgeShowTheEdgeDoesNotOpenThePanel) {
  config.Settings.EdgeShow = false;
  MakeWatchedApp();
  app->Start();
  ASSERT_TRUE(eventually([&] { return app->panel().IsCollapsed() && pointer.Reads() > 50; }));
  EXPECT_FALSE(app->panel().expanded());
  // Switched on while running (as the settings do), it opens.
  app->edgeWatcher()->SetEnabled(true);
  ASSERT_TRUE(eventually([&] { return app->panel().expanded(); }));
}

TEST_F(PanelTest, QuitAppRunsTheQuitActionOnceSet) {
  OkCall("QuitApp");
  int quits = 0;
  app->SetQuitAction([&] { ++quits; });
  OkCall("QuitApp");
  EXPECT_EQ(quits, 1);
}

TEST_F(PanelTest, AWindowThatNeverAppearsLeavesThePanelWithoutScheduler) {
  {
    std::lock_guard lock(fake.windows.mu);
    fake.windows.appeared = false;
  }
  timing.windowTimeout = 50ms;
  MakeApp();
  ASSERT_TRUE(store->SaveReminder(SimpleReminder{0, 1, "Звонок", {{"2026-03-10", "", {"14:00"}}}}));
  app->Start();
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard lock(fake.windows.mu);
    EXPECT_GT(fake.windows.lookups, 1);
  }
  EXPECT_FALSE(app->panel().IsCollapsed());
  EXPECT_EQ(app->panel().window(), nullptr);
  EXPECT_TRUE(QueueIds().empty());  // no scheduler pass ran
}

TEST_F(PanelTest, ShutdownEndsAWindowLookupUnderWay) {
  {
    std::lock_guard lock(fake.windows.mu);
    fake.windows.appeared = false;
  }
  timing.windowTimeout = std::chrono::hours(1);
  MakeApp();
  app->Start();
  app->Shutdown();  // would wait an hour if the lookup were not interrupted
  app->Shutdown();
  EXPECT_EQ(app->panel().window(), nullptr);
}

}  // namespace
}  // namespace velmora::testing
