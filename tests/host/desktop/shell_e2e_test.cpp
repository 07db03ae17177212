// The desktop shell around the panel, on a private desktop (the test runs under
// with-desktop.sh): where the panel and its edge tab stand, the pointer at the edge, the tab's
// click, the hotkey, the tray's menu, notify mode and a chosen monitor, each driven as the
// user would (xdotool, the status area's D-Bus calls) and read back from the X server.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tests/host/desktop/child_process.h"
#include "tests/host/desktop/webdriver.h"
#include "tests/host/desktop/x11_windows.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kTabRole = "VelmoraEdgeTab";

int xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }
int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The tray as a status-area host sees it: the item and its menu on the program's own
// connection to the session bus.
class TrayClient {
 public:
  TrayClient() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  ~TrayClient() {
    if (bus_) g_object_unref(bus_);
  }
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;

  // Finds the connection of process `pid` that serves the menu; false when there is none yet.
  bool Attach(pid_t pid) {
    if (!bus_) return false;
    GVariant* names = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           nullptr, "(as)");
    if (!names) return false;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(names, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name)) {
      if (name[0] != ':') continue;
      GVariant* owner = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
      if (!owner) continue;
      guint32 ownerPid = 0;
      g_variant_get(owner, "(u)", &ownerPid);
      g_variant_unref(owner);
      if (static_cast<pid_t>(ownerPid) == pid && !menu(name).empty()) {
        name_ = name;
        break;
      }
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return !name_.empty();
  }

  // The menu's entries top to bottom: their labels, "-" for a separator; with their ids.
  std::vector<std::pair<int, std::string>> Entries() { return menu(name_); }

  // What the status area sends when the user picks an entry.
  bool Click(int id) {
    GVariant* r = call(name_.c_str(), kMenuPath, "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (r) g_variant_unref(r);
    return r != nullptr;
  }
  // The secondary activation of the icon (a middle click on most hosts).
  bool SecondaryActivate() {
    GVariant* r = call(name_.c_str(), kItemPath, "org.kde.StatusNotifierItem", "SecondaryActivate",
                       g_variant_new("(ii)", 0, 0), nullptr);
    if (r) g_variant_unref(r);
    return r != nullptr;
  }
  // A property of the item ("Title", "IconName", "Status").
  std::string ItemProperty(const char* property) {
    GVariant* r = call(name_.c_str(), kItemPath, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), "(v)");
    if (!r) return "";
    GVariant* value = nullptr;
    g_variant_get(r, "(v)", &value);
    std::string out = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
    g_variant_unref(value);
    g_variant_unref(r);
    return out;
  }

 private:
  static constexpr const char* kItemPath = "/org/ayatana/NotificationItem/velmora";
  static constexpr const char* kMenuPath = "/org/ayatana/NotificationItem/velmora/Menu";

  GVariant* call(const char* dest, const char* path, const char* iface, const char* method, GVariant* args,
                 const char* reply) {
    return g_dbus_connection_call_sync(bus_, dest, path, iface, method, args,
                                       reply ? G_VARIANT_TYPE(reply) : nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                       nullptr);
  }

  std::vector<std::pair<int, std::string>> menu(const std::string& name) {
    std::vector<std::pair<int, std::string>> out;
    const char* props[] = {"label", "type", "visible", nullptr};
    GVariant* r = call(name.c_str(), kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(ii^as)", 0, -1, props), "(u(ia{sv}av))");
    if (!r) return out;
    GVariant* layout = g_variant_get_child_value(r, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* childProps = nullptr;
      g_variant_get_child(child, 0, "i", &id);
      childProps = g_variant_get_child_value(child, 1);
      const gchar* label = nullptr;
      const gchar* type = nullptr;
      gboolean visible = TRUE;
      g_variant_lookup(childProps, "label", "&s", &label);
      g_variant_lookup(childProps, "type", "&s", &type);
      g_variant_lookup(childProps, "visible", "b", &visible);
      if (visible) out.emplace_back(id, type && std::string(type) == "separator" ? "-" : (label ? label : ""));
      g_variant_unref(childProps);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(r);
    return out;
  }

  GDBusConnection* bus_;
  std::string name_;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11.ok()) << "no display (run under with-desktop.sh)";
    // The pointer starts away from every edge.
    ASSERT_TRUE(x11.MovePointer(960, 540));
  }

  // Writes these settings over the defaults into a new data folder and starts the program.
  std::unique_ptr<ChildProcess> start(const Json& settings) {
    fs::create_directories(dataDir());
    WriteFile(fs::path(dataDir()) / "config.json", Json{{"settings", settings}}.dump());
    return std::make_unique<ChildProcess>(std::vector<std::string>{VELMORA_BINARY, "--data-dir", dataDir()},
                                          std::vector<std::string>{}, tmp.file("velmora.out"),
                                          tmp.file("velmora.err"));
  }
  std::string dataDir() const { return tmp.file("data"); }
  std::string output() { return ReadFile(tmp.file("velmora.err")) + ReadFile(fs::path(dataDir()) / "log.txt"); }

  // The panel window while it is shown, else nothing.
  std::optional<Window> panel(pid_t pid) {
    const auto found = x11.Find("Velmora", pid);
    if (found.empty() || !x11.IsShown(found.front())) return std::nullopt;
    return found.front();
  }
  std::optional<Window> tab(pid_t pid) {
    const auto found = x11.FindByRole(kTabRole, pid);
    if (found.empty() || !x11.IsShown(found.front())) return std::nullopt;
    return found.front();
  }
  bool panelShown(pid_t pid) { return panel(pid).has_value(); }
  bool collapsed(pid_t pid) { return !panel(pid) && tab(pid); }
  // Waits for the start-up: the panel collapsed to its tab.
  void waitCollapsed(ChildProcess& p) {
    ASSERT_TRUE(WaitUntil([&] { return collapsed(p.pid()); }, 30s)) << "never collapsed to its tab:\n" << output();
  }
  // Waits until the program holds its hotkey: it takes it after the panel has collapsed, and
  // a key pressed before that goes elsewhere.
  void waitHotkey(const std::string& text) {
    const std::string line = "горячая клавиша \"" + text + "\" назначена";
    ASSERT_TRUE(WaitUntil([&] { return output().find(line) != std::string::npos; }, 10s)) << output();
  }

  TempDir tmp;
  X11Windows x11;
};

