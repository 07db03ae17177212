#pragma once
// A real HTTPS server on the loopback address for the tests of the online clients, with a
// certificate made for the test (see test_tls.h). Routes are added through routes().

#include <httplib.h>

#include <chrono>
#include <thread>

#include "tests/support/test_tls.h"

namespace velmora::testing {

class HttpsServer {
 public:
  explicit HttpsServer(const TlsIdentity& id) : server_(id.cert.get(), id.key.get()) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    for (int i = 0; i < 2000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpsServer() {
    server_.stop();
    thread_.join();
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  httplib::SSLServer& routes() { return server_; }
  [[nodiscard]] int port() const { return port_; }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace velmora::testing
