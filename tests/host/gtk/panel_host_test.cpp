// The desktop window with its real web view and bridge, on a private X display (the test runs
// under tests/support/with-desktop.sh). The page is the real bridge script with a small test
// page that drives the calls and reports what it saw through one last call.

#include "host/gtk/panel_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"
#include "host/common/asset_router.h"

namespace velmora::gtk {
namespace {

using namespace std::chrono_literals;

// Operations of the test page. Report hands over what the page saw and ends the run.
class PageOps final : public OperationTable {
 public:
  Result<std::string> Call(std::string_view op, const Json& args) override {
    auto result = answer(op, args);
    if (!result) return Fail(result.error());
    return CompactJson(*result);
  }

  Result<Json> answer(std::string_view op, const Json& args) {
    {
      std::lock_guard lock(mu);
      threads.push_back(std::this_thread::get_id());
    }
    if (op == "Echo") return args;
    if (op == "Fail") return Fail("профиль не найден");
    if (op == "Nothing") return Json(nullptr);
    if (op == "Slow") {
      std::this_thread::sleep_for(300ms);
      return Json("slow");
    }
    if (op == "Fast") return Json("fast");
    if (op == "Emit") {
      sink.load()->Emit(args.at(0).get<std::string>(), args.at(1));
      return Json(nullptr);
    }
    if (op == "Report") {
      std::lock_guard lock(mu);
      report = args.at(0);
      reported = true;
      return Json(nullptr);
    }
    return Fail("неизвестная операция: " + std::string(op));
  }
  [[nodiscard]] std::vector<std::string> OperationNames() const override {
    return {"Echo", "Fail", "Nothing", "Slow", "Fast", "Emit", "Report"};
  }

  std::atomic<EventSink*> sink{nullptr};
  std::mutex mu;
  std::vector<std::thread::id> threads;
  Json report;
  bool reported = false;
};

// The test page: every check the page itself can make, reported as one object. Its scripts are
// modules, as the program's page is, so the page loading at all shows that the custom scheme
// serves module scripts and the bridge's import of the generated operation list.
constexpr std::string_view kTestPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Velmora</title></head><body>
<script type="module" src="js/bridge.js"></script>
<script type="module">
(async function () {
  var V = window.Velmora, a = V.app(), out = { events: [] };
  V.on('test:event', function () { out.events.push(Array.prototype.slice.call(arguments)); });
  V.on('test:early', function (text) { out.events.push(['early', text]); });
  try {
    out.bridge = V.__bridge;
    // (Written with <\/ so that this page's own script element is not closed by it.)
    var hostile = '<\/script><script>alert(1)<\/script> "quotes" \'single\' \\ \u2028\u2029 \n\r\t \u0000 юникод 🙂';
    out.hostile = hostile;
    out.echo = await a.Echo(hostile, 42, { list: [1, 2.5, null, true] });
    out.nothing = await a.Nothing();
    try { await a.Fail(); out.fail = 'resolved'; } catch (e) { out.fail = String(e); out.failIsBridgeError = e instanceof V.BridgeError; }
    // A slow call does not hold up a fast one: each runs on a worker of its own.
    var order = [];
    await Promise.all([a.Slow().then(function () { order.push('slow'); }), a.Fast().then(function () { order.push('fast'); })]);
    out.order = order;
    // A message the bridge script would never send still gets an answer.
    out.badArgs = JSON.parse(await window.webkit.messageHandlers.velmora.postMessage({ op: 'Echo', args: 'not a list' }));
    await a.Emit('test:event', [hostile, { n: 7 }]);
    await a.Emit('test:event', 'single');
    await new Promise(function (r) { setTimeout(r, 200); });
    var missing = await fetch('/missing.js');
    out.missingStatus = missing.status;
    var tpl = await fetch('/tplfile/7');
    out.tplStatus = tpl.status;
    out.tplBody = await tpl.text();
    out.tplType = tpl.headers.get('Content-Type');
    // Leaving the page is refused, in the frame and for a new window.
    window.open('https://example.com/', '_blank');
    location.href = 'https://example.com/';
    await new Promise(function (r) { setTimeout(r, 300); });
    out.href = location.href;
  } catch (e) {
    out.error = String(e && e.stack || e);
  }
  a.Report(out);
})();
</script></body></html>)";

constexpr EmbeddedFile kNoFiles[] = {{"index.html", ""}};

class PanelHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (run under with-desktop.sh)"; }

  // The real bridge script beside the test page.
  static std::vector<EmbeddedFile> pageFiles() {
    const auto bridge = embedded_frontend().find("js/bridge.js");
    EXPECT_TRUE(bridge.has_value());
    return {{"index.html", kTestPage}, {"js/bridge.js", bridge.value_or("")}};
  }