// Right side: the tab in the middle of the edge; resting at the edge brings the panel, full
// height against the edge, above other windows and without taking the focus; moving well away
// takes it back to the tab.
TEST_F(ShellTest, PointerAtTheRightEdgeShowsThePanelAndLeavingHidesIt) {
  auto p = start({{"panelSide", "right"}, {"tabOpen", "edge"}, {"tabPos", "center"}});
  waitCollapsed(*p);
  EXPECT_EQ(x11.GeometryOf(*tab(p->pid())), (Geometry{1902, 465, 18, 150}));

  ASSERT_TRUE(x11.MovePointer(1919, 700));
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  const Window w = *panel(p->pid());
  EXPECT_EQ(x11.GeometryOf(w), (Geometry{1540, 0, 380, 1080}));
  EXPECT_TRUE(x11.IsKeptAbove(w));
  EXPECT_NE(x11.ActiveWindow(), w) << "showing the panel took the focus";
  EXPECT_TRUE(WaitUntil([&] { return !tab(p->pid()); }, 5s)) << "the tab stayed beside the panel";

  // Within reach of the panel (48 pixels off its inner edge) it stays.
  ASSERT_TRUE(x11.MovePointer(1500, 300));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(panelShown(p->pid()));
  ASSERT_TRUE(x11.MovePointer(900, 300));
  ASSERT_TRUE(WaitUntil([&] { return collapsed(p->pid()); }, 10s));

  // Shown again after having been hidden, it is still kept above.
  ASSERT_TRUE(x11.MovePointer(1919, 10));
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s));
  EXPECT_TRUE(x11.IsKeptAbove(*panel(p->pid())));
  EXPECT_EQ(x11.GeometryOf(*panel(p->pid())), (Geometry{1540, 0, 380, 1080}));

  const auto code = p->Terminate(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << output();
}

