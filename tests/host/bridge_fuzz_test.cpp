// Hostile input on the bridge of the real `velmora --serve`: every operation that starts no
// program and reaches no network, called with wrong types, nulls, extreme numbers, huge and
// NUL-bearing strings, deep nesting and impossible dates, between malformed HTTP bodies.
// Every call must settle in time with a result or an error, and the program must stay up and
// end cleanly on SIGTERM.
//
// The seed and the number of calls are fixed for the test run; VELMORA_FUZZ_SEED and
// VELMORA_FUZZ_CALLS choose others (bench/bridge_fuzz.sh runs it longer).

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tests/host/serve_process.h"

namespace velmora {
namespace {

using velmora::testing::ServeProcess;
using velmora::testing::TempDir;

constexpr std::uint64_t kSeed = 20260310;
constexpr int kCalls = 2500;
constexpr int kSettleSeconds = 5;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Operations that open something, start a program, use the clipboard, ask a dialog, reach the
// network or end the program are left out: their effects are outside the test's folder.
bool reachesOutside(const std::string& op) {
  static const std::vector<std::string> words{"Open",      "RunScript",         "Pick",    "Clipboard",
                                              "CheckUpdate", "UpdateCalendarNow", "QuitApp"};
  for (const auto& word : words)
    if (op.find(word) != std::string::npos) return true;
  return false;
}

class Hostile {
 public:
  explicit Hostile(std::uint64_t seed) : rng_(seed) {}

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // A value of any JSON type, leaning to the ones that break decoders and date rules.
  Json value(int depth = 0) {
    switch (below(depth > 3 ? 3 : 6)) {
      case 0: return number();
      case 1: return text();
      case 2: return scalar();
      case 3: return record(depth + 1);
      case 4: {
        Json list = Json::array();
        for (std::size_t i = 0, n = below(5); i < n; ++i) list.push_back(value(depth + 1));
        return list;
      }
      default: return nested(below(2) ? 3 : kMaxJsonDepth - 4);
    }
  }

  Json scalar() {
    switch (below(4)) {
      case 0: return nullptr;
      case 1: return true;
      case 2: return false;
      default: return Json::object();
    }
  }

  Json number() {
    static const std::vector<Json> numbers{
        0, 1, -1, 2, 7, 1200, 1201, 3660, 3661, -3661, 2'000'000'000, -2'000'000'000, 300'000'001,
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(), 1e308, -1e308, 0.5, -0.0, 9007199254740993.0};
    return numbers[below(numbers.size())];
  }

  std::string text() {
    static const std::vector<std::string> texts{
        "", " ", "x", "Договор", "2026-03-10", "9999-12-31", "10000-01-01", "0000-00-00", "2026-02-30",
        "-001-01-01", "13:00", "25:61", "../../etc/passwd", "/etc/passwd", "/dev/zero", "/tmp",
        std::string("a\0b", 3), std::string("/tmp\0/etc", 9), std::string("\0", 1), "\x01\x1b[31m\x7f",
        "work_day", "cal_day", "month", "week", "year", "day", "calendar", "computed", "prev_actual",
        "days_before", "daily_until", "on_date", "folder", "site", "action", "advanced", "\u2028\u2029",
        "{\"op\":\"QuitApp\"}", "%00", "'; DROP TABLE tracks; --"};
    switch (below(10)) {
      case 0: return std::string(100'000 + below(200'000), static_cast<char>('a' + below(26)));
      case 1: return std::string(5'000, '\0');
      case 2: {
        std::string mixed;
        for (std::size_t i = 0, n = below(64); i < n; ++i) mixed += static_cast<char>(below(128));
        return mixed;
      }
      default: return texts[below(texts.size())];
    }
  }

  // An object with the keys of the bridge's records (tracks, steps, reminders, documents,
  // requisites, settings) holding hostile values, so that decoding reaches the fields.
  Json record(int depth) {
    static const std::vector<std::string> keys{
        "id", "name", "descr", "mode", "startDate", "repeatOn", "repeatN", "repeatUnit", "repeatAnchor",
        "notifyTime", "active", "steps", "ord", "title", "dateMode", "fixedDate", "anchor", "offsetN",
        "offsetUnit", "moveOffHoliday", "reminders", "outcomes", "kind", "n", "onDate", "useWorkdays",
        "text", "items", "date", "times", "label", "nextOrd", "target", "value", "content", "dueDate",
        "checklist", "login", "password", "url", "theme", "hotkey", "edge", "profileId", "sortOrder"};
    Json obj = Json::object();
    for (std::size_t i = 0, n = below(8); i < n; ++i) obj[keys[below(keys.size())]] = value(depth);
    if (below(3) == 0) obj["steps"] = Json::array({step(depth), step(depth)});
    if (below(4) == 0) obj["items"] = Json::array({Json{{"date", text()}, {"times", Json::array({text()})}}});
    return obj;
  }

  Json step(int depth) {
    return Json{{"title", text()},  {"dateMode", below(2) ? "computed" : "calendar"},
                {"fixedDate", text()}, {"anchor", text()},
                {"offsetN", number()}, {"offsetUnit", below(2) ? "work_day" : "month"},
                {"moveOffHoliday", true}, {"reminders", Json::array({Json{{"kind", "days_before"}, {"n", number()},
                                                                           {"useWorkdays", true}, {"onDate", text()}}})},
                {"outcomes", below(2) ? value(depth + 1) : Json::array()}};
  }

  // Arrays `depth` deep, within what the parser takes; deeper nesting is spliced into the
  // body as text (see body()).
  static Json nested(int depth) {
    Json inner = Json::array();
    for (int i = 1; i < depth; ++i) inner = Json::array({inner});
    return inner;
  }

