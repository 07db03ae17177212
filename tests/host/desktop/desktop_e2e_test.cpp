// The velmora program on a private desktop (the test runs under with-desktop.sh): the real
// window, the real page and the real App, driven as a user and a second copy would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/host/desktop/child_process.h"
#include "tests/host/desktop/webdriver.h"
#include "tests/host/desktop/x11_windows.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(x11.ok()) << "no display (run under with-desktop.sh)"; }

  std::unique_ptr<ChildProcess> start(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{VELMORA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, tmp.file(name + ".out"),
                                          tmp.file(name + ".err"));
  }
  std::string output(const std::string& name) { return ReadFile(tmp.file(name + ".err")); }

  TempDir tmp;
  X11Windows x11;
};

// A bound call and an event of the real App, through the native bridge of the real window.
TEST_F(DesktopTest, PageCallsTheAppAndReceivesItsEventsThroughTheNativeBridge) {
  WebDriver driver(tmp.file("driver"));
  ASSERT_TRUE(driver.NewSession(VELMORA_BINARY, {"--automation", "--data-dir", tmp.file("data")}));
  const auto url = driver.Url();
  ASSERT_TRUE(url) << url.error().message;
  EXPECT_EQ(*url, "velmora://app/");

  const auto out = driver.ExecuteAsync(R"(
    var done = arguments[arguments.length - 1], name = arguments[0];
    var V = window.Velmora, a = V.app(), out = { bridge: V.__bridge };
    a.GetProfiles().then(function (view) {
      out.before = view;
      var changed = new Promise(function (resolve) {
        var off = V.on('profile:changed', function (id) { off(); resolve(id); });
      });
      return a.AddProfile(name).then(function (id) { out.newId = id; return changed; });
    }).then(function (eventId) {
      out.eventId = eventId;
      return a.GetProfiles();
    }).then(function (view) {
      out.after = view;
      return a.AddProfile('   ').then(function () { out.blank = 'resolved'; }, function (e) { out.blank = String(e); });
    }).then(function () { done(out); }, function (e) { done({ failure: String(e && e.stack || e) }); });
  )",
                                       Json::array({"Проверка </script> \u2028 \" ' \\ профиль"}));
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_FALSE(out->contains("failure")) << out->dump(2);
  EXPECT_EQ(out->at("bridge"), "native");
  ASSERT_EQ(out->at("before").at("profiles").size(), 1u);
  const Json newId = out->at("newId");
  EXPECT_TRUE(newId.is_number_integer());
  EXPECT_EQ(out->at("eventId"), newId);
  EXPECT_EQ(out->at("after").at("currentId"), newId);
  ASSERT_EQ(out->at("after").at("profiles").size(), 2u);
  EXPECT_EQ(out->at("after").at("profiles").at(1).at("name"), "Проверка </script> \u2028 \" ' \\ профиль");
  // A failing call rejects with the core's text and sends no event.
  EXPECT_NE(out->at("blank"), "resolved");
  EXPECT_FALSE(out->at("blank").get<std::string>().empty());
}

// The second copy signals the first (whose panel, collapsed to its tab, comes up), says so in a
// message box, and ends with 0 without touching its data folder. A close request only hides
// the panel.
TEST_F(DesktopTest, SecondCopySignalsTheFirstShowsItsMessageAndEnds) {
  auto first = start("first", {"--data-dir", tmp.file("data")});
  ASSERT_TRUE(WaitUntil([&] { return !x11.FindByRole("VelmoraEdgeTab", first->pid()).empty(); }, 30s))
      << "the edge tab never showed:\n" << output("first");
  EXPECT_TRUE(x11.Find("Velmora", first->pid()).empty()) << "the panel did not start collapsed";

  const std::string otherData = tmp.file("second-data");
  auto second = start("second", {"--data-dir", otherData});
  std::vector<Window> box;
  ASSERT_TRUE(WaitUntil([&] { return !(box = x11.Find("Velmora", second->pid())).empty(); }, 30s))
      << "no message box:\n" << output("second");
  // The first copy heard the signal and shows its panel.
  std::vector<Window> panel;
  ASSERT_TRUE(WaitUntil([&] { return !(panel = x11.Find("Velmora", first->pid())).empty(); }, 10s));

  x11.RequestClose(panel.front());
  ASSERT_TRUE(WaitUntil([&] { return x11.Find("Velmora", first->pid()).empty(); }, 10s));
  EXPECT_FALSE(first->Wait(200ms).has_value()) << "closing the window ended the program";

  x11.RequestClose(box.front());
  const auto code = second->Wait(10s);
  ASSERT_TRUE(code.has_value()) << "the second copy did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(fs::exists(otherData)) << "the second copy made a data folder";
  EXPECT_FALSE(first->Wait(100ms).has_value());

  // SIGTERM ends the first copy cleanly: taking down the tray, the tab and the window touches
  // nothing already freed (GTK says so on the error stream).
  const auto firstCode = first->Terminate(20s);
  ASSERT_TRUE(firstCode.has_value());
  EXPECT_EQ(*firstCode, 0) << output("first");
  EXPECT_EQ(output("first").find("CRITICAL"), std::string::npos) << output("first");
}