  // Runs the main loop until `done` holds or the time is up; false on time-out.
  static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
};

TEST_F(PanelHostTest, PageCallsTheCoreAndReceivesEventsThroughTheNativeBridge) {
  const auto files = pageFiles();
  PageOps ops;
  std::atomic<int> templateRequests{0};
  std::thread::id templateThread;
  const host::AssetRouter router(EmbeddedTree(files), ops, [&](std::string_view path) {
    templateThread = std::this_thread::get_id();
    ++templateRequests;
    return ServedFile{200, "application/octet-stream", "шаблон " + std::string(path)};
  });
  std::vector<std::string> opened;
  PanelHostOptions options;
  options.openExternal = [&](const std::string& uri) { opened.push_back(uri); };
  PanelHost host(options);
  // As at start, the core comes after the page was asked for: WebKit has started meanwhile,
  // and the page's requests wait for the main loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host.Serve(router, ops);
  ops.sink = &host.events();
  bool pageReady = false;
  host.OnPageReady([&] { pageReady = true; });
  // Sent before the page has loaded (as the scheduler's first pass at start may): kept, and
  // delivered once the page has loaded, ahead of every later event.
  host.events().Emit("test:early", Json::array({"до загрузки"}));

  ASSERT_TRUE(runUntil([&] {
    std::lock_guard lock(ops.mu);
    return ops.reported;
  })) << "the page reported nothing";
  const Json report = [&] {
    std::lock_guard lock(ops.mu);
    return ops.report;
  }();
  ASSERT_FALSE(report.contains("error")) << report.dump(2);

  const Json hostile = report.at("hostile");
  EXPECT_EQ(report.at("bridge"), "native");
  EXPECT_EQ(report.at("echo"), Json::array({hostile, 42, Json::parse(R"({"list":[1,2.5,null,true]})")}));
  EXPECT_EQ(report.at("nothing"), nullptr);
  EXPECT_EQ(report.at("fail"), "профиль не найден");
  EXPECT_EQ(report.at("failIsBridgeError"), true);
  EXPECT_EQ(report.at("order"), Json::array({"fast", "slow"}));
  EXPECT_EQ(report.at("badArgs"), Json::array({false, "некорректные аргументы вызова Echo"}));
  EXPECT_EQ(report.at("events"), Json::array({Json::array({"early", "до загрузки"}),
                                              Json::array({hostile, Json::parse(R"({"n":7})")}),
                                              Json::array({"single"})}));
  EXPECT_EQ(report.at("missingStatus"), 404);
  EXPECT_EQ(report.at("tplStatus"), 200);
  EXPECT_EQ(report.at("tplBody"), "шаблон /tplfile/7");
  EXPECT_EQ(report.at("href"), "velmora://app/");
  EXPECT_TRUE(opened.empty()) << "a script, not the user, asked for it: " << opened.size() << " " << (opened.empty() ? "" : opened[0]);
  EXPECT_TRUE(pageReady);

  // No call and no template file was served on the main thread.
  const auto mainThread = std::this_thread::get_id();
  EXPECT_EQ(templateRequests.load(), 1);
  EXPECT_NE(templateThread, mainThread);
  std::lock_guard lock(ops.mu);
  for (const auto& t : ops.threads) EXPECT_NE(t, mainThread);
}

TEST_F(PanelHostTest, WindowStartsHiddenWithThePanelOptionsAndCloseOnlyHidesIt) {
  PageOps ops;
  const host::AssetRouter router(EmbeddedTree(kNoFiles), ops, nullptr);
  PanelHost host({});
  host.Serve(router, ops);
  GtkWindow* win = host.window();

  EXPECT_FALSE(host.IsVisible());
  EXPECT_STREQ(gtk_window_get_title(win), "Velmora");
  EXPECT_FALSE(gtk_window_get_decorated(win));
  EXPECT_FALSE(gtk_window_get_resizable(win));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(win));
  EXPECT_TRUE(gtk_window_get_skip_pager_hint(win));
  EXPECT_EQ(gtk_window_get_icon(win), nullptr);

  host.Present();
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(win)); }));
  ASSERT_TRUE(runUntil([&] {
    int w = 0, h = 0;
    gtk_window_get_size(win, &w, &h);
    return w == kPanelWidth && h == kPanelHeight;
  }, 5s)) << "the window is not 380 × 760";
  GdkWindow* gdkWin = gtk_widget_get_window(GTK_WIDGET(win));
  ASSERT_TRUE(runUntil([&] { return (gdk_window_get_state(gdkWin) & GDK_WINDOW_STATE_ABOVE) != 0; }, 5s))
      << "the window manager does not keep it above";

  // A close request (Alt+F4, the window manager's close) hides the window; the host lives on.
  gtk_window_close(win);
  ASSERT_TRUE(runUntil([&] { return !host.IsVisible(); }, 5s));
  host.Present();
  EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(win)); }, 5s));
}

