#pragma once
// Browser mode: the page, the core's operations and its events over HTTP on 127.0.0.1, for
// any web browser of the same user.
//
//   POST /api/call    {"op": NAME, "args": [...]}  ->  200 {"result": ...} or non-2xx {"error": text}
//   GET  /api/events  Server-Sent Events: "event: NAME" and "data: <JSON array>" per event
//   GET  /download/ID  a file the core saved for the page, once (see downloads.h)
//   GET  /calendar.ics?token=TOKEN  the deadlines as iCalendar (the "TracksIcs" operation),
//        for a calendar program to subscribe to; the token only in the address
//   GET  /api/calendar-link  {"result": that address}, for the page to show
//   GET  anything else  the AssetRouter (page files, "/ops.js", "/tplfile/...")
//
// Every request must name the server in its Host header (and in Origin when it sends one);
// "/api/", "/download/" and "/tplfile/" requests must carry the run's token, in the "X-Velmora-Token" header
// or in the cookie the page receives when it is opened with "?token=".

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/app/bridge.h"
#include "core/base/result.h"
#include "host/common/asset_router.h"
#include "host/serve/downloads.h"
#include "host/serve/event_sink.h"

namespace velmora::serve {

struct ServeOptions {
  int port = 0;                                 // 0: any free port
  std::chrono::milliseconds keepAlive{15000};   // comment sent on an idle event stream
  std::size_t maxBody = std::size_t{16} << 20;  // larger calls are answered 413
  std::size_t workers = 64;                     // threads that serve requests
  Downloads* downloads = nullptr;               // files saved for the page; nullptr: no "/download/"
  // Called once with the address (token included) when the server answers, after it has
  // been printed; on the controlling thread. (The panel without its web view opens it in the
  // user's browser.)
  std::function<void(const std::string&)> listening{};
};

// Thread contract: Start and Stop are called from one controlling thread; requests, and with
// them OperationTable::Call and the router, run on the server's own worker threads.
class BrowserServer {
 public:
  // `ops`, `assets` and `events` must outlive the server.
  BrowserServer(ServeOptions options, OperationTable& ops, const host::AssetRouter& assets,
                ServeEventSink& events, std::string token);
  ~BrowserServer();  // stops
  BrowserServer(const BrowserServer&) = delete;
  BrowserServer& operator=(const BrowserServer&) = delete;

  // Binds 127.0.0.1 at the port of the options and serves on a thread of its own; the bound
  // port, or the error when the port cannot be taken.
  Result<int> Start();
  // Closes every event stream, stops accepting and returns once every worker has finished.
  // Safe to call more than once.
  void Stop();

  // The bound port (0 before Start).
  [[nodiscard]] int port() const;
  // The address the user opens: "http://127.0.0.1:PORT/?token=TOKEN".
  [[nodiscard]] std::string Url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::serve
