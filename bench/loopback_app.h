#pragma once
// An App on a data folder of its own behind browser mode's loopback server, as the page uses
// it, for the benchmarks that measure what a call costs end to end. Removed at the end.

#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/list_client.h"
#include "bench/sample_records.h"
#include "bench/scratch_dir.h"
#include "core/app/app.h"
#include "host/common/asset_router.h"
#include "host/serve/server.h"
#include "platform/headless/headless.h"
#include "tests/support/fake_vault_keys.h"

namespace velmora::bench {

// An App on a data folder of its own behind a loopback server, removed at the end.
class LoopbackApp {
 public:
  explicit LoopbackApp(LocalTime now) : clock_(now) {
    paths_.emplace(paths::Paths::Resolve(paths::Environment{}, (dir_.path() / "data").string()));
    Must(paths_->Ensure(), "data folder");
    auto opened = Store::Open(paths_->DBFile(), StoreOptions{&clock_, &keys_});
    if (!opened) throw std::runtime_error(opened.error().message);
    store_ = std::move(*opened);
    calendar_ = Calendar::Load(paths_->CalendarFile(), nullptr).Cal;
    app_ = std::make_unique<App>(AppDeps{config::Default(paths_->Home()), *store_, *calendar_, *paths_,
                                         headless_.desktop(), clock_, AppTiming{}});
    router_.emplace(EmbeddedTree(page_), *app_, nullptr);
    server_.emplace(serve::ServeOptions{}, *app_, *router_, events_, token_);
    auto port = server_->Start();
    if (!port) throw std::runtime_error(port.error().message);
    port_ = *port;
  }
  ~LoopbackApp() {
    server_.reset();
    app_.reset();
    (void)store_->Close();
  }

  // Fills the folder faster than a user could: the rows are the same, only the commits skip
  // waiting for the disk. The measurements run with the store's own setting.
  void Fill(const std::function<void()>& fill) {
    auto setting = store_->panel().With([](Conn& c) { return c.QueryInt("PRAGMA synchronous"); });
    if (!setting) throw std::runtime_error(setting.error().message);
    const std::string restore = "PRAGMA synchronous=" + std::to_string(*setting);
    for (Db* db : {&store_->panel(), &store_->requisites()})
      Must(db->With([](Conn& c) { return c.Exec("PRAGMA synchronous=OFF"); }), "fill");
    fill();
    for (Db* db : {&store_->panel(), &store_->requisites()})
      Must(db->With([&](Conn& c) { return c.Exec(restore); }), "fill");
  }

  Store& store() { return *store_; }
  App& app() { return *app_; }

  // A client of its own for each thread.
  [[nodiscard]] std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60, 0);
    return client;
  }

  // A client for the large lists.
  [[nodiscard]] std::unique_ptr<ListClient> Lists() const {
    return std::make_unique<ListClient>(port_);
  }
  [[nodiscard]] const std::string& token() const { return token_; }

  // A file of the page `bytes` long, served at kReferencePath by the same server: what sending
  // an answer of that size costs without the core's work.
  static constexpr const char* kReferencePath = "/reference.json";
  void SetReference(std::size_t bytes) {
    reference_.assign(bytes, 'x');
    page_[1].data = reference_;
  }

  // The answer's text; throws on a transport failure or a refusal.
  std::string Post(httplib::Client& client, const std::string& op, const Json& args) const {
    const httplib::Headers headers{{"X-Velmora-Token", token_}};
    auto r = client.Post("/api/call", headers, Json{{"op", op}, {"args", args}}.dump(), "application/json");
    if (!r) throw std::runtime_error(op + ": no answer");
    if (r->status != 200) throw std::runtime_error(op + ": " + r->body);
    return std::move(r->body);
  }

  // The call's result; throws on a transport failure or a refusal.
  Json Call(httplib::Client& client, const std::string& op, const Json& args) const {
    auto body = ParseJson(Post(client, op, args));
    if (!body) throw std::runtime_error(op + ": answer is not JSON");
    return (*body)["result"];
  }

 private:
  ScratchDir dir_;
  FixedClock clock_;
  velmora::testing::FakeVaultKeys keys_;
  std::optional<paths::Paths> paths_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Calendar> calendar_;
  platform::HeadlessDesktop headless_;
  std::unique_ptr<App> app_;
  serve::ServeEventSink events_;
  std::optional<host::AssetRouter> router_;
  std::optional<serve::BrowserServer> server_;
  std::string token_ = std::string(64, 'a');
  std::string reference_;
  // The router serves these as they are when asked, so the reference may change after it starts.
  EmbeddedFile page_[2] = {{"index.html", "<!doctype html><title>Velmora</title>"}, {"reference.json", ""}};
  int port_ = 0;
};

}  // namespace velmora::bench
