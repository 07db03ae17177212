#include "host/serve/run.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <thread>
#include <utility>

#include "host/serve/access.h"

namespace velmora::serve {

namespace {

#ifdef _WIN32

// Set once the run is to stop: by Ctrl+C, Ctrl+Break or the console closing, or by RequestStop.
HANDLE stopEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI onConsoleControl(DWORD) {
  ::SetEvent(stopEvent());
  return TRUE;
}

// Listens from construction, so that a stop which comes right after the address is printed
// is not missed.
class StopWaiter {
 public:
  StopWaiter() { ::SetConsoleCtrlHandler(onConsoleControl, TRUE); }
  void Wait() { ::WaitForSingleObject(stopEvent(), INFINITE); }
};

#else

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

// The signals are taken synchronously on a thread of their own, so stopping runs as
// ordinary code instead of inside an asynchronous handler. Listens from construction, so
// that a signal sent as soon as the address is printed finds the handler in place.
class StopWaiter {
 public:
  StopWaiter()
      : waiter_([] {
          const sigset_t set = stopSignals();
          int signal = 0;
          sigwait(&set, &signal);
        }) {
    forwardStopSignals(waiter_.native_handle());
  }
  void Wait() {
    waiter_.join();
    waiterListening.store(false);
  }

 private:
  std::thread waiter_;
};

#endif

}  // namespace

void BlockStopSignals() {
#ifndef _WIN32
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

void RequestStop() {
#ifdef _WIN32
  ::SetEvent(stopEvent());
#else
  ::kill(::getpid(), SIGTERM);
#endif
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
  StopWaiter waiter;
  std::fprintf(out, "%s\n", server.Url().c_str());
  std::fflush(out);
  if (options.listening) options.listening(server.Url());
  waiter.Wait();
  server.Stop();
  return 0;
}

}  // namespace velmora::serve
