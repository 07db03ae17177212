// The host's WebView2 glue (WebViewPage) driven by the fake control: what the page gets for
// its calls, events and requests, where navigation goes, and the view's settings and memory.

#include "host/win32/webview_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"
#include "core/base/windows_text.h"
#include "host/win32/page_address.h"
#include "tests/windows/fake_webview.h"

namespace velmora::host::win32 {
namespace {

using namespace std::chrono_literals;
using webview_fake::FakeControl;

// Answers "Echo" with its arguments, "Fail" with an error, anything else as unknown.
class EchoOperations final : public OperationTable {
 public:
  Result<std::string> Call(std::string_view op, const Json& args) override {
    // The pool has two workers, so calls can overlap; the lock keeps their additions to `calls`
    // from colliding.
    std::lock_guard lock(mu_);
    calls.push_back(std::string(op));
    // The arguments come back as compact JSON text, so a test can compare the page's answer with
    // what it sent.
    if (op == "Echo") return CompactJson(args);
    if (op == "Fail") return Fail("пустой запрос");
    return Fail("неизвестная операция " + std::string(op));
  }
  [[nodiscard]] std::vector<std::string> OperationNames() const override { return {"Echo", "Fail"}; }
  std::vector<std::string> calls;

 private:
  std::mutex mu_;
};

// The page's root is expected to serve index.html, and a path that matches neither name gets a
// 404.
const EmbeddedFile kFiles[] = {
    {"index.html", "<!doctype html><title>Velmora</title>"},
    {"css/style.css", "body{}"},
};

// The GUI thread's queue: tasks the page hands over from other threads, run by the test.
class GuiQueue {
 public:
  // The lock is released before the notify, so the woken thread doesn't run straight into a mutex
  // that is still held.
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_all();
  }
  // Runs queued tasks until `done` or the limit; whether `done` came true.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The deadline is fixed once, so the limit covers all rounds together and a steady trickle of
    // tasks can't extend it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::deque<std::function<void()>> ready;
      {
        std::unique_lock lock(mu_);
        // `done` may depend on something that changes without a task being posted, such as
        // `opened`, which a worker fills. So a round waits 20 ms at most before checking again,
        // and less when the deadline is nearer.
        cv_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 20ms), [this] { return !tasks_.empty(); });
        // The tasks are taken out under the lock but run without it. A task that posts another
        // would otherwise lock `mu_` twice on one thread; the new task waits for the next round.
        ready.swap(tasks_);
      }
      for (auto& task : ready) task();
      // Checked before the deadline, so a condition met by the last round's tasks still counts as
      // success.
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// The test's own thread plays the GUI thread: a task handed over through `gui` runs only while the
// test is inside RunUntil, so a test that expects such a result has to pump the queue first.
class WebViewPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = WebViewPage::Create(QueryAs<ICoreWebView2Environment>(control.environment(), IID_ICoreWebView2Environment).Get(),
                                       QueryAs<ICoreWebView2Controller>(control.controller(), IID_ICoreWebView2Controller).Get(),
                                       deps());
    ASSERT_TRUE(created) << created.error().message;
    page = std::move(*created);
  }
  void TearDown() override {
    // The workers stop first, so no job is still using the page when it is destroyed. Tasks left
    // in `gui` after that are never run.
    pool.Stop();
    page.reset();
  }

  // The callbacks capture the fixture, so a page made from these must not outlive it.
  WebViewPageDeps deps(bool devTools = false) {
    return WebViewPageDeps{router, ops, pool, [this](std::function<void()> task) { gui.Post(std::move(task)); },
                           [this](const std::string& address) {
                             // The opener is called on a worker while the test thread reads
                             // `opened`, so both sides take `openedMu`.
                             std::lock_guard lock(openedMu);
                             opened.push_back(address);
                           },
                           devTools};
  }

  // The messages posted to the page, parsed.
  [[nodiscard]] std::vector<Json> posted() const {
    std::vector<Json> out;
    for (const std::wstring& text : control.record().posted) out.push_back(*ParseJson(windows::Narrow(text)));
    return out;
  }
  // The message is sent as coming from the page's own origin; tests of foreign origins call the
  // control directly.
  void postFromPage(const std::string& json, const std::vector<std::wstring>& files = {}) {
    control.PostFromPage(L"https://velmora.example/", windows::Widen(json), files);
  }
  // True for more messages than asked for as well, so a test that rules out extra ones also
  // compares the exact size.
  bool waitPosted(std::size_t count) {
    return gui.RunUntil([&] { return control.record().posted.size() >= count; });
  }

  // Members are destroyed in reverse order, so `page` goes before everything it was given. `ops`,
  // `templateMu` and `templatePath` also have to stand before `router`, which is built with them
  // or captures them.
  FakeControl control;
  EchoOperations ops;
  std::mutex templateMu;
  std::string templatePath;
  // Any template path gets the same file; the path is only recorded, under the lock because the
  // read happens off the test's thread.
  AssetRouter router{EmbeddedTree(kFiles), ops, [this](std::string_view path) {
                       std::lock_guard lock(templateMu);
                       templatePath = std::string(path);
                       return ServedFile{200, "application/octet-stream", "шаблон", "Договор.docx"};
                     }};
  WorkerPool pool{2};
  GuiQueue gui;
  std::mutex openedMu;
  std::vector<std::string> opened;
  std::unique_ptr<WebViewPage> page;
};

