#pragma once
// Just enough of the W3C WebDriver protocol to drive the panel through WebKitWebDriver
// (package webkit2gtk-driver): start a session on the velmora program, run scripts in its
// page, end the session.

#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "core/base/json.h"
#include "core/base/result.h"
#include "tests/host/desktop/child_process.h"

namespace velmora::testing {

class WebDriver {
 public:
  // Starts /usr/bin/WebKitWebDriver on a free port, its output in `logPrefix`.out/.err.
  explicit WebDriver(const std::string& logPrefix);
  ~WebDriver();  // ends the session, then the driver

  // Starts `binary` with `args` (the driver adds nothing: the program's own automation flag
  // belongs in `args`), attaches to its view and waits until the page's first render is on
  // screen (window.Velmora.ready).
  Status NewSession(const std::string& binary, const std::vector<std::string>& args);
  // Runs `script` as an async function body in the page; the script calls the last of its
  // arguments with the result. The value, or the driver's error text.
  Result<Json> ExecuteAsync(const std::string& script, const Json& args = Json::array());
  // The address of the page.
  Result<std::string> Url();

 private:
  Result<Json> request(const std::string& method, const std::string& path, const Json& body);

  int port_ = 0;
  std::unique_ptr<ChildProcess> driver_;
  std::unique_ptr<httplib::Client> http_;
  std::string session_;
};

}  // namespace velmora::testing
