#pragma once
// A thread that says how its start went before it goes on: the starter waits for that word,
// so that a failure to start is an error value, not a thread that quietly ended.

#include <future>
#include <thread>
#include <utility>

#include "core/base/result.h"

namespace velmora {

// Runs `body(started)` on a new thread; `body` sets `started` exactly once (Ok, or why it
// could not start) and, after Ok, carries on with its work. The running thread, or the error
// (the thread has then ended and been joined). Blocks until `started` is set.
template <class Body>
Result<std::thread> StartReportingThread(Body body) {
  std::promise<Status> started;
  auto word = started.get_future();
  std::thread thread([&started, body = std::move(body)]() mutable { body(started); });
  Status status = word.get();
  if (!status) {
    thread.join();
    return Fail(status.error());
  }
  return thread;
}

}  // namespace velmora
