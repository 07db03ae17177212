// Dragging files in and out of the real window (the test runs under with-desktop.sh): a
// template tile dragged onto a folder window leaves a copy there, and files dragged from a
// file manager onto the templates grid are added. The mouse is moved by xdotool, so the
// window system carries the drag as it would for a user.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "tests/host/desktop/child_process.h"
#include "tests/host/desktop/webdriver.h"
#include "tests/host/desktop/x11_windows.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Point {
  int x = 0;
  int y = 0;
};

void xdotool(const std::string& args) {
  const std::string command = "xdotool " + args;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Presses the left button at `from`, moves in small steps to `to` and stays there, so that
// the drag starts and the drop target sees the pointer over it.
void pressAndMove(Point from, Point to) {
  xdotool(fmt::format("mousemove --sync {} {}", from.x, from.y));
  std::this_thread::sleep_for(300ms);
  xdotool("mousedown 1");
  for (int i = 1; i <= 20; ++i) {
    xdotool(fmt::format("mousemove {} {}", from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20));
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
}

class HomeDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11.ok()) << "no display (run under with-desktop.sh)";
    ASSERT_TRUE(driver.NewSession(VELMORA_BINARY, {"--automation", "--data-dir", data}));
    ASSERT_TRUE(WaitUntil([&] { return !(panel = x11.Find("Velmora")).empty(); }, 20s));
    ASSERT_TRUE(WaitUntil([&] {
      auto ready = driver.ExecuteAsync("arguments[0](!!(window.Velmora && window.Velmora.ready));");
      return ready && *ready == true;
    }, 20s)) << "the page never became ready";
  }

  // The centre of the first element the selector finds, in screen coordinates.
  Point screenPointOf(const std::string& selector) {
    const auto r = driver.ExecuteAsync(R"(
      var done = arguments[arguments.length - 1];
      var el = document.querySelector(arguments[0]);
      if (!el) return done(null);
      el.scrollIntoView({ block: 'center' });
      var r = el.getBoundingClientRect();
      done({ x: r.left + r.width / 2, y: r.top + r.height / 2, scale: window.devicePixelRatio });
    )",
                                       Json::array({selector}));
    EXPECT_TRUE(r && r->is_object()) << selector;
    if (!r || !r->is_object()) return {};
    const Geometry g = x11.GeometryOf(panel.front());
    const double scale = r->at("scale").get<double>();
    return {g.x + static_cast<int>(r->at("x").get<double>() * scale),
            g.y + static_cast<int>(r->at("y").get<double>() * scale)};
  }

  Json run(const std::string& script, const Json& args = Json::array()) {
    auto r = driver.ExecuteAsync(script, args);
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : Json();
  }

  bool panelShown() { return !x11.Find("Velmora").empty(); }

  // Shows the panel with the pointer resting on `at` inside it, so that the edge watcher keeps
  // it; `pinned` keeps it whatever the pointer does.
  void showPanelUnder(Point at, bool pinned) {
    xdotool(fmt::format("mousemove --sync {} {}", at.x, at.y));
    run(R"(
      var done = arguments[arguments.length - 1], a = window.Velmora.app();
      a.SetPinned(arguments[0]).then(function () { return a.ShowPanel(); }).then(function () { done(true); },
        function (e) { done(String(e)); });
    )",
        Json::array({pinned}));
    ASSERT_TRUE(WaitUntil([&] { return panelShown(); }, 5s));
    std::this_thread::sleep_for(300ms);
  }

  TempDir tmp;
  std::string data = tmp.file("data");
  X11Windows x11;
  WebDriver driver{tmp.file("driver")};
  std::vector<Window> panel;
};

