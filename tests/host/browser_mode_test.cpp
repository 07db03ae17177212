// The real `velmora --serve` over real HTTP: a page's calls, the events it listens to, the
// journal download, and a clean end. The program runs on a temporary data folder in an
// environment isolated in a temporary folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"
#include "tests/host/serve_process.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmora::testing::ServeProcess;
using velmora::testing::TempDir;

// Local time, not UTC. The ten characters and the closing zero fit the 16 bytes.
std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

// Reads /api/events on a thread of its own and keeps every event name and payload seen.
class EventReader {
 public:
  // The Get call blocks for as long as the stream lasts, hence the thread. The token is captured
  // by copy, since the caller's string may be gone while the request still runs.
  EventReader(int port, const std::string& token) : client_("127.0.0.1", port) {
    client_.set_read_timeout(60, 0);
    thread_ = std::thread([this, token] {
      client_.Get("/api/events", {{"X-Velmora-Token", token}}, [this](const char* data, std::size_t n) {
        // Chunks may cut an event anywhere, so they are joined into one text and the search runs
        // over the whole of it.
        std::lock_guard lock(mu_);
        text_.append(data, n);
        return true;
      });
    });
  }
  ~EventReader() {
    // Stopping the client makes the blocked Get return; without it the join would wait for the
    // server or the read timeout.
    client_.stop();
    thread_.join();
  }
  // Waits until the stream holds `what`; false after ten seconds.
  bool WaitFor(const std::string& what) {
    // 1000 tries 10 ms apart. Nothing found is consumed, so text that arrived before the call
    // counts too, and a second wait for the same event name succeeds at once.
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard lock(mu_);
        if (text_.find(what) != std::string::npos) return true;
      }
      // Sleeps with the lock released, so the reader thread can append meanwhile.
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  httplib::Client client_;
  std::mutex mu_;
  std::string text_;
  std::thread thread_;
};

// Each test gets a fresh data folder and a server process of its own, so ids and lists start
// without leftovers from other tests.
class BrowserModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<ServeProcess>(tmp);
    ASSERT_GT(server->port, 0) << "velmora --serve printed no address";
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server->port);
    c.set_read_timeout(30, 0);
    return c;
  }

  // The result of a call that must succeed.
  Json call(const std::string& op, Json args = Json::array()) {
    // The body has the form {"op":"StopTrack","args":[7]}: arguments go by position, and a call
    // without any sends an empty array.
    const Json body{{"op", op}, {"args", std::move(args)}};
    auto r = client().Post("/api/call", {{"X-Velmora-Token", server->token}}, body.dump(), "application/json");
    // EXPECT is used because ASSERT cannot return from a function with a value; after a failed
    // request the caller gets a null Json and the test goes on.
    EXPECT_TRUE(r) << op;
    if (!r) return Json();
    EXPECT_EQ(r->status, 200) << op << ": " << r->body;
    auto parsed = ParseJson(r->body);
    return parsed ? (*parsed)["result"] : Json();
  }

  // Declared before the server so that it is destroyed after it: the folder must outlive the
  // process using it.
  TempDir tmp;
  std::unique_ptr<ServeProcess> server;
};

