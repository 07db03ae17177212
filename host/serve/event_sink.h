#pragma once
// The core's events in browser mode: every event is written once as a Server-Sent Events frame
// and queued for each open event stream; the server's workers write the queues out. Emit never
// waits for a page: a stream whose queue overflows (a page that stopped reading) is closed and
// its page reconnects.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/bridge.h"
#include "core/base/result.h"

namespace velmora::serve {

// One page's open event stream. Thread contract: the sink fills it from any thread; one
// server worker drains it.
class EventStream {
 public:
  // Waits up to `timeout` for frames and returns all that are queued, joined ("" when none
  // came in time); nothing once the stream is closed.
  std::optional<std::string> Next(std::chrono::milliseconds timeout);

 private:
  friend class ServeEventSink;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> frames_;
  bool closed_ = false;
};

// Thread contract: every method may be called from any thread; none blocks on the network.
// Lock order: the sink's lock, then a stream's lock.
class ServeEventSink final : public EventSink {
 public:
  struct Limits {
    std::size_t queuedFrames = 512;  // frames waiting for one page before it is dropped
    std::size_t streams = 32;        // pages listening at once
  };

  ServeEventSink() : ServeEventSink(Limits{}) {}
  explicit ServeEventSink(Limits limits) : limits_(limits) {}

  // Queues the event for every open stream (dropped when none is open); a stream whose queue
  // is full is closed and forgotten. A payload that is not an array is sent as a one-element
  // array (null as an empty one).
  void Emit(std::string_view name, const Json& payload) override;

  // A new stream for a page; fails while the sink is closed or when too many are open.
  Result<std::shared_ptr<EventStream>> Subscribe();
  // Forgets a stream (its page went away); closing it wakes its worker.
  void Unsubscribe(const std::shared_ptr<EventStream>& stream);

  // Accepts streams again after CloseAll (the server started anew).
  void Open();
  // Closes every stream and refuses new ones until Open (the server is stopping).
  void CloseAll();

  // How many streams are open.
  [[nodiscard]] std::size_t StreamCount() const;

  // The SSE frame of an event: "event: NAME\ndata: <compact JSON array>\n\n".
  [[nodiscard]] static std::string Frame(std::string_view name, const Json& payload);

 private:
  static void close(EventStream& stream);

  const Limits limits_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<EventStream>> streams_;
  bool open_ = true;
};

}  // namespace velmora::serve