TEST_F(WebViewPageTest, SetsThePageUpOnItsOwnOriginWithoutTheEnginesMenusStatusBarOrZoom) {
  const auto& r = control.record();
  EXPECT_EQ(r.navigated, std::vector<std::wstring>{L"https://velmora.example/"});
  EXPECT_EQ(r.filters, std::vector<std::wstring>{L"https://velmora.example/*"});
  EXPECT_EQ(r.contextMenus, FALSE);
  EXPECT_EQ(r.devTools, FALSE);
  EXPECT_EQ(r.statusBar, FALSE);
  EXPECT_EQ(r.zoom, FALSE);
  EXPECT_EQ(r.pinchZoom, FALSE);
  // The count pairs with the zero below: each handler registered while the page was created must
  // be taken off again when it is destroyed.
  EXPECT_EQ(control.handlers(), 5);
  // TearDown resets the pointer again, which does nothing on an empty one.
  page.reset();
  EXPECT_EQ(control.handlers(), 0) << "a handler outlived the page";
}

TEST_F(WebViewPageTest, TheDeveloperSwitchTurnsTheDevToolsAndTheEnginesMenuOn) {
  // The fixture's page already holds `control`, so this one gets its own. It is declared before
  // `created` and therefore outlives that page.
  FakeControl other;
  auto created = WebViewPage::Create(QueryAs<ICoreWebView2Environment>(other.environment(), IID_ICoreWebView2Environment).Get(),
                                     QueryAs<ICoreWebView2Controller>(other.controller(), IID_ICoreWebView2Controller).Get(),
                                     deps(/*devTools=*/true));
  ASSERT_TRUE(created);
  EXPECT_EQ(other.record().devTools, TRUE);
  EXPECT_EQ(other.record().contextMenus, TRUE);
}

TEST_F(WebViewPageTest, ACallReachesTheCoreAndItsAnswerComesBackWithItsId) {
  postFromPage(R"({"id": 7, "op": "Echo", "args": [1, "два"]})");
  postFromPage(R"({"id": 8, "op": "Fail", "args": []})");
  // Without an operation name the call still gets an answer under its id, so the caller is not
  // left waiting.
  postFromPage(R"({"id": 9, "args": []})");
  ASSERT_TRUE(waitPosted(3));
  // Keyed by id because two workers may finish in any order. The map would hide a repeated answer,
  // hence the separate size check at the end.
  std::map<std::int64_t, Json> answers;
  for (const Json& m : posted()) answers[m.at("id").get<std::int64_t>()] = m.at("answer");
  EXPECT_EQ(answers[7], Json::parse(R"([true, [1, "два"]])"));
  EXPECT_EQ(answers[8], Json::parse(R"([false, "пустой запрос"])"));
  EXPECT_EQ(answers[9], Json::parse(R"([false, "некорректный вызов: нет имени операции"])"));
  EXPECT_EQ(posted().size(), 3u) << "a call was answered twice";
}

TEST_F(WebViewPageTest, DroppedFilesReachTheCallAsOneListOfPaths) {
  // The paths arrive as one argument, itself a list: empty `args` become [[first, second]], and
  // Echo returns that after `true`.
  postFromPage(R"({"id": 1, "op": "Echo", "args": [], "files": true})", {L"C:\\Документы\\акт.docx", L"D:\\b.xlsx"});
  ASSERT_TRUE(waitPosted(1));
  EXPECT_EQ(posted()[0].at("answer"), Json::parse(R"([true, [["C:\\Документы\\акт.docx", "D:\\b.xlsx"]]])"));
}

