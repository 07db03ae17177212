#include "host/serve/run.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <regex>
#include <string>

#include "core/base/json.h"
#include "tests/host/serve/fakes.h"

namespace velmora::serve {
namespace {

using namespace std::chrono_literals;

// The whole browser-mode run: one address line on the output, a working server behind it,
// and a clean end on SIGTERM.
TEST(RunServeTest, PrintsOneAddressLineServesAndEndsOnSigterm) {
  // Blocked before any thread exists, so that only RunServe's waiter takes the signal.
  BlockStopSignals();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* out = ::fdopen(fds[1], "w");
  ASSERT_NE(out, nullptr);

  testing::FakeOps ops;
  const host::AssetRouter router(EmbeddedTree(testing::kPage), ops, nullptr);
  ServeEventSink sink;
  auto run = std::async(std::launch::async, [&] { return RunServe(ServeOptions{}, ops, router, sink, out); });

  std::string line;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))")))
      << line;
  const int port = std::stoi(m[1]);
  const std::string token = m[2];

  httplib::Client client("127.0.0.1", port);
  const auto r = client.Post("/api/call", {{"X-Velmora-Token", token}}, R"({"op":"Sum","args":[20,22]})",
                             "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"result":42})");

  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(run.get(), 0);
  std::fclose(out);
  // Nothing else was written: the address is the only line.
  EXPECT_EQ(::read(fds[0], &c, 1), 0);
  ::close(fds[0]);
  EXPECT_FALSE(client.Get("/"));  // the server is gone
}

}  // namespace
}  // namespace velmora::serve
