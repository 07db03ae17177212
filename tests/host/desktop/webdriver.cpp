/*
 * Runs WebKitWebDriver as a child process and sends it commands as HTTP requests over loopback.
 * The constructor starts the process and waits for it to answer; NewSession then stores the
 * session id that the script and address commands put in their paths, so it has to succeed before
 * them. Commands go through request(), which turns transport errors, non-JSON replies and non-200
 * statuses into a failed Result and otherwise returns the reply's "value".
 */
#include "tests/host/desktop/webdriver.h"

#include <chrono>
#include <thread>

namespace velmora::testing {

using namespace std::chrono_literals;

WebDriver::WebDriver(const std::string& logPrefix) {
  port_ = FreeLoopbackPort();
  driver_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port_)},
      std::vector<std::string>{}, logPrefix + ".out", logPrefix + ".err");
  http_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  // Must stay longer than the 20 s page poll in NewSession: an async script's reply arrives only
  // after the script calls back.
  http_->set_read_timeout(60s);
  // Ready once it answers its status.
  for (int i = 0; i < 200; ++i) {
    // The pauses alone allow 10 s (200 × 50 ms). Running out is not reported here; a driver still
    // silent then makes NewSession fail.
    if (auto r = http_->Get("/status"); r && r->status == 200) break;
    std::this_thread::sleep_for(50ms);
  }
}

WebDriver::~WebDriver() {
  // The session is deleted while the driver can still answer, hence before Terminate; an empty id
  // means there is none to delete.
  if (!session_.empty()) (void)request("DELETE", "/session/" + session_, nullptr);
  driver_->Terminate(5s);
}

Result<Json> WebDriver::request(const std::string& method, const std::string& path, const Json& body) {
  httplib::Result r = method == "GET"      ? http_->Get(path)
                      : method == "DELETE" ? http_->Delete(path)
                                           : http_->Post(path, body.dump(), "application/json");
  if (!r) return Fail("WebDriver: " + httplib::to_string(r.error()));
  auto parsed = ParseJson(r->body);
  if (!parsed) return Fail("WebDriver: ответ не JSON: " + r->body);
  const Json value = parsed->value("value", Json());
  if (r->status != 200) {
    // A 404 with error "no such window" and message "closed" becomes "WebDriver 404: no such
    // window: closed".
    const std::string error = value.is_object() ? value.value("error", "") + ": " + value.value("message", "") : r->body;
    return Fail("WebDriver " + std::to_string(r->status) + ": " + error);
  }
  return value;
}

Status WebDriver::NewSession(const std::string& binary, const std::vector<std::string>& args) {
  const Json caps = {{"capabilities",
                      {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  auto value = request("POST", "/session", caps);
  if (!value) return Fail(value.error());
  session_ = value->value("sessionId", "");
  if (session_.empty()) return Fail("WebDriver: нет сеанса: " + value->dump());
  // The page's module scripts run after the document is parsed, once they have all been
  // fetched: wait for the shell's first render, as a user would, before any script uses it.
  const auto ready = ExecuteAsync(R"(
    var done = arguments[arguments.length - 1], start = Date.now();
    (function poll() {
      if (window.Velmora && window.Velmora.ready === true) return done(true);
      if (Date.now() - start > 20000) return done(false);
      setTimeout(poll, 50);
    })();
  )");
  if (!ready) return Fail(ready.error());
  if (*ready != true) return Fail("WebDriver: страница не отрисовалась за 20 с");
  return {};
}

Result<Json> WebDriver::ExecuteAsync(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/async", Json{{"script", script}, {"args", args}});
}

Result<std::string> WebDriver::Url() {
  auto value = request("GET", "/session/" + session_ + "/url", nullptr);
  if (!value) return Fail(value.error());
  // A value that is not a string gives an empty address, not a failure.
  return value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace velmora::testing