TEST_F(WebViewPageTest, ACallFromAnotherOriginIsNotRun) {
  control.PostFromPage(L"https://evil.example/", LR"({"id": 1, "op": "Echo", "args": []})");
  // This host merely begins with the page's own host name, so a plain prefix comparison would let
  // it through.
  control.PostFromPage(L"https://velmora.example.evil.org/", LR"({"id": 2, "op": "Echo", "args": []})");
  // The condition is never true, so the queue is pumped for the full 200 ms, giving a wrongly
  // accepted call time to run and answer.
  gui.RunUntil([] { return false; }, 200ms);
  EXPECT_TRUE(ops.calls.empty());
  EXPECT_TRUE(control.record().posted.empty());
}

TEST_F(WebViewPageTest, EventsAreKeptUntilThePageHasLoadedThenDeliveredInOrder) {
  page->Emit("deadlines:changed", Json::array());
  page->Emit("profile:changed", Json::array({2}));
  gui.RunUntil([] { return false; }, 100ms);
  EXPECT_TRUE(control.record().posted.empty()) << "an event reached a page that had not loaded";

  // The control returns whether the navigation was cancelled; false means the page's own address
  // may load.
  EXPECT_FALSE(control.StartNavigation(L"https://velmora.example/", false));
  control.CompleteNavigation(true);
  // Checked without pumping the queue: the kept events go out while the completion is being
  // handled.
  ASSERT_EQ(posted().size(), 2u);
  EXPECT_EQ(posted()[0], Json::parse(R"({"event": "deadlines:changed", "payload": []})"));
  EXPECT_EQ(posted()[1], Json::parse(R"({"event": "profile:changed", "payload": [2]})"));

  // Once loaded, an event goes at once.
  page->Emit("notify:changed", Json::array({Json::array(), true}));
  ASSERT_TRUE(waitPosted(3));
  EXPECT_EQ(posted()[2], Json::parse(R"({"event": "notify:changed", "payload": [[], true]})"));

  // A new load of the page: events wait again, a failed load delivers none.
  control.StartNavigation(L"https://velmora.example/", false);
  page->Emit("tiles:changed", Json::array());
  // The failed load keeps the waiting event instead of dropping it: the count stays at 3 here and
  // reaches 4 with the next successful load.
  control.CompleteNavigation(false);
  gui.RunUntil([] { return false; }, 100ms);
  EXPECT_EQ(posted().size(), 3u);
  control.CompleteNavigation(true);
  ASSERT_EQ(posted().size(), 4u);
  EXPECT_EQ(posted()[3].at("event"), "tiles:changed");
}

TEST_F(WebViewPageTest, AssetsAreAnsweredWithTheirBytesAndTypeAndNothingOutsideTheOrigin) {
  struct Case {
    std::wstring uri;
    int status;
    std::string body;
    std::wstring type;
  };
  // The query is cut off before the lookup, and %63 is decoded to "c", so both forms find
  // css/style.css. Another port makes another origin, and an encoded NUL is refused with 403
  // rather than looked up and reported as 404.
  const Case cases[] = {
      {L"https://velmora.example/", 200, "<!doctype html><title>Velmora</title>", L"text/html; charset=utf-8"},
      {L"https://velmora.example/css/style.css?v=2", 200, "body{}", L"text/css; charset=utf-8"},
      {L"https://velmora.example/%63ss/style.css", 200, "body{}", L"text/css; charset=utf-8"},
      {L"https://velmora.example/missing.js", 404, "не найдено", L"text/plain; charset=utf-8"},
      {L"https://velmora.example:8443/index.html", 403, "адрес вне страницы панели", L"text/plain; charset=utf-8"},
      {L"https://velmora.example.org/index.html", 403, "адрес вне страницы панели", L"text/plain; charset=utf-8"},
      {L"https://evil.example/index.html", 403, "адрес вне страницы панели", L"text/plain; charset=utf-8"},
      {L"https://velmora.example/%00index.html", 403, "адрес вне страницы панели", L"text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    const auto answer = control.Request(c.uri);
    ASSERT_TRUE(answer->answered) << windows::Narrow(c.uri);
    EXPECT_EQ(answer->status, c.status) << windows::Narrow(c.uri);
    EXPECT_EQ(answer->body, c.body) << windows::Narrow(c.uri);
    EXPECT_NE(answer->headers.find(L"Content-Type: " + c.type), std::wstring::npos) << windows::Narrow(answer->headers);
    EXPECT_NE(answer->headers.find(L"X-Content-Type-Options: nosniff"), std::wstring::npos);
  }
}

TEST_F(WebViewPageTest, ATemplateFileIsReadOffTheGuiThreadAndServedAsADownload) {
  const auto answer = control.Request(L"https://velmora.example/tplfile/12");
  // Deferred means the request returns without its answer; `completed` turns true only once the
  // queue has been pumped.
  EXPECT_TRUE(answer->deferred);
  ASSERT_TRUE(gui.RunUntil([&] { return answer->completed; }));
  EXPECT_TRUE(answer->answered);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "шаблон");
  // The plain name replaces each non-ASCII character, not each byte, with an underscore: the seven
  // letters of "Договор" are 14 bytes in UTF-8 but give seven underscores. The real name follows
  // in the encoded `filename*` form.
  EXPECT_NE(answer->headers.find(L"Content-Disposition: attachment; filename=\"_______.docx\"; filename*=UTF-8''"),
            std::wstring::npos)
      << windows::Narrow(answer->headers);
  std::lock_guard lock(templateMu);
  EXPECT_EQ(templatePath, "/tplfile/12");
}