  // A call body: usually {op, args}, sometimes with args of the wrong shape.
  std::string body(const std::string& op) {
    Json args = Json::array();
    for (std::size_t i = 0, n = below(5); i < n; ++i) args.push_back(value());
    Json call{{"op", op}, {"args", args}};
    switch (below(20)) {
      case 0: call["args"] = value(); break;
      case 1: call.erase("args"); break;
      case 2: call["op"] = value(); break;
      default: break;
    }
    std::string text = call.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Nesting deeper than Json values are built here, spliced in as text.
    if (below(25) == 0) text = R"({"op":")" + op + R"(","args":[)" + std::string(80'000, '[') + std::string(80'000, ']') + "]}";
    return text;
  }

 private:
  std::mt19937_64 rng_;
};

// Bodies that are not calls at all, with the content type each is sent under.
struct RawBody {
  std::string body;
  std::string contentType;
};

std::vector<RawBody> malformedBodies() {
  return {
      {"", "application/json"},
      {"{", "application/json"},
      {"null", "application/json"},
      {"[1,2,3]", "application/json"},
      {R"({"op":42})", "application/json"},
      {R"({"op":"GetProfiles","args":{"a":1}})", "application/json"},
      {R"({"op":"GetProfiles","args":[)", "application/json"},
      {std::string("{\"op\":\"GetProfiles\0\"}", 21), "application/json"},
      {"\xff\xfe{\"op\":\"GetProfiles\"}", "application/json"},
      {std::string(200'000, '{'), "application/json"},
      {std::string(80'000, '[') + std::string(80'000, ']'), "application/json"},
      {"--x\r\nContent-Disposition: form-data; name=\"op\"\r\n\r\nGetProfiles\r\n--x--\r\n",
       "multipart/form-data; boundary=x"},
      {"op=GetProfiles", "application/x-www-form-urlencoded"},
      {R"({"op":"GetProfiles"})", "text/plain"},
      {R"({"op":"GetProfiles"})", "application/json; charset=utf-8"},
      {R"({"op":"GetProfiles"})", "APPLICATION/JSON"},
  };
}

TEST(BridgeFuzzTest, EveryHostileCallSettlesAndTheProgramStaysUp) {
  const std::uint64_t seed = envNumber("VELMORA_FUZZ_SEED", kSeed);
  const auto calls = static_cast<int>(envNumber("VELMORA_FUZZ_CALLS", kCalls));
  TempDir tmp;
  ServeProcess server(tmp);
  ASSERT_NE(server.port, 0) << "the server did not start";

  httplib::Client client("127.0.0.1", server.port);
  client.set_read_timeout(kSettleSeconds, 0);
  client.set_write_timeout(kSettleSeconds, 0);
  client.set_keep_alive(true);
  const httplib::Headers headers{{"X-Velmora-Token", server.token}};

  // The operation table as the page receives it.
  auto script = client.Get("/ops.js");
  ASSERT_TRUE(script && script->status == 200);
  // The first line that holds a list is the operations'; the events' list follows it.
  const std::string& opsScript = script->body;
  const std::size_t open = opsScript.find('['), close = opsScript.find("];", open);
  ASSERT_NE(close, std::string::npos) << opsScript;
  const auto list = ParseJson(opsScript.substr(open, close - open + 1));
  ASSERT_TRUE(list && list->is_array());
  std::vector<std::string> ops;
  for (const auto& name : *list)
    if (!reachesOutside(name.get<std::string>())) ops.push_back(name.get<std::string>());
  ASSERT_GT(ops.size(), 60u) << "the filter left too few operations";
  ops.push_back("NoSuchOperation");

  const auto expectSettled = [&](const httplib::Result& r, const std::string& what, const std::chrono::steady_clock::time_point start) {
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r) << what << ": no answer (" << httplib::to_string(r.error()) << ")";
    EXPECT_LT(took, std::chrono::seconds(kSettleSeconds)) << what;
    const auto answer = ParseJson(r->body);
    ASSERT_TRUE(answer && answer->is_object()) << what << ": " << r->status << " " << r->body.substr(0, 200);
    if (r->status == 200) {
      EXPECT_TRUE(answer->contains("result")) << what;
    } else {
      EXPECT_TRUE(r->status == 400 || r->status == 413 || r->status == 415 || r->status == 422)
          << what << ": " << r->status << " " << r->body.substr(0, 200);
      EXPECT_TRUE(answer->contains("error") && (*answer)["error"].is_string()) << what;
    }
  };

  for (const RawBody& raw : malformedBodies()) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = client.Post("/api/call", headers, raw.body, raw.contentType);
    expectSettled(r, raw.contentType + " " + Json(raw.body.substr(0, 60)).dump(-1, ' ', true, Json::error_handler_t::replace), start);
    if (raw.contentType.starts_with("multipart/")) {
      EXPECT_EQ(r ? r->status : 0, 415);
    }
  }

  Hostile hostile(seed);
  for (int i = 0; i < calls && !::testing::Test::HasFatalFailure(); ++i) {
    const std::string& op = ops[hostile.below(ops.size())];
    const std::string body = hostile.body(op);
    const auto start = std::chrono::steady_clock::now();
    const auto r = client.Post("/api/call", headers, body, "application/json");
    expectSettled(r, "seed " + std::to_string(seed) + ", call " + std::to_string(i) + ": " + body.substr(0, 300), start);
  }
  EXPECT_TRUE(server.Running());

  // Still answering, and it ends cleanly when asked.
  const auto profiles = client.Post("/api/call", headers, R"({"op":"GetProfiles","args":[]})", "application/json");
  ASSERT_TRUE(profiles);
  EXPECT_EQ(profiles->status, 200);
  client.stop();
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace velmora
