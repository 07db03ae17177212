// The update service asked over real HTTPS on the loopback address, with a certificate
// authority made for the test.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/app/update.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_tls.h"

namespace velmora {
namespace {

using testing::HttpsServer;

// Each test starts its own server, registers an answer, and points an update source at it with
// options. The server must exist first, because its port goes into the address.
class UpdateHttpsTest : public testing::HttpsTest {
 protected:

  // The path can be changed to ask for something the server does not have. Trust comes from the
  // test authority's file.
  UpdateOptions options(const HttpsServer& server, const std::string& path = "/velmora/latest.json") {
    UpdateOptions o;
    o.URL = "https://127.0.0.1:" + std::to_string(server.port()) + path;
    o.CABundle = caFile();
    o.Timeout = std::chrono::seconds(10);
    return o;
  }
  void serve(HttpsServer& server, std::string body, int status = 200) {
    serveJson(server, "/velmora/latest.json", std::move(body), status);
  }
};

TEST_F(UpdateHttpsTest, AnswerIsFetchedAndRead) {
  HttpsServer server(serverId_);
  // The version is far above the program's own, so Newer must be true.
  serve(server,
        R"({"latest_version":"999.1","changelog":"новое","download_url":"https://updates.example/v"})");
  const auto source = NewUpdateSource(options(server));
  const auto info = CheckForUpdate(source.get(), VELMORA_VERSION);
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_TRUE(info->Newer);
  EXPECT_EQ(info->Changelog, "новое");
}

TEST_F(UpdateHttpsTest, StatusOtherThan200AndOverlongBodiesFail) {
  HttpsServer server(serverId_);
  // The body is valid JSON, so the failure comes from the status alone.
  serve(server, "{}", 503);
  EXPECT_EQ(NewUpdateSource(options(server))->FetchLatest().error().message, "служба обновлений: HTTP 503");
  EXPECT_EQ(NewUpdateSource(options(server, "/missing.json"))->FetchLatest().error().message,
            "служба обновлений: HTTP 404");

  HttpsServer big(serverId_);
  // One byte over the limit, which the message gives as 262144 (256 * 1024).
  serve(big, std::string(kUpdateMaxBody + 1, ' '));
  EXPECT_EQ(NewUpdateSource(options(big))->FetchLatest().error().message,
            "служба обновлений: ответ длиннее 262144 байт");
}

TEST_F(UpdateHttpsTest, ServerCertificateFromAnotherAuthorityIsRefused) {
  const auto stranger = testing::MakeTestCA("Some other CA");
  // The options still trust the fixture's authority, not the one that signed this certificate.
  HttpsServer server(testing::MakeTestServerCert(stranger));
  serve(server, R"({"latest_version":"999.1"})");
  const auto body = NewUpdateSource(options(server))->FetchLatest();
  ASSERT_FALSE(body);
  EXPECT_TRUE(body.error().message.starts_with("служба обновлений: ")) << body.error().message;
  // The connection fails during the handshake, before a request is sent.
  EXPECT_EQ(requests_.load(), 0);
}

}  // namespace
}  // namespace velmora