TEST_F(WebViewPageTest, NavigationAwayIsCancelledAndALinkTheUserFollowedOpensInTheBrowser) {
  // The second argument says whether the user started the navigation. The result says whether it
  // was cancelled, so only the page's own address yields false.
  EXPECT_FALSE(control.StartNavigation(L"https://velmora.example/index.html", false));
  EXPECT_TRUE(control.StartNavigation(L"https://egrul.nalog.ru/", true));
  EXPECT_TRUE(control.StartNavigation(L"https://script.example/", false));  // not the user's: nowhere
  EXPECT_TRUE(control.StartNavigation(L"file:///C:/Users/u/Desktop/a.docx", true));  // a dropped file: nowhere
  EXPECT_TRUE(control.RequestNewWindow(L"mailto:aml@example.org", true));
  EXPECT_TRUE(control.RequestNewWindow(L"https://popup.example/", false));
  // The hand-overs run on the workers.
  gui.RunUntil([this] {
    std::lock_guard lock(openedMu);
    return opened.size() >= 2;
  });
  gui.RunUntil([] { return false; }, 100ms);  // and nothing more comes
  std::lock_guard lock(openedMu);
  // Two workers may hand the addresses over in either order, so they are sorted before the
  // comparison.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://egrul.nalog.ru/", "mailto:aml@example.org"}));
}

TEST_F(WebViewPageTest, CollapsingHidesTheViewAndLowersItsMemoryTarget) {
  // Visibility and memory level are both checked right after the call, with no pumping, so they
  // have to change within it. Expanding must restore both.
  page->SetCollapsed(true);
  EXPECT_EQ(control.record().visible, FALSE);
  EXPECT_EQ(control.record().memoryLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
  page->SetCollapsed(false);
  EXPECT_EQ(control.record().visible, TRUE);
  EXPECT_EQ(control.record().memoryLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
  page->Resize(RECT{0, 0, 380, 1040});
  EXPECT_EQ(control.record().bounds.bottom, 1040);
}

TEST(PageAddressTest, OnlyThePagesOwnOriginHasAPath) {
  EXPECT_EQ(PagePathOf("https://velmora.example"), "/");
  // Scheme and host are compared without regard to case, and the query and fragment are dropped,
  // leaving only the path.
  EXPECT_EQ(PagePathOf("HTTPS://Velmora.Example/js/a.js?x#y"), "/js/a.js");
  // The escapes decode as UTF-8: the bytes D0 B0 form the single Cyrillic letter "а".
  EXPECT_EQ(PagePathOf("https://velmora.example/tplfile/%D0%B0"), "/tplfile/а");
  // Everything before the @ is user information, so the real host is the one after it.
  EXPECT_EQ(PagePathOf("https://velmora.example@evil.org/"), std::nullopt);
  EXPECT_EQ(PagePathOf("http://velmora.example/"), std::nullopt);
  // A broken escape rejects the whole address instead of passing through as text: "zz" is not
  // hexadecimal, and "%4" lacks its second digit.
  EXPECT_EQ(PagePathOf("https://velmora.example/%zz"), std::nullopt);
  EXPECT_EQ(PagePathOf("https://velmora.example/%4"), std::nullopt);
  EXPECT_TRUE(IsExternalAddress("HTTPS://a.ru"));
  EXPECT_TRUE(IsExternalAddress("mailto:a@b.ru"));
  // Local files and script addresses don't count as external, so a link can't get them handed to
  // the system's browser.
  EXPECT_FALSE(IsExternalAddress("file:///C:/a"));
  EXPECT_FALSE(IsExternalAddress("javascript:alert(1)"));
}

}  // namespace
}  // namespace velmora::host::win32