TEST_F(BrowserModeTest, ATrackThroughItsLifeWithEventsAndTheJournalDownload) {
  EventReader events(server->port, server->token);
  // The calls below start only once the stream is open, so their events are sent to a listening
  // reader.
  ASSERT_TRUE(events.WaitFor(": connected"));

  Json steps = Json::array();
  steps.push_back(Json{{"title", "Запросить документы"}, {"offsetN", 1}, {"offsetUnit", "work_day"}});
  steps.push_back(Json{{"title", "Проверить ответ"}, {"offsetN", 2}, {"offsetUnit", "work_day"}});
  const Json id = call("SaveTrack", Json::array({Json{{"name", "Проверка клиента"}, {"active", true}, {"steps", steps}}}));
  ASSERT_TRUE(id.is_number_integer()) << id.dump();
  EXPECT_TRUE(events.WaitFor("event: deadlines:changed"));

  // Taken once, so that the start date, the completion date and the expected CSV text agree.
  const std::string today = todayText();
  call("StartTrack", Json::array({id, today}));
  const Json states = call("ListTrackStates");
  ASSERT_EQ(states.size(), 1u);
  ASSERT_EQ(states[0]["running"], true);
  // Starting takes the track's id; completing a step and stopping take the id of the running
  // cycle.
  const Json cycle = states[0]["cycleId"];

  call("CompleteStep", Json::array({cycle, 0, today, 0}));
  // The match includes the start of the payload, an array whose first element is an empty list, so
  // an earlier notify:changed with entries there does not satisfy it.
  EXPECT_TRUE(events.WaitFor("event: notify:changed\ndata: [[],"));
  // Step 0 is done, so the current ordinal moves to 1, the second step.
  EXPECT_EQ(call("ListTrackStates")[0]["curOrd"], 1);
  call("StopTrack", Json::array({cycle}));
  EXPECT_EQ(call("ListTrackStates")[0]["running"], false);

  // A refused call is a 422 with the core's own text.
  auto refused = client().Post("/api/call", {{"X-Velmora-Token", server->token}},
                               R"({"op":"StartTrack","args":[1,"10.03.2026"]})", "application/json");
  ASSERT_TRUE(refused);
  // The date is in day.month.year form, while the accepted calls above use year-month-day.
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ((*ParseJson(refused->body))["error"], "дата \"10.03.2026\" не разобрана");

  // The export answers with a one-time address behind the token.
  const Json address = call("ExportJournalCSV");
  ASSERT_TRUE(address.is_string());
  const std::string path = address.get<std::string>();
  ASSERT_TRUE(path.starts_with("/download/")) << path;
  // The refused request must not use up the one-time address: the same path still answers 200 to
  // the next request, which carries the token.
  auto anonymous = client().Get(path.c_str());
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  auto file = client().Get(path.c_str(), {{"X-Velmora-Token", server->token}});
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // The file opens with the UTF-8 byte order mark, separates fields with semicolons and ends lines
  // with CRLF.
  const std::string header = "\xEF\xBB\xBFПравило;Событие;Дата факта;Дата нажатия\r\n";
  ASSERT_TRUE(file->body.starts_with(header)) << file->body;
  // The match covers everything after the header, so a second row, say one for stopping the track,
  // would fail it. The time of the press is checked by shape only.
  const std::string row = file->body.substr(header.size());
  EXPECT_TRUE(std::regex_match(
      row, std::regex("Проверка клиента;step_done:Запросить документы;" + today + R"(;\d{4}-\d\d-\d\d \d\d:\d\d\r\n)")))
      << row;
  // httplib's client decodes the percent-encoded name of the header.
  EXPECT_NE(file->get_header_value("Content-Disposition").find("filename*=UTF-8''журнал_ПОДФТ_" + today + ".csv"),
            std::string::npos)
      << file->get_header_value("Content-Disposition");
  auto again = client().Get(path.c_str(), {{"X-Velmora-Token", server->token}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 404);
}

TEST_F(BrowserModeTest, PanelOperationsKeepTheirStatesAndQuitEndsTheRunCleanly) {
  EventReader events(server->port, server->token);
  ASSERT_TRUE(events.WaitFor(": connected"));
  // Start-up collapses the panel once it has its (invisible) window.
  bool collapsed = false;
  for (int i = 0; i < 500 && !collapsed; ++i) {
    // A null from a failed call does not equal true, so polling goes on, for 500 tries at most.
    collapsed = call("IsCollapsed") == Json(true);
    if (!collapsed) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(collapsed);
  call("ShowPanel");
  EXPECT_TRUE(events.WaitFor("event: mode:panel"));
  EXPECT_TRUE(events.WaitFor("event: panel:shown"));
  EXPECT_EQ(call("IsCollapsed"), Json(false));

  // The quit request itself must still be answered with 200, since call() checks that, before the
  // process ends.
  call("QuitApp");
  EXPECT_EQ(server->Wait(), 0);
  // Both databases were closed: SQLite removes the write-ahead journal of a clean close.
  EXPECT_TRUE(fs::exists(tmp.path() / "data" / "panel.db"));
  // The check that panel.db exists proves the folder is the right one; otherwise a wrong path
  // would pass these two as well.
  EXPECT_FALSE(fs::exists(tmp.path() / "data" / "panel.db-wal"));
  EXPECT_FALSE(fs::exists(tmp.path() / "data" / "requisites.db-wal"));
}

TEST_F(BrowserModeTest, ATemplateIsDownloadedFromItsAddressBehindTheToken) {
  fs::create_directories(tmp.path() / "in");
  {
    // The inner block closes the stream, so the bytes are on disk before the program is told to
    // read the file.
    std::ofstream out(tmp.path() / "in" / "Договор.docx", std::ios::binary);
    out << "PK шаблон";
  }
  // Nested arrays: the operation takes one argument, which is itself a list of paths.
  call("AddTemplates", Json::array({Json::array({(tmp.path() / "in" / "Договор.docx").string()})}));
  const Json list = call("ListTemplates");
  ASSERT_EQ(list.size(), 1u);
  const std::string path = "/tplfile/" + std::to_string(list[0]["id"].get<std::int64_t>());

  auto anonymous = client().Get(path.c_str());
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  auto file = client().Get(path.c_str(), {{"X-Velmora-Token", server->token}});
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "PK шаблон");
  EXPECT_NE(file->get_header_value("Content-Disposition").find("filename*=UTF-8''Договор.docx"), std::string::npos)
      << file->get_header_value("Content-Disposition");
  // Only one template was added and its id is in the list above; a number without a template gives
  // 404 even with the token.
  auto missing = client().Get("/tplfile/4242", {{"X-Velmora-Token", server->token}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not found\n");
}

}  // namespace
}  // namespace velmora
