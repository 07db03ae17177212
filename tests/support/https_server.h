#pragma once
// A real HTTPS server on the loopback address for the tests of the online clients, with a
// certificate made for the test (see test_tls.h). Routes are added through routes().

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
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

// A fixture for the online clients: a certificate authority of the test's own (its PEM in
// caFile(), for the client to trust) and a server certificate it signed, for HttpsServer.
class HttpsTest : public ::testing::Test {
 protected:
  HttpsTest() : ca_(MakeTestCA("Velmora test CA")), serverId_(MakeTestServerCert(ca_)) {
    WritePem(caFile(), ca_.cert.get());
  }

  [[nodiscard]] std::string caFile() const { return dir_.file("ca.pem"); }
  // Answers GET `path` with `body` as JSON and `status`; counts the requests in requests_.
  void serveJson(HttpsServer& server, const std::string& path, std::string body, int status = 200) {
    server.routes().Get(path, [this, body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.status = status;
      res.set_content(body, "application/json");
    });
  }

  TempDir dir_;
  TlsIdentity ca_;
  TlsIdentity serverId_;
  std::atomic<int> requests_ = 0;
};

}  // namespace velmora::testing