TEST_F(HomeDragTest, ATemplateDraggedOntoAFolderLeavesACopyAndTheTemplateStays) {
  const fs::path source = tmp.path() / "Анкета клиента.docx";
  const std::string bytes = "анкета\n\x01\x02 байты шаблона";
  WriteFile(source, bytes);
  run(R"(
    var done = arguments[arguments.length - 1];
    window.Velmora.app().AddTemplates([arguments[0]]).then(function () { done(true); }, function (e) { done(String(e)); });
  )",
      Json::array({source.string()}));
  ASSERT_TRUE(WaitUntil([&] {
    return run("arguments[arguments.length - 1](document.querySelectorAll('#tplGrid .tpl-tile').length);") == 1;
  }, 10s));

  const fs::path folder = tmp.path() / "folder";
  fs::create_directories(folder);
  ChildProcess target({VELMORA_DROP_TARGET, folder.string(), "900", "300"}, {}, tmp.file("target.out"),
                      tmp.file("target.err"));
  std::vector<Window> targetWindow;
  ASSERT_TRUE(WaitUntil([&] { return !(targetWindow = x11.Find("VelmoraDropTarget")).empty(); }, 10s));
  const Geometry tg = x11.GeometryOf(targetWindow.front());

  const Point tile = screenPointOf("#tplGrid .tpl-tile");
  showPanelUnder(tile, false);
  pressAndMove(tile, {tg.x + tg.width / 2, tg.y + tg.height / 2});
  // The pointer has been away from the panel for longer than the watcher waits before it
  // hides it: only the drag keeps it.
  std::this_thread::sleep_for(900ms);
  EXPECT_TRUE(panelShown()) << "the panel slid away during the drag";
  xdotool("mouseup 1");

  const fs::path copy = folder / "Анкета клиента.docx";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(copy); }, 10s)) << ReadFile(tmp.file("target.err"));
  EXPECT_EQ(ReadFile(copy), bytes);
  EXPECT_TRUE(ReadFile(folder / ".drops").starts_with("copy\tfile://")) << ReadFile(folder / ".drops");
  EXPECT_EQ(ReadFile(fs::path(data) / "templates" / "Анкета клиента.docx"), bytes);
  // The drag is over: with the pointer still away the panel is not held any more.
  EXPECT_TRUE(WaitUntil([&] { return !panelShown(); }, 5s)) << "the panel stayed pinned after the drag";
}

TEST_F(HomeDragTest, FilesDroppedOntoTheGridAreAddedAndAFolderIsRefused) {
  const fs::path file = tmp.path() / "Договор.docx";
  const fs::path folder = tmp.path() / "Папка";
  WriteFile(file, "договор");
  fs::create_directories(folder);
  ChildProcess source({VELMORA_DROP_TARGET, "--source", "900", "300", file.string(), folder.string()}, {},
                      tmp.file("source.out"), tmp.file("source.err"));
  std::vector<Window> sourceWindow;
  ASSERT_TRUE(WaitUntil([&] { return !(sourceWindow = x11.Find("VelmoraDragSource")).empty(); }, 10s));
  const Geometry sg = x11.GeometryOf(sourceWindow.front());

  // Held open: this drag comes from elsewhere, so nothing else keeps the panel while the
  // pointer crosses to it.
  const Point grid = screenPointOf("#tplGrid");
  showPanelUnder(grid, true);
  pressAndMove({sg.x + sg.width / 2, sg.y + sg.height / 2}, grid);
  xdotool("mouseup 1");

  ASSERT_TRUE(WaitUntil([&] {
    return run("arguments[arguments.length - 1](document.querySelectorAll('#tplGrid .tpl-tile').length);") == 1;
  }, 10s));
  const Json shown = run(R"(
    var done = arguments[arguments.length - 1];
    done({ name: document.querySelector('#tplGrid .tpl-name').textContent,
           err: [].map.call(document.querySelectorAll('#toasts .toast.err'), function (t) { return t.textContent; }) });
  )");
  EXPECT_EQ(shown.at("name"), "Договор.docx");
  EXPECT_EQ(shown.at("err"), Json::array({"Не добавлено: папки не поддерживаются: Папка"}));
  EXPECT_TRUE(fs::exists(fs::path(data) / "templates" / "Договор.docx"));
}

}  // namespace
}  // namespace velmora::testing