// Left side, opening by click only: the tab at the top of the left edge; hovering over it or
// resting at the edge does nothing, a click opens the panel against the left edge.
TEST_F(ShellTest, ClickOnTheLeftTabShowsThePanel) {
  auto p = start({{"panelSide", "left"}, {"tabOpen", "click"}, {"tabPos", "top"}});
  waitCollapsed(*p);
  const Window t = *tab(p->pid());
  EXPECT_EQ(x11.GeometryOf(t), (Geometry{0, 24, 18, 150}));

  ASSERT_TRUE(x11.MovePointer(0, 600));
  ASSERT_TRUE(x11.MovePointer(9, 100));
  ASSERT_TRUE(x11.MovePointer(10, 101));
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(panelShown(p->pid())) << "opened without a click";

  ASSERT_EQ(xdotool("click 1"), 0);
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  EXPECT_EQ(x11.GeometryOf(*panel(p->pid())), (Geometry{0, 0, 380, 1080}));
  // Away to the right of the panel: hidden, even though the edge does not open it.
  ASSERT_TRUE(x11.MovePointer(1000, 500));
  ASSERT_TRUE(WaitUntil([&] { return collapsed(p->pid()); }, 10s));
}

// Hover opening: resting on the tab opens the panel.
TEST_F(ShellTest, RestingOnTheTabOpensThePanelInHoverMode) {
  auto p = start({{"panelSide", "right"}, {"tabOpen", "hover"}, {"tabPos", "bottom"}});
  waitCollapsed(*p);
  EXPECT_EQ(x11.GeometryOf(*tab(p->pid())), (Geometry{1902, 906, 18, 150}));
  ASSERT_TRUE(x11.MovePointer(1908, 980));
  ASSERT_TRUE(x11.MovePointer(1909, 981));
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
}

// The hotkey toggles the panel; the pointer stays over where the panel stands so that it is
// not hidden for being away.
TEST_F(ShellTest, HotkeyTogglesThePanel) {
  auto p = start({{"hotkey", "Ctrl+Alt+P"}, {"tabOpen", "click"}});
  waitCollapsed(*p);
  waitHotkey("Ctrl+Alt+P");
  ASSERT_TRUE(x11.MovePointer(1700, 500));
  ASSERT_EQ(xdotool("key ctrl+alt+p"), 0);
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  ASSERT_EQ(xdotool("key ctrl+alt+p"), 0);
  ASSERT_TRUE(WaitUntil([&] { return collapsed(p->pid()); }, 10s));
  // With NumLock on as well.
  ASSERT_EQ(xdotool("key Num_Lock"), 0);
  ASSERT_EQ(xdotool("key ctrl+alt+p"), 0);
  EXPECT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s));
  ASSERT_EQ(xdotool("key Num_Lock"), 0);
}

