#include "host/serve/run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>
#include <utility>

#include "host/serve/access.h"

namespace velmora::serve {

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Threads that libraries start before main (the desktop build's JavaScript engine starts
// one) do not block the stop signals, and the system may hand a signal to one of them: a
// handler passes it on to the waiter, where it would otherwise end the process at once.
pthread_t waiterThread;
std::atomic<bool> waiterListening{false};

void forwardToWaiter(int signal) {
  if (waiterListening.load()) pthread_kill(waiterThread, signal);
}

void forwardStopSignals(pthread_t waiter) {
  waiterThread = waiter;
  waiterListening.store(true);
  struct sigaction action{};
  action.sa_handler = forwardToWaiter;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunServe(const ServeOptions& options, OperationTable& ops, const host::AssetRouter& assets,
             ServeEventSink& events, std::FILE* out) {
  BlockStopSignals();
  auto token = NewToken();
  if (!token) {
    std::fprintf(stderr, "браузерный режим: %s\n", token.error().message.c_str());
    return 1;
  }
  BrowserServer server(options, ops, assets, events, std::move(*token));
  if (auto started = server.Start(); !started) {
    std::fprintf(stderr, "браузерный режим: %s\n", started.error().message.c_str());
    return 1;
  }
  // The signals are taken synchronously on a thread of their own, so stopping runs as
  // ordinary code instead of inside an asynchronous handler.
  std::thread waiter([] {
    const sigset_t set = stopSignals();
    int signal = 0;
    sigwait(&set, &signal);
  });
  forwardStopSignals(waiter.native_handle());
  std::fprintf(out, "%s\n", server.Url().c_str());
  std::fflush(out);
  waiter.join();
  waiterListening.store(false);
  server.Stop();
  return 0;
}

}  // namespace velmora::serve