// A page whose whole body accepts drops, reporting what the host delivered.
constexpr std::string_view kDropPage = R"page(<!doctype html>
<html><head><meta charset="utf-8"><title>Velmora</title></head>
<body style="margin:0;height:100vh" ondragover="event.preventDefault()" ondrop="event.preventDefault()">
<script type="module" src="js/bridge.js"></script>
<script type="module">
Velmora.on('files:dropped', function (paths, x, y, refused) {
  setTimeout(function () { Velmora.app().Report({ paths: paths, x: x, y: y, refused: refused, href: location.href }); }, 300);
});
</script></body></html>)page";

// The drag source a file manager would be: it offers local files and a web address.
gboolean offerFiles(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  const gchar* uris[] = {"file:///tmp/%D0%94%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80%20%E2%84%961.docx",
                         "https://example.com/a.docx", "file:///tmp/b.txt", nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
  return TRUE;
}

TEST_F(PanelHostTest, FilesDroppedFromAFileManagerReachThePageAsLocalPathsAndTheRestByName) {
  const auto bridge = embedded_frontend().find("js/bridge.js");
  const std::vector<EmbeddedFile> files{{"index.html", kDropPage}, {"js/bridge.js", bridge.value_or("")}};
  PageOps ops;
  const host::AssetRouter router(EmbeddedTree(files), ops, nullptr);
  PanelHost host({});
  host.Serve(router, ops);
  host.Present();
  gtk_window_move(host.window(), 100, 100);

  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(source), 200, 200);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), box);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(offerFiles), nullptr);
  gtk_widget_show_all(source);
  gtk_window_move(GTK_WINDOW(source), 900, 100);

  bool loaded = false;
  g_signal_connect(host.view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &loaded);
  int viewX = 0, viewY = 0, sourceX = 0, sourceY = 0;
  ASSERT_TRUE(runUntil([&] {
    GdkWindow* v = gtk_widget_get_window(GTK_WIDGET(host.view()));
    GdkWindow* s = gtk_widget_get_window(box);
    if (!loaded || !v || !s || !gtk_widget_get_mapped(source) || !gtk_widget_get_mapped(GTK_WIDGET(host.window())))
      return false;
    gdk_window_get_origin(v, &viewX, &viewY);
    gdk_window_get_origin(s, &sourceX, &sourceY);
    return viewX >= 100 && sourceX >= 900;
  }, 10s)) << "windows not shown";

  // The user drags from the source to a point of the page, the pointer moving step by step as
  // a hand does (xdotool drives the X server's pointer).
  const int dropX = 150, dropY = 222;
  std::string moves = "xdotool mousemove " + std::to_string(sourceX + 100) + " " + std::to_string(sourceY + 100) +
                      " mousedown 1";
  for (int i = 1; i <= 10; ++i) {
    const int x = sourceX + 100 + (viewX + dropX - sourceX - 100) * i / 10;
    const int y = sourceY + 100 + (viewY + dropY - sourceY - 100) * i / 10;
    moves += " sleep 0.05 mousemove " + std::to_string(x) + " " + std::to_string(y);
  }
  moves += " sleep 0.3 mouseup 1";
  auto drag = std::async(std::launch::async, [moves] { return std::system(moves.c_str()); });

  ASSERT_TRUE(runUntil([&] {
    std::lock_guard lock(ops.mu);
    return ops.reported;
  })) << "no drop reached the page";
  EXPECT_EQ(drag.get(), 0);
  std::lock_guard lock(ops.mu);
  EXPECT_EQ(ops.report.at("paths"), Json::array({"/tmp/Договор №1.docx", "/tmp/b.txt"}));
  // The web address has no local path: the page is told its name, to say it was not added.
  EXPECT_EQ(ops.report.at("refused"), Json::array({"a.docx"}));
  EXPECT_NEAR(ops.report.at("x").get<int>(), dropX, 2);
  EXPECT_NEAR(ops.report.at("y").get<int>(), dropY, 2);
  EXPECT_EQ(ops.report.at("href"), "velmora://app/");
  gtk_widget_destroy(source);
}

}  // namespace
}  // namespace velmora::gtk