// One program per data folder: browser mode on the folder of a running desktop copy ends at
// once with a message naming the folder, before it writes anything there; a second desktop
// copy on that folder still meets the single-instance check first (signal, message, 0).
TEST_F(DesktopTest, BrowserModeOnTheFolderOfARunningDesktopCopyIsRefused) {
  const std::string data = tmp.file("data");
  auto first = start("first", {"--data-dir", data});
  ASSERT_TRUE(WaitUntil([&] { return !x11.FindByRole("VelmoraEdgeTab", first->pid()).empty(); }, 30s))
      << "the edge tab never showed:\n" << output("first");
  const std::string log = ReadFile(fs::path(data) / "log.txt");

  auto serve = start("serve", {"--serve", "--port", "0", "--data-dir", data});
  const auto code = serve->Wait(20s);
  ASSERT_TRUE(code.has_value()) << "browser mode ran beside the desktop copy";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(output("serve").find("Каталог данных " + data + " уже открыт другой запущенной копией Velmora"),
            std::string::npos)
      << output("serve");
  EXPECT_EQ(ReadFile(tmp.file("serve.out")), "") << "browser mode served";
  EXPECT_EQ(ReadFile(fs::path(data) / "log.txt"), log) << "the refused copy wrote to the log";

  auto second = start("second", {"--data-dir", data});
  std::vector<Window> box;
  ASSERT_TRUE(WaitUntil([&] { return !(box = x11.Find("Velmora", second->pid())).empty(); }, 30s))
      << output("second");
  ASSERT_TRUE(WaitUntil([&] { return !x11.Find("Velmora", first->pid()).empty(); }, 10s)) << "no show signal";
  x11.RequestClose(box.front());
  EXPECT_EQ(second->Wait(10s), std::optional<int>(0));
  EXPECT_EQ(output("second").find("Каталог данных"), std::string::npos) << output("second");

  const auto firstCode = first->Terminate(20s);
  ASSERT_TRUE(firstCode.has_value());
  EXPECT_EQ(*firstCode, 0) << output("first");
}

