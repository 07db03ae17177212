/*
 * Drives a real BrowserServer over loopback HTTP and checks its access rules, call answers, page
 * files, event streams, downloads and port handling. The ServerTest fixture starts a server for
 * each of its tests, wired to FakeOps, a router with a recording template callback and a small
 * event sink. Tests compare the reply and often the counters behind it, so that a refusal is also
 * shown not to have reached the operations. httplib clients make the ordinary requests,
 * RawConnection the malformed, stalled or byte-exact ones, and StreamReader follows an event
 * stream on its own thread.
 */
#include "host/serve/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"
#include "tests/host/serve/fakes.h"
#include "tests/host/serve/http_helpers.h"
#include "tests/support/temp_dir.h"

namespace velmora::serve {
namespace {

using namespace std::chrono_literals;
using testing::FakeOps;
using testing::RawConnection;

// Fixed, so that the tests can build the expected headers, cookies and addresses from it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Polls `done` until it holds or a generous deadline passes; for states reached on the
// server's own threads.
template <class F>
bool eventually(F done) {
  // The condition is tested before the deadline, so one that already holds returns at once. The
  // steady clock keeps a change of the system time from altering the ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Text that is not JSON becomes a JSON string, so the caller's comparison fails and shows the
// body. The result is dereferenced, so the caller must first check that a reply came.
Json bodyJson(const httplib::Result& r) {
  auto j = ParseJson(r->body);
  return j ? *j : Json("unparsable: " + r->body);
}

class ServerTest : public ::testing::Test {
 protected:
  // The short keep-alive lets the stream tests see comments and vanished readers well within their
  // ten-second waits; the 64 KiB cap keeps the body-limit test small.
  void SetUp() override { start(ServeOptions{.keepAlive = 50ms, .maxBody = 64 * 1024}); }

  void start(ServeOptions options) {
    server = std::make_unique<BrowserServer>(options, ops, router, sink, kToken);
    auto started = server->Start();
    // A fatal failure here, reached through SetUp, makes gtest skip the test body, so no test runs
    // with port still 0.
    ASSERT_TRUE(started) << started.error().message;
    port = *started;
  }

  // A new client for each request means a new connection, so one request leaves no connection
  // state to the next. The read timeout turns a silent server into a failed result instead of a
  // hang.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    return c;
  }
  // Headers is a multimap and emplace only adds, so a Host or Origin given by the test stays
  // beside the token.
  static httplib::Headers withToken(httplib::Headers h = {}) {
    h.emplace("X-Velmora-Token", kToken);
    return h;
  }
  // Headers passed by a test replace the default ones entirely, so a set without the token is sent
  // without it.
  httplib::Result call(const std::string& body, const httplib::Headers& headers = withToken()) const {
    return client().Post("/api/call", headers, body, "application/json");
  }
  std::string authority() const { return "127.0.0.1:" + std::to_string(port); }

  FakeOps ops;
  std::atomic<int> templateCalls{0};
  std::mutex templateMu;
  // Guarded by templateMu, because the router's callback writes it while serving a request and the
  // test body reads it.
  std::string templatePath;
  // The callback puts the path into its body, so a test can see from the reply alone which path
  // arrived.
  host::AssetRouter router{
      EmbeddedTree(testing::kPage), ops, [this](std::string_view path) {
        ++templateCalls;
        std::lock_guard lock(templateMu);
        templatePath = std::string(path);
        return ServedFile{200, "application/octet-stream", "template:" + std::string(path), "Акт.docx"};
      }};
  // Eight queued frames are few enough for the test of a stalled page to overflow them.
  ServeEventSink sink{ServeEventSink::Limits{.queuedFrames = 8, .streams = 8}};
  // Declared after ops, router and sink, which it is built from, so it is destroyed before them.
  std::unique_ptr<BrowserServer> server;
  int port = 0;
};

TEST_F(ServerTest, BindsTheLoopbackAddressAndPrintsTheTokenAddress) {
  EXPECT_GT(port, 0);
  EXPECT_EQ(server->Url(), "http://127.0.0.1:" + std::to_string(port) + "/?token=" + kToken);
}

TEST_F(ServerTest, RequestsWithoutTheTokenAreRefusedBeforeTheCore) {
  const std::string cookie = "velmora_token_" + std::to_string(port);
  // In order: no token, a different one, the right one without its first character, a wrong cookie
  // value, and the right value under the wrong cookie name.
  const httplib::Headers refused[] = {
      {},
      {{"X-Velmora-Token", "wrong"}},
      {{"X-Velmora-Token", std::string(kToken).substr(1)}},
      {{"Cookie", cookie + "=wrong"}},
      {{"Cookie", "velmora_token_1=" + std::string(kToken)}},  // another port's cookie name
  };
  for (const auto& headers : refused) {
    const auto r = call(R"({"op":"Echo","args":[]})", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(bodyJson(r)["error"], "нет доступа: неверный или отсутствующий токен");
  }
  // A token in the address of a call does not count: only the opening page trades it for a cookie.
  auto r = client().Post(("/api/call?token=" + std::string(kToken)).c_str(), R"({"op":"Echo"})",
                         "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(ops.calls, 0);

  // The event stream and the template files need the token too; the counters below show that
  // neither the sink nor the callback was reached.
  r = client().Get("/api/events");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  r = client().Get("/tplfile/a.docx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(templateCalls, 0);
  EXPECT_EQ(sink.StreamCount(), 0u);
}

// A calendar program subscribes with the token in the address; without it, or with another,
// it gets nothing of the deadlines, and the core is not asked.
TEST_F(ServerTest, CalendarSubscriptionAnswersOnlyToTheTokenInTheAddress) {
  // Right in length, different in value. The last address puts it before the correct token, so a
  // repeated parameter must not get in by its second value.
  const std::string wrong(64, '0');
  for (const std::string& path : std::vector<std::string>{"/calendar.ics", "/calendar.ics?token=", "/calendar.ics?token=" + wrong,
                                  "/calendar.ics?token=" + std::string(kToken).substr(1),
                                  "/calendar.ics?token=" + wrong + "&token=" + kToken}) {
    const auto r = client().Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 401) << path;
    EXPECT_EQ(r->body.find("VCALENDAR"), std::string::npos) << path;
  }
  // The page's header is no key here: the address is what a calendar program keeps.
  EXPECT_EQ(client().Get("/calendar.ics", withToken())->status, 401);
  EXPECT_EQ(ops.calls.load(), 0);

  const auto r = client().Get("/calendar.ics?token=" + std::string(kToken));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/calendar; charset=utf-8");
  EXPECT_EQ(r->body, FakeOps::kIcs);
  // A foreign Host is refused before the token is looked at.
  httplib::Headers foreign{{"Host", "evil.example:" + std::to_string(port)}};
  EXPECT_EQ(client().Get("/calendar.ics?token=" + std::string(kToken), foreign)->status, 403);
}

// The link contains the token, so it goes only to a request that already proves it has it. The
// header is accepted here, although the calendar address itself does not take it.
TEST_F(ServerTest, CalendarLinkIsGivenOnlyToThePage) {
  EXPECT_EQ(client().Get("/api/calendar-link")->status, 401);
  const auto r = client().Get("/api/calendar-link", withToken());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(bodyJson(r)["result"], "http://" + authority() + "/calendar.ics?token=" + kToken);
}

TEST_F(ServerTest, OpeningAddressSetsTheCookieAndRedirectsToTheBareRoot) {
  // httplib does not follow redirects unless told to, so the 303 and its headers can be checked
  // directly. The redirect to the bare root takes the token out of the browser's address.
  const auto r = client().Get(("/?token=" + std::string(kToken)).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/");
  const std::string setCookie = r->get_header_value("Set-Cookie");
  EXPECT_EQ(setCookie,
            "velmora_token_" + std::to_string(port) + "=" + kToken + "; Path=/; HttpOnly; SameSite=Strict");

  // Only the name=value pair is sent back, as a browser does, without the attributes. The other=1
  // pair in front of it below checks that the cookie is found among several.
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const auto called = call(R"({"op":"Sum","args":[2,3]})", {{"Cookie", "other=1; " + cookie}});
  ASSERT_TRUE(called);
  EXPECT_EQ(called->status, 200);
  EXPECT_EQ(bodyJson(called), Json({{"result", 5}}));
  const auto tpl = client().Get("/tplfile/a.docx", {{"Cookie", cookie}});
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->body, "template:/tplfile/a.docx");
}

TEST_F(ServerTest, AWrongOpeningTokenSetsNoCookie) {
  const auto r = client().Get("/?token=nope");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_FALSE(r->has_header("Set-Cookie"));
}

TEST_F(ServerTest, AForeignHostIsForbiddenEvenWithTheToken) {
  const std::string p = std::to_string(port);
  // The Host must be the loopback address or localhost together with the server's port. A missing
  // port, port 1 and a name that merely begins with localhost all fail, even for page files that
  // need no token.
  const std::vector<std::string> hosts = {"evil.example:" + p, "127.0.0.1", "127.0.0.1:1",
                                          "localhost.evil.example:" + p};
  for (const std::string& host : hosts) {
    SCOPED_TRACE(host);
    for (const char* path : {"/", "/ops.js"}) {
      const auto r = client().Get(path, withToken({{"Host", host}}));
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403);
    }
    const auto r = call(R"({"op":"Echo","args":[]})", withToken({{"Host", host}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
  }
  // Read before the accepted localhost call below, which does reach the operations.
  EXPECT_EQ(ops.calls, 0);
  const auto ok = call(R"({"op":"Echo","args":[]})", withToken({{"Host", "localhost:" + p}}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(ServerTest, AForeignOriginIsForbiddenEvenWithTheToken) {
  const std::string p = std::to_string(port);
  // An origin counts as scheme, host and port together: the server's own address under https or
  // with port 1 is foreign. Browsers send the word null for an origin they will not name, and that
  // is refused as well.
  const std::vector<std::string> foreign = {"http://evil.example", "null", "https://127.0.0.1:" + p,
                                            "http://127.0.0.1:1"};
  for (const std::string& origin : foreign) {
    SCOPED_TRACE(origin);
    const auto r = call(R"({"op":"Echo","args":[]})", withToken({{"Origin", origin}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  }
  EXPECT_EQ(ops.calls, 0);
  const std::vector<std::string> own = {"http://127.0.0.1:" + p, "http://localhost:" + p};
  for (const std::string& origin : own) {
    const auto ok = call(R"({"op":"Echo","args":[]})", withToken({{"Origin", origin}}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Even an accepted origin gets no such header, so a browser is never told that another site
    // may read the answer.
    EXPECT_FALSE(ok->has_header("Access-Control-Allow-Origin"));
  }
}

TEST_F(ServerTest, CallsAnswerTheResultTheErrorTextOrNull) {
  auto r = call(R"({"op":"Echo","args":[1,"два",{"a":true},null]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(bodyJson(r), Json::parse(R"({"result":[1,"два",{"a":true},null]})"));

  r = call(R"({"op":"Fail","args":[]})");
  ASSERT_TRUE(r);
  EXPECT_GE(r->status, 400);
  EXPECT_EQ(bodyJson(r), Json({{"error", "профиль не найден"}}));

  r = call(R"({"op":"Nothing","args":[]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // Compared as text: an operation without a result still answers an object with the result key,
  // not an empty body.
  EXPECT_EQ(r->body, R"({"result":null})");

  // A call without arguments, and an unknown name, which the core itself refuses.
  r = call(R"({"op":"Echo"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(bodyJson(r), Json({{"result", Json::array()}}));
  r = call(R"({"op":"Missing","args":[]})");
  ASSERT_TRUE(r);
  EXPECT_GE(r->status, 400);
  EXPECT_EQ(bodyJson(r), Json({{"error", "неизвестная операция: Missing"}}));
  // The two failing calls are included, because FakeOps counts a call before it looks at the name.
  EXPECT_EQ(ops.calls, 5);
}

// A client offering every encoding (as Chromium does on localhost) still gets a large answer as
// it is: compressing it cost far more than sending it over loopback.
TEST_F(ServerTest, CallAnswersAreNotCompressed) {
  // 48 KiB fits under the 64 KiB body cap with the JSON around it, and a run of one letter is what
  // a compressor would shrink most.
  const std::string large(48 * 1024, 'x');
  for (const char* offered : {"br, gzip, deflate", "gzip"}) {
    SCOPED_TRACE(offered);
    auto c = client();
    // Keeps the client from unpacking the body, which would hide a compressed answer from the
    // comparison below.
    c.set_decompress(false);
    const auto r = c.Post("/api/call", withToken({{"Accept-Encoding", offered}}),
                          Json{{"op", "Echo"}, {"args", Json::array({large})}}.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(r->has_header("Content-Encoding")) << r->get_header_value("Content-Encoding");
    EXPECT_EQ(bodyJson(r), Json({{"result", Json::array({large})}}));
  }
}

// The page's files go out as they are too, whole, to a client offering every encoding.
TEST_F(ServerTest, PageFilesAreNotCompressed) {
  for (const char* path : {"/", "/css/style.css", "/ops.js"}) {
    SCOPED_TRACE(path);
    auto c = client();
    c.set_decompress(false);
    const auto r = c.Get(path, {{"Accept-Encoding", "br, gzip, deflate"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(r->has_header("Content-Encoding")) << r->get_header_value("Content-Encoding");
    // Holds only if the file is sent with its size stated up front, so a chunked reply would fail
    // here as well.
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
    EXPECT_FALSE(r->body.empty());
  }
  auto c = client();
  c.set_decompress(false);
  const auto r = c.Get("/", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "<!doctype html><title>Velmora</title>");
}

TEST_F(ServerTest, MalformedCallsAre400WithARussianText) {
  struct Case {
    const char* body;
    // Only the beginning of the text: a syntax error goes on after the colon with a detail that
    // depends on the input.
    const char* errorStart;
  };
  const Case cases[] = {
      {"{", "некорректный JSON запроса: "},
      {"", "некорректный JSON запроса: "},
      {"[]", "запрос должен быть объектом JSON"},
      {R"({"args":[]})", "в запросе нет имени операции (строка \"op\")"},
      {R"({"op":5,"args":[]})", "в запросе нет имени операции (строка \"op\")"},
      {R"({"op":"Echo","args":{}})", "аргументы операции (\"args\") должны быть списком"},
      {R"({"op":"Echo","args":"x"})", "аргументы операции (\"args\") должны быть списком"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = call(c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    const Json body = bodyJson(r);
    ASSERT_TRUE(body.contains("error"));
    EXPECT_TRUE(body["error"].get<std::string>().starts_with(c.errorStart)) << body.dump();
  }
  EXPECT_EQ(ops.calls, 0);
}

// A call refused before its body is read ends its connection: what is left of the body
// would otherwise be taken for the next request on it. The next call, on the same client,
// opens a new connection and is answered.
TEST_F(ServerTest, ACallRefusedUnreadEndsItsConnectionAndTheNextIsAnswered) {
  // One kept-alive client for all rounds, so bytes left over from a refused body would spoil the
  // request that follows on the same connection.
  httplib::Client kept = client();
  kept.set_keep_alive(true);
  const std::string body = R"({"op":"Echo","args":["x"]})";
  // Each can be refused from its headers alone, before the body is read: a wrong token, then two
  // types that are not JSON.
  const std::vector<std::pair<httplib::Headers, std::string>> refused = {
      {{{"X-Velmora-Token", "wrong"}}, "application/json"},
      {withToken(), "application/x-www-form-urlencoded"},
      {withToken(), "multipart/form-data; boundary=x"},
  };
  for (const auto& [headers, type] : refused) {
    const auto r = kept.Post("/api/call", headers, body, type.c_str());
    ASSERT_TRUE(r) << type;
    EXPECT_NE(r->status, 200) << type;
    EXPECT_EQ(r->get_header_value("Connection"), "close") << type;
    const auto next = kept.Post("/api/call", withToken(), body, "application/json");
    ASSERT_TRUE(next) << type << ": " << httplib::to_string(next.error());
    EXPECT_EQ(next->status, 200) << type;
    // The accepted call leaves its connection open, so the next round's refusal can start on a
    // reused one.
    EXPECT_NE(next->get_header_value("Connection"), "close") << type;
  }
}

// Only JSON is a call: a form or a multipart body (which httplib would take apart for another
// kind of reader) is 415 before the core sees it; parameters and case do not matter.
TEST_F(ServerTest, BodiesThatAreNotJsonAre415) {
  const std::string body = R"({"op":"Echo","args":[]})";
  for (const char* type : {"multipart/form-data; boundary=x", "application/x-www-form-urlencoded", "text/plain", ""}) {
    const auto r = client().Post("/api/call", withToken(), body, type);
    ASSERT_TRUE(r) << type;
    EXPECT_EQ(r->status, 415) << type;
    EXPECT_EQ(bodyJson(r), Json({{"error", "неподдерживаемый тип содержимого: ожидается application/json"}})) << type;
  }
  // The loop above sent JSON under other types; this body is real multipart, which must be refused
  // too and not taken apart into fields.
  const auto multipart = client().Post(
      "/api/call", withToken(), "--x\r\nContent-Disposition: form-data; name=\"op\"\r\n\r\nEcho\r\n--x--\r\n",
      "multipart/form-data; boundary=x");
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 415);
  EXPECT_EQ(ops.calls, 0);
  for (const char* type : {"application/json; charset=utf-8", "Application/JSON"}) {
    const auto r = client().Post("/api/call", withToken(), body, type);
    ASSERT_TRUE(r) << type;
    EXPECT_EQ(r->status, 200) << type;
  }
}

// Eighty thousand nested arrays used to end the program; now it is a 400 like other bad JSON.
TEST_F(ServerTest, DeepNestingIs400) {
  // The brackets balance, so only the depth is at fault: 30,000 levels against the 64 named in the
  // error. The body stays just over 60,000 bytes, under the 65,536 of the cap, or the answer would
  // be 413 instead.
  const std::string deep = std::string(30'000, '[') + std::string(30'000, ']');
  const auto r = call(R"({"op":"Echo","args":[)" + deep + "]}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(bodyJson(r)["error"], "некорректный JSON запроса: JSON вложен глубже 64 уровней");
  EXPECT_EQ(ops.calls, 0);
}

TEST_F(ServerTest, BodiesOverTheCapAre413AndTheCapItselfIsAccepted) {
  const std::string head = R"({"op":"Echo","args":[")";
  const std::string tail = R"("]})";
  // The head is 22 bytes and the tail 3, so 65,536 - 25 = 65,511 letters fill the body exactly to
  // the cap.
  const std::string atCap = head + std::string(64 * 1024 - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(atCap.size(), 64u * 1024);
  auto r = call(atCap);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);

  // The filler alone is as long as the cap, so head and tail put this body 25 bytes over it.
  const std::string over = head + std::string(64 * 1024, 'x') + tail;
  r = call(over);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(bodyJson(r), Json({{"error", "запрос слишком большой"}}));

  // A chunked body has no length up front; it is cut off while it is read.
  r = client().Post(
      "/api/call", withToken(),
      [&](std::size_t offset, httplib::DataSink& out) {
        // httplib moves offset forward by what was written. The 65,561 bytes go out as sixteen
        // pieces of 4096 and a last one of 25, and done() then ends the chunked body.
        if (offset < over.size())
          return out.write(over.data() + offset, std::min<std::size_t>(4096, over.size() - offset));
        out.done();
        return true;
      },
      "application/json");
  if (r) {
    EXPECT_EQ(r->status, 413);  // the server may also just close the connection mid-body
  }
  // Only the body exactly at the cap was run; neither of the oversized ones reached the
  // operations.
  EXPECT_EQ(ops.calls, 1);

  r = call(R"({"op":"Sum","args":[1]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(ServerTest, RootServesIndexAndOpsListsTheTablesNamesWithoutAToken) {
  auto r = client().Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "<!doctype html><title>Velmora</title>");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");

  r = client().Get("/ops.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The list is what OperationNames returns, in its order. TracksIcs, which FakeOps also answers,
  // is not among those names and so is not offered to the page.
  EXPECT_NE(r->body.find(R"(window.Velmora.__ops = ["Echo","Fail","Nothing","Sum"];)"), std::string::npos)
      << r->body;

  r = client().Get("/css/style.css");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/css; charset=utf-8");

  r = client().Get("/nope.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
}

TEST_F(ServerTest, TplfileWithSlashGoesToTheTemplateServerAndWithoutToTheAssets) {
  // The escapes are the UTF-8 bytes of the three letters of the name; the callback must receive
  // the path already decoded.
  auto r = client().Get("/tplfile/%D0%90%D0%BA%D1%82.docx", withToken());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "template:/tplfile/Акт.docx");
  // A download saved under the template's name (the client shows the name decoded).
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"___.docx\"; filename*=UTF-8''Акт.docx");
  {
    std::lock_guard lock(templateMu);
    EXPECT_EQ(templatePath, "/tplfile/Акт.docx");
  }

  // "/tplfile" is eight bytes: an asset path, which needs no token and is not in the page.
  r = client().Get("/tplfile");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  // Still one, from the first request: the path without the slash did not reach the callback.
  EXPECT_EQ(templateCalls, 1);
}

// Reads one event stream on a thread of its own until `until` appears in it.
class StreamReader {
 public:
  // The request blocks for as long as the stream is open, hence the thread. It owns its port and
  // headers, since the constructor may have returned before they are used.
  StreamReader(int port, httplib::Headers headers, std::string until) : until_(std::move(until)) {
    thread_ = std::thread([this, port, headers = std::move(headers)] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(10, 0);
      auto r = c.Get(
          "/api/events", headers,
          [this](const httplib::Response& res) {
            std::lock_guard lock(mu_);
            status_ = res.status;
            contentType_ = res.get_header_value("Content-Type");
            return true;
          },
          [this](const char* data, std::size_t n) {
            std::lock_guard lock(mu_);
            text_.append(data, n);
            // Returning false makes httplib drop the connection, so the reader leaves once its
            // text is complete. The whole text is searched, not just the new piece, because a
            // frame may be split between two reads.
            return text_.find(until_) == std::string::npos;
          });
      std::lock_guard lock(mu_);
      // Set however the request ended: the text was found, the server closed the stream, the read
      // timed out or the connection failed.
      ended_ = true;
    });
  }
  // Waits until the request is over. Keep-alive comments hold off the read timeout on a live
  // stream, so the awaited text must arrive or the server must stop before the reader goes out of
  // scope.
  ~StreamReader() { thread_.join(); }

  // Returns a copy, because the thread may still be appending.
  [[nodiscard]] std::string text() const {
    std::lock_guard lock(mu_);
    return text_;
  }
  [[nodiscard]] bool ended() const {
    std::lock_guard lock(mu_);
    return ended_;
  }
  [[nodiscard]] int status() const {
    std::lock_guard lock(mu_);
    return status_;
  }
  [[nodiscard]] std::string contentType() const {
    std::lock_guard lock(mu_);
    return contentType_;
  }

 private:
  const std::string until_;
  // Guards the text, content type, status and ended flag, which the thread writes and the test
  // polls; until_ is const and needs no lock.
  mutable std::mutex mu_;
  std::string text_;
  std::string contentType_;
  int status_ = 0;
  bool ended_ = false;
  // Assigned in the constructor's body, when the other members already exist, because the new
  // thread uses them at once.
  std::thread thread_;
};

TEST_F(ServerTest, EmittedEventsArriveOnEveryStreamAsExactFrames) {
  // A frame as it goes over the wire: the event name, the arguments as compact JSON on one data
  // line, and the blank line that ends it.
  const std::string frame = "event: profile:changed\ndata: [7]\n\n";
  const std::string last = "event: notify:changed\ndata: [[{\"title\":\"Срок\"}],true]\n\n";
  sink.Emit("tiles:changed", Json::array());  // nobody listens yet: dropped
  {
    StreamReader a(port, withToken(), last);
    // The second page uses the cookie, the only way open to a browser's EventSource, which cannot
    // set headers of its own.
    StreamReader b(port, {{"Cookie", "velmora_token_" + std::to_string(port) + "=" + kToken}}, last);
    // An event reaches only the streams registered when it is emitted, so both must be counted
    // before the first one goes out.
    ASSERT_TRUE(eventually([&] { return sink.StreamCount() == 2; }));
    sink.Emit("profile:changed", Json::array({7}));
    sink.Emit("notify:changed", Json::array({Json::array({{{"title", "Срок"}}}), true}));
    ASSERT_TRUE(eventually([&] { return a.ended() && b.ended(); }));
    for (const StreamReader* reader : {&a, &b}) {
      EXPECT_EQ(reader->status(), 200);
      EXPECT_EQ(reader->contentType(), "text/event-stream");
      const std::string text = reader->text();
      EXPECT_EQ(text.find("tiles:changed"), std::string::npos);
      const auto at = text.find(frame);
      ASSERT_NE(at, std::string::npos) << text;
      // The second frame has to start exactly where the first ends, so nothing may be lost,
      // repeated, reordered or put between them.
      EXPECT_EQ(text.find(last), at + frame.size()) << text;
    }
  }
  // Both pages went away: the next keep-alive write finds out and forgets them.
  EXPECT_TRUE(eventually([&] { return sink.StreamCount() == 0; }));
}

TEST_F(ServerTest, IdleStreamsReceiveKeepAliveComments) {
  StreamReader reader(port, withToken(), ": keep-alive\n\n");
  EXPECT_TRUE(eventually([&] { return reader.ended(); }));
  // A search backwards from position 0 can match only at the very start, so this checks the
  // opening: the reconnect delay of 3000 milliseconds and a first comment.
  EXPECT_EQ(reader.text().rfind("retry: 3000\n: connected\n\n", 0), 0u) << reader.text();
}

TEST_F(ServerTest, APageThatStopsReadingIsDroppedAndNeverBlocksEmit) {
  {
    // The small receive buffer makes the server's writes back up sooner. The request is written by
    // hand so that its reply can be left unread.
    RawConnection stalled(port, true);
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(stalled.Send("GET /api/events HTTP/1.1\r\nHost: " + authority() +
                             "\r\nX-Velmora-Token: " + kToken + "\r\n\r\n"));
    ASSERT_TRUE(eventually([&] { return sink.StreamCount() == 1; }));
    // Far more than the socket buffers and the queue hold; Emit must still return every time.
    const Json big = Json::array({std::string(256 * 1024, 'x')});
    // 64 events of 256 KiB come to 16 MiB, while eight queued frames hold about 2 MiB.
    for (int i = 0; i < 64; ++i) sink.Emit("docs:changed", big);
    // Checked at once and not polled: the stalled stream must be forgotten by the time the last
    // Emit returns, not at some later write.
    EXPECT_EQ(sink.StreamCount(), 0u);

    const auto r = call(R"({"op":"Sum","args":[4,5]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(bodyJson(r), Json({{"result", 9}}));
  }
}

TEST_F(ServerTest, KeepsServingAfterBadRequests) {
  {
    RawConnection garbage(port);
    ASSERT_TRUE(garbage.Send("NONSENSE\r\n\r\n"));
    const std::string answer = garbage.ReadAll(5);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
  }
  {
    RawConnection cut(port);
    // Announces 100 bytes and sends five; the end of the scope then closes the socket with the
    // rest still owed.
    ASSERT_TRUE(cut.Send("POST /api/call HTTP/1.1\r\nHost: " + authority() +
                         "\r\nX-Velmora-Token: " + kToken + "\r\nContent-Length: 100\r\n\r\n{\"op\""));
  }  // closed mid-body
  EXPECT_EQ(call("{")->status, 400);
  EXPECT_EQ(client().Get("/", {{"Host", "evil.example"}})->status, 403);

  const auto r = call(R"({"op":"Sum","args":[1,2,3]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(bodyJson(r), Json({{"result", 6}}));
}

// Each call opens its own connection, so this is also a burst of connections, which the
// server once answered with resets once its accept queue of five was full.
TEST_F(ServerTest, ManyConcurrentCallsAllComplete) {
  constexpr int kThreads = 32;
  constexpr int kCalls = 25;
  std::atomic<int> correct{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client c = client();
      for (int i = 0; i < kCalls; ++i) {
        // The outer list of pairs with string keys becomes a JSON object and the three numbers an
        // array. Thread 3 on call 4 sends 3, 4 and 1000 and expects 1007, so an answer given to
        // the wrong caller is likely to show.
        const Json body = {{"op", "Sum"}, {"args", {t, i, 1000}}};
        const auto r = c.Post("/api/call", withToken(), body.dump(), "application/json");
        // The threads only count exact answers; the expectations wait for the join, when the
        // totals are final.
        if (r && r->status == 200 && bodyJson(r) == Json({{"result", t + i + 1000}})) ++correct;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(correct, kThreads * kCalls);
  // As many operations as requests, 32 * 25 = 800, so none was lost or run twice.
  EXPECT_EQ(ops.calls, kThreads * kCalls);
}

TEST_F(ServerTest, StopEndsOpenStreamsAndReturns) {
  // The awaited text never comes, so this page does not leave by itself and Stop has to end its
  // stream.
  StreamReader reader(port, withToken(), "never sent");
  ASSERT_TRUE(eventually([&] { return sink.StreamCount() == 1; }));
  server->Stop();
  EXPECT_TRUE(eventually([&] { return reader.ended(); }));
  EXPECT_EQ(sink.StreamCount(), 0u);
  server->Stop();  // a second stop is harmless
}

TEST(ServerPortTest, AGivenPortIsUsedAndATakenOneIsAnError) {
  FakeOps ops;
  // No template callback is given, as no template file is requested here.
  const host::AssetRouter router(EmbeddedTree(testing::kPage), ops, nullptr);
  ServeEventSink sink;
  BrowserServer first(ServeOptions{}, ops, router, sink, kToken);
  const auto port = first.Start();
  ASSERT_TRUE(port);

  // The first server is still listening, so this must fail with an error from Start and not
  // quietly choose another port.
  BrowserServer second(ServeOptions{.port = *port}, ops, router, sink, kToken);
  const auto taken = second.Start();
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().message.starts_with("не удалось открыть порт 127.0.0.1:" + std::to_string(*port)))
      << taken.error().message;
  // Stop has to release the port by the time it returns, because the third server asks for the
  // same number straight away.
  first.Stop();

  BrowserServer third(ServeOptions{.port = *port}, ops, router, sink, kToken);
  const auto reused = third.Start();
  ASSERT_TRUE(reused) << reused.error().message;
  EXPECT_EQ(*reused, *port);
}

TEST(ServerDownloadTest, ASavedFileIsAnsweredOnceAsAnAttachmentBehindTheToken) {
  velmora::testing::TempDir tmp;
  auto downloads = Downloads::Create(tmp.path().string());
  ASSERT_TRUE(downloads);
  FakeOps ops;
  const host::AssetRouter router(EmbeddedTree(testing::kPage), ops, nullptr);
  ServeEventSink sink;
  // The server gets a plain pointer while downloads keeps the ownership, so downloads is declared
  // earlier and outlives it.
  BrowserServer server(ServeOptions{.downloads = downloads->get()}, ops, router, sink, kToken);
  const auto port = server.Start();
  ASSERT_TRUE(port);

  // In the plain name every Cyrillic letter and quote becomes one underscore: six letters give
  // ______, the quoted letter gives ___, and the space stays. The exact name encodes UTF-8 bytes,
  // so Ф becomes %D0%A4 and a quote %22.
  const auto target = (*downloads)->Reserve("журнал \"Ф\".csv");
  ASSERT_TRUE(target);
  // Reserve yields two names for one file: the path to write to, and shownAs, the address it is
  // fetched from.
  velmora::testing::WriteFile(target->path, "a;b\r\n");
  // Sent raw, because httplib's client would show the file name decoded. Connection: close lets
  // ReadAll finish without waiting for its timeout, and the closing blank line is left off so that
  // a token header can be added.
  const std::string request = "GET " + target->shownAs + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(*port) +
                              "\r\nConnection: close\r\n";
  // A refusal must not use up the single download: the request with the token below still gets the
  // file.
  RawConnection anonymous(*port);
  ASSERT_TRUE(anonymous.Send(request + "\r\n"));
  EXPECT_TRUE(anonymous.ReadAll(10).starts_with("HTTP/1.1 401"));

  RawConnection first(*port);
  ASSERT_TRUE(first.Send(request + "X-Velmora-Token: " + kToken + "\r\n\r\n"));
  const std::string answer = first.ReadAll(10);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  // The plain name for old clients, and the exact UTF-8 name percent-encoded.
  EXPECT_NE(answer.find("Content-Disposition: attachment; filename=\"______ ___.csv\"; "
                        "filename*=UTF-8''%D0%B6%D1%83%D1%80%D0%BD%D0%B0%D0%BB%20%22%D0%A4%22.csv\r\n"),
            std::string::npos)
      << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\na;b\r\n")) << answer;

  // The same request once more finds nothing, since the file was already handed out.
  RawConnection second(*port);
  ASSERT_TRUE(second.Send(request + "X-Velmora-Token: " + kToken + "\r\n\r\n"));
  EXPECT_TRUE(second.ReadAll(10).starts_with("HTTP/1.1 404"));
  server.Stop();
}

}  // namespace
}  // namespace velmora::serve