// A hotkey another program holds is logged and the program runs on without one.
TEST_F(ShellTest, HotkeyTakenByAnotherProgramIsLogged) {
  // xdotool cannot hold a grab; a second copy of the program on another runtime folder can.
  auto first = start({{"hotkey", "Ctrl+Alt+K"}, {"tabOpen", "click"}});
  waitCollapsed(*first);
  waitHotkey("Ctrl+Alt+K");
  TempDir other;
  fs::create_directories(other.file("data"));
  fs::create_directories(other.file("runtime"));
  fs::permissions(other.file("runtime"), fs::perms::owner_all, fs::perm_options::replace);
  WriteFile(fs::path(other.file("data")) / "config.json",
            Json{{"settings", {{"hotkey", "Ctrl+Alt+K"}, {"tabOpen", "click"}}}}.dump());
  ChildProcess second({VELMORA_BINARY, "--data-dir", other.file("data")}, {"XDG_RUNTIME_DIR=" + other.file("runtime")},
                      other.file("out"), other.file("err"));
  ASSERT_TRUE(WaitUntil([&] { return collapsed(second.pid()); }, 30s)) << ReadFile(other.file("err"));
  const std::string log = fs::path(other.file("data")) / "log.txt";
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadFile(log).find("горячая клавиша \"Ctrl+Alt+K\": XGrabKey: сочетание уже занято другой программой") !=
               std::string::npos;
      },
      10s))
      << ReadFile(log);
  // The first copy still has it.
  ASSERT_TRUE(x11.MovePointer(1700, 500));
  ASSERT_EQ(xdotool("key ctrl+alt+k"), 0);
  EXPECT_TRUE(WaitUntil([&] { return panelShown(first->pid()); }, 10s));
  EXPECT_FALSE(panelShown(second.pid()));
}

// The tray's menu as a status area shows it, and what its entries do.
TEST_F(ShellTest, TrayMenuShowsThePanelAndQuits) {
  auto p = start({{"tabOpen", "click"}});
  waitCollapsed(*p);
  TrayClient tray;
  ASSERT_TRUE(WaitUntil([&] { return tray.Attach(p->pid()); }, 10s)) << "no tray menu on the session bus";
  const auto entries = tray.Entries();
  std::vector<std::string> labels;
  for (const auto& [id, label] : entries) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Показать панель", "Открыть конфиг", "Настройки",
                                              "Открыть расположение программы", "-", "Выход"}));
  EXPECT_EQ(tray.ItemProperty("Title"), "Velmora");
  const std::string icon = tray.ItemProperty("IconName");
  EXPECT_NE(icon.find("systray_temp_icon_"), std::string::npos) << icon;
  EXPECT_EQ(fs::path(icon).parent_path(), fs::path(std::getenv("XDG_RUNTIME_DIR")));
  EXPECT_EQ(fs::status(icon).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(entries.size(), 6u);

  ASSERT_TRUE(x11.MovePointer(1700, 500));
  ASSERT_TRUE(tray.Click(entries[0].first));
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  // A panel shown from the tray waits until the pointer has been over it; give the edge
  // watcher's poll a chance to see it there before the pointer leaves.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(x11.MovePointer(900, 500));
  ASSERT_TRUE(WaitUntil([&] { return collapsed(p->pid()); }, 10s));

  // The secondary activation (middle click) runs the first entry.
  ASSERT_TRUE(x11.MovePointer(1700, 500));
  ASSERT_TRUE(tray.SecondaryActivate());
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s));

  // "Выход" ends the program normally (the program may end before it answers the click).
  tray.Click(entries[5].first);
  const auto code = p->Wait(20s);
  ASSERT_TRUE(code.has_value()) << "still running after Выход";
  EXPECT_EQ(*code, 0) << output();
}