// A password copied in the real window is on the desktop's clipboard, and off it again once
// its keeping time (shortened here) has passed; plain text copied after it stays.
TEST_F(DesktopTest, ACopiedPasswordLeavesTheClipboardAfterItsTime) {
  // The driver starts the program with this environment.
  ::setenv("VELMORA_SECRET_CLIPBOARD_MS", "1500", 1);
  WebDriver driver(tmp.file("driver"));
  const auto session = driver.NewSession(VELMORA_BINARY, {"--automation", "--data-dir", tmp.file("data")});
  ::unsetenv("VELMORA_SECRET_CLIPBOARD_MS");
  ASSERT_TRUE(session) << session.error().message;
  const auto out = driver.ExecuteAsync(R"(
    var done = arguments[arguments.length - 1], a = window.Velmora.app(), out = {};
    function later(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
    a.CopySecretToClipboard('p@ss 😀').then(function () { return a.ReadClipboard(); })
      .then(function (t) { out.copied = t; return later(2500); })
      .then(function () { return a.ReadClipboard(); })
      .then(function (t) { out.after = t; return a.CopyToClipboard('ИНН 7707083893'); })
      .then(function () { return later(2500); })
      .then(function () { return a.ReadClipboard(); })
      .then(function (t) { out.plain = t; done(out); }, function (e) { done({ failure: String(e) }); });
  )");
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_FALSE(out->contains("failure")) << out->dump(2);
  EXPECT_EQ(out->at("copied"), "p@ss 😀");
  EXPECT_EQ(out->at("after"), "");
  EXPECT_EQ(out->at("plain"), "ИНН 7707083893");
}

// A requisites line dragged with the real pointer in the real window: the engine's pointer
// events move it, the panel stays while the pointer strays outside it during the drag, and the
// order reaches the store.
TEST_F(DesktopTest, RequisiteLineDraggedWithThePointerIsStoredAndThePanelStays) {
  ASSERT_EQ(xdotool("mousemove 600 500"), 0);
  WebDriver driver(tmp.file("driver"));
  ASSERT_TRUE(driver.NewSession(VELMORA_BINARY, {"--automation", "--data-dir", tmp.file("data")}));
  auto run = [&](const std::string& body) {
    auto r = driver.ExecuteAsync("var done = arguments[arguments.length - 1], V = window.Velmora;"
                                 "Promise.resolve().then(function () {" + body + "}).then("
                                 "function (v) { done(v === undefined ? null : v); },"
                                 "function (e) { done({ failure: String(e) }); });");
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : Json();
  };
  ASSERT_TRUE(WaitUntil([&] { return run("return V.ready === true;") == true; }, 30s));
  ASSERT_EQ(run("return V.app().AddCompany('Альфа');"), nullptr);
  ASSERT_EQ(run("return V.app().ShowPanel();"), nullptr);
  std::vector<Window> panel;
  ASSERT_TRUE(WaitUntil([&] { return !(panel = x11.Find("Velmora")).empty() && x11.IsShown(panel.front()); }, 10s));
  const Geometry win = x11.GeometryOf(panel.front());
  // The pointer rests on the panel, as the user's would.
  ASSERT_EQ(xdotool("mousemove " + std::to_string(win.x + win.width / 2) + " " + std::to_string(win.y + win.height / 2)), 0);

  // Open the card and find the heading "Адреса" (the tenth line) and the first line on screen.
  const Json where = run(R"(
    document.querySelector('.tab[data-tab="requisites"]').click();
    return new Promise(function (resolve) {
      (function wait() {
        var head = document.querySelector('.company-head');
        if (!head) return setTimeout(wait, 50);
        head.click();
        var lines = document.querySelectorAll('.req-line');
        var a = lines[0].getBoundingClientRect(), b = lines[9].getBoundingClientRect();
        resolve({ firstY: a.top + 3, fromX: b.left + 60, fromY: b.top + b.height / 2,
                  name: lines[9].querySelector('.req-section-name').textContent });
      })();
    });
  )");
  ASSERT_EQ(where.value("name", ""), "Адреса") << where.dump();
  const int x = win.x + where.at("fromX").get<int>();
  const int fromY = win.y + where.at("fromY").get<int>();
  const int toY = win.y + where.at("firstY").get<int>();

  // Pointer on the panel first, then pressed, and moved up in steps.
  ASSERT_EQ(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(fromY)), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(xdotool("mousedown 1"), 0);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(fromY + (toY - fromY) * i / 10)), 0);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(run("var l = document.querySelector('.req-line'); return [l.classList.contains('dragging'),"
                " l.querySelector('.req-section-name') && l.querySelector('.req-section-name').textContent];"),
            Json::array({true, "Адреса"}));
  // Outside the panel while holding the line: an unpinned panel would hide after a moment.
  ASSERT_EQ(xdotool("mousemove 600 " + std::to_string(toY)), 0);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(x11.IsShown(panel.front())) << "the panel hid during the drag";
  ASSERT_EQ(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(toY)), 0);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(xdotool("mouseup 1"), 0);

  Json stored;
  ASSERT_TRUE(WaitUntil(
      [&] {
        stored = run("return V.app().ListCompanies().then(function (c) {"
                     " return c[0].requisites.slice(0, 2).map(function (r) { return r.nameRu; }); });");
        return stored == Json::array({"Адреса", "Основные сведения"});
      },
      5s))
      << stored.dump();
  EXPECT_EQ(run("return !!document.querySelector('.req-line.dragging');"), false);
}

}  // namespace
}  // namespace velmora::testing
