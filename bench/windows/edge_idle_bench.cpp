// The edge watcher's cost while the panel is collapsed, on Windows (run under Wine on a
// private X display, see the README): the 50 ms poll against waiting for raw mouse input.
// Prints, for each way, the watcher's ticks per second and the process's CPU time per minute
// with the pointer at rest, then with the pointer moving ten times a second.
//   edge_idle_bench.exe [seconds per run, default 10]

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/shell/edge_watcher.h"
#include "platform/windows/pointer.h"

namespace {

using namespace std::chrono;
using namespace velmora;

double processCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

struct Figures {
  double ticksPerSecond = 0;
  double cpuMsPerMinute = 0;
};

Figures run(bool rawInput, bool moving, seconds span) {
  windows_platform::WindowsPointer pointer(rawInput);
  std::atomic<long> ticks{0};
  shell::EdgeCallbacks callbacks{
      [] { return false; },
      [&ticks]() -> std::optional<shell::EdgeGeometry> {
        ++ticks;
        return shell::EdgeGeometry{{0, 0, 1920, 1080}, "right", 1540, 1.0};
      },
      [] {}, [] {}};
  shell::EdgeWatcher watcher(shell::EdgeTiming{}, pointer, callbacks);
  watcher.SetEnabled(true);
  ::SetCursorPos(960, 540);
  watcher.Start();
  std::this_thread::sleep_for(500ms);  // the first ticks and the start of listening
  const long ticksBefore = ticks.load();
  const double cpuBefore = processCpuMs();
  const auto start = steady_clock::now();
  int step = 1;
  while (steady_clock::now() - start < span) {
    std::this_thread::sleep_for(100ms);
    if (moving) {
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dx = step;
      in.mi.dwFlags = MOUSEEVENTF_MOVE;
      ::SendInput(1, &in, sizeof in);
      step = -step;
    }
  }
  const double elapsed = duration<double>(steady_clock::now() - start).count();
  const Figures f{static_cast<double>(ticks.load() - ticksBefore) / elapsed,
                  (processCpuMs() - cpuBefore) / elapsed * 60.0};
  watcher.Stop();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int secondsPerRun = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const seconds span(secondsPerRun);
  std::printf("Edge watcher, collapsed panel, %d s per run\n", secondsPerRun);
  std::printf("%-34s %12s %16s\n", "", "ticks/s", "CPU ms/minute");
  struct Row {
    const char* name;
    bool rawInput;
    bool moving;
  };
  for (const Row& row : {Row{"50 ms poll (reference), at rest", false, false},
                         Row{"raw input, at rest", true, false},
                         Row{"50 ms poll (reference), moving", false, true},
                         Row{"raw input, moving", true, true}}) {
    const Figures f = run(row.rawInput, row.moving, span);
    std::printf("%-34s %12.1f %16.1f\n", row.name, f.ticksPerSecond, f.cpuMsPerMinute);
    std::fflush(stdout);
  }
  return 0;
}