// Through the page: a pinned panel stays when the pointer leaves; notify mode puts the compact
// window in the bottom corner of the panel's side and is not hidden for the pointer being away.
TEST_F(ShellTest, PinnedAndNotifyModeThroughThePage) {
  fs::create_directories(dataDir());
  WriteFile(fs::path(dataDir()) / "config.json", Json{{"settings", {{"tabOpen", "edge"}}}}.dump());
  WebDriver driver(tmp.file("driver"));
  ASSERT_TRUE(driver.NewSession(VELMORA_BINARY, {"--automation", "--data-dir", dataDir()}));
  auto call = [&](const std::string& expr) {
    return driver.ExecuteAsync("var done = arguments[arguments.length - 1];"
                               "Promise.resolve(" + expr + ").then(function (v) { done(v === undefined ? null : v); },"
                               "function (e) { done('error: ' + e); });");
  };
  ASSERT_TRUE(WaitUntil([&] { return !x11.FindByRole(kTabRole).empty(); }, 30s));

  ASSERT_TRUE(call("window.Velmora.app().SetPinned(true)"));
  ASSERT_TRUE(call("window.Velmora.app().ShowPanel()"));
  ASSERT_TRUE(WaitUntil([&] { return !x11.Find("Velmora").empty(); }, 10s));
  ASSERT_TRUE(x11.MovePointer(500, 500));
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(x11.Find("Velmora").empty()) << "a pinned panel was hidden";

  ASSERT_TRUE(call("window.Velmora.app().SetPinned(false)"));
  ASSERT_TRUE(call("window.Velmora.app().EnterNotifyMode(300)"));
  Geometry seen;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto w = x11.Find("Velmora");
        if (w.empty()) return false;
        seen = x11.GeometryOf(w.front());
        return seen == Geometry{1548, 772, 364, 300};
      },
      10s))
      << "the compact window stands at " << seen.x << "," << seen.y << " " << seen.width << "×" << seen.height;
  std::this_thread::sleep_for(1500ms);
  const auto compact = x11.Find("Velmora");
  ASSERT_FALSE(compact.empty()) << "notify mode was hidden for the pointer being away";
  EXPECT_EQ(x11.GeometryOf(compact.front()), (Geometry{1548, 772, 364, 300}));
}

// Brought up by the hotkey with the pointer far off, the panel stays until the pointer has
// been over it; only then does moving away hide it.
TEST_F(ShellTest, PanelShownByTheHotkeyWaitsForThePointer) {
  auto p = start({{"hotkey", "Ctrl+Alt+J"}, {"tabOpen", "edge"}});
  waitCollapsed(*p);
  waitHotkey("Ctrl+Alt+J");
  ASSERT_TRUE(x11.MovePointer(600, 500));
  ASSERT_EQ(xdotool("key ctrl+alt+j"), 0);
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(panelShown(p->pid())) << "hidden before the pointer could reach it";
  ASSERT_TRUE(x11.MovePointer(1700, 500));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(panelShown(p->pid()));
  ASSERT_TRUE(x11.MovePointer(600, 500));
  EXPECT_TRUE(WaitUntil([&] { return collapsed(p->pid()); }, 10s));
}

