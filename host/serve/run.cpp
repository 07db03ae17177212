#include "host/serve/run.h"

#include <signal.h>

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
  std::fprintf(out, "%s\n", server.Url().c_str());
  std::fflush(out);

  // The signals are taken synchronously on a thread of their own, so stopping runs as
  // ordinary code instead of inside an asynchronous handler.
  std::thread waiter([] {
    const sigset_t set = stopSignals();
    int signal = 0;
    sigwait(&set, &signal);
  });
  waiter.join();
  server.Stop();
  return 0;
}

}  // namespace velmora::serve