// The morning's notes: a step due today and the program started collapsed, as at login. The
// scheduler's first pass may come before the page has loaded; the compact notification window
// must still come up by itself, without the panel being opened.
TEST_F(ShellTest, NoteDueAtStartShowsTheNotifyWindowWithoutOpeningThePanel) {
  fs::create_directories(dataDir());
  {
    // The track is made through browser mode on the same folder, which is then ended.
    ChildProcess serve({VELMORA_BINARY, "--serve", "--port", "0", "--data-dir", dataDir()}, {},
                       tmp.file("serve.out"), tmp.file("serve.err"));
    std::smatch m;
    std::string line;
    ASSERT_TRUE(WaitUntil(
        [&] {
          line = ReadFile(tmp.file("serve.out"));
          return std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\n)"));
        },
        30s))
        << ReadFile(tmp.file("serve.err"));
    httplib::Client http("127.0.0.1", std::stoi(m[1]));
    const std::string token = m[2];
    auto call = [&](const std::string& op, const Json& args) -> Json {
      auto r = http.Post("/api/call", {{"X-Velmora-Token", token}}, Json{{"op", op}, {"args", args}}.dump(),
                         "application/json");
      EXPECT_TRUE(r && r->status == 200) << op << ": " << (r ? r->body : "no answer");
      if (!r) return Json();
      auto parsed = ParseJson(r->body);
      return parsed ? (*parsed)["result"] : Json();
    };
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    const Json step{{"title", "Сдать отчёт"}, {"descr", ""}, {"dateMode", "computed"}, {"fixedDate", ""},
                    {"anchor", "start"}, {"offsetN", 0}, {"offsetUnit", "day"}, {"moveOffHoliday", false},
                    {"reminders", Json::array()}, {"outcomes", Json::array()}};
    const Json track{{"id", 0}, {"name", "Утренняя проверка"}, {"descr", ""}, {"mode", "simple"},
                     {"startDate", today}, {"repeatOn", false}, {"repeatN", 1}, {"repeatUnit", "month"},
                     {"repeatAnchor", "actual"}, {"notifyTime", "00:00"}, {"active", true},
                     {"steps", Json::array({step})}};
    const Json id = call("SaveTrack", Json::array({track}));
    ASSERT_TRUE(id.is_number_integer()) << id.dump();
    call("StartTrack", Json::array({id, today}));
    ASSERT_EQ(serve.Terminate(20s), std::optional<int>(0));
  }

  auto p = start({{"panelSide", "right"}, {"tabOpen", "edge"}});
  Geometry seen;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto w = panel(p->pid());
        if (!w) return false;
        seen = x11.GeometryOf(*w);
        // The height follows the cards as they are drawn at the compact width, and the window
        // manager may show a move before the resize that goes with it: the placement is read
        // once it has settled, in the bottom corner and as tall as one card.
        return seen.width == 364 && seen.y + seen.height == 1072 && seen.height < 400;
      },
      30s))
      << "no compact window of one card in the bottom corner; last seen " << seen.x << "," << seen.y << " "
      << seen.width << "×" << seen.height << "\n" << output();
  // On the panel's side, the tab out of the way.
  EXPECT_EQ(seen.x, 1548);
  EXPECT_GT(seen.height, 60);
  EXPECT_TRUE(WaitUntil([&] { return !tab(p->pid()); }, 5s)) << "the tab stayed beside the compact window";
  // Still the compact window a moment later: the pointer being away does not hide it.
  std::this_thread::sleep_for(1s);
  const auto still = panel(p->pid());
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(x11.GeometryOf(*still).width, 364);

  const auto code = p->Terminate(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << output();
}

// Two monitors made of one wide screen: the panel and its tab go to the chosen one.
TEST_F(ShellTest, PanelOnTheChosenMonitor) {
  ASSERT_EQ(shell("xrandr --setmonitor LEFT-1 960/254x1080/286+0+0 screen"), 0);
  ASSERT_EQ(shell("xrandr --setmonitor RIGHT-1 960/254x1080/286+960+0 none"), 0);
  auto p = start({{"monitorId", "LEFT-1"}, {"panelSide", "right"}, {"tabOpen", "edge"}});
  waitCollapsed(*p);
  EXPECT_EQ(x11.GeometryOf(*tab(p->pid())), (Geometry{942, 465, 18, 150}));
  // The left monitor's right edge is in the middle of the screen.
  ASSERT_TRUE(x11.MovePointer(959, 500));
  ASSERT_TRUE(WaitUntil([&] { return panelShown(p->pid()); }, 10s)) << output();
  EXPECT_EQ(x11.GeometryOf(*panel(p->pid())), (Geometry{580, 0, 380, 1080}));
}

// A monitor id that names no monitor falls back to the primary one.
TEST_F(ShellTest, UnknownMonitorFallsBackToThePrimary) {
  ASSERT_EQ(shell("xrandr --setmonitor LEFT-1 960/254x1080/286+0+0 none"), 0);
  ASSERT_EQ(shell("xrandr --setmonitor RIGHT-1 960/254x1080/286+960+0 screen"), 0);
  ASSERT_EQ(shell("xrandr --output screen --primary"), 0);
  auto p = start({{"monitorId", "HDMI-9"}, {"panelSide", "left"}, {"tabOpen", "edge"}});
  waitCollapsed(*p);
  EXPECT_EQ(x11.GeometryOf(*tab(p->pid())), (Geometry{960, 465, 18, 150}));
}

}  // namespace
}  // namespace velmora::testing
