#pragma once
// One running copy per user session, and the signal by which a second copy asks the first to
// show its panel: the named mutex "Velmora_SingleInstance_Mutex", held by the first copy for
// the life of its process (the system releases it when the process ends, also after a crash),
// and the auto-reset named event "Velmora_ShowPanel_Event", on which the first copy listens.
// Both live in the session's own namespace, so another user's copy neither blocks nor wakes
// this one.

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/base/result.h"

namespace velmora::windows_platform {

inline constexpr std::wstring_view kSingleInstanceName = L"Velmora_SingleInstance_Mutex";
inline constexpr std::wstring_view kShowPanelName = L"Velmora_ShowPanel_Event";

// Thread contract: used by the main thread.
class SingleInstanceLock {
 public:
  // Creates the named mutex with initial ownership. Another copy runs when the mutex existed
  // already; a mutex that cannot be created for another reason counts as free, so that the
  // copy runs.
  explicit SingleInstanceLock(std::wstring_view name = kSingleInstanceName);
  ~SingleInstanceLock();  // closes the handle: the name is free once no copy holds it
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another running copy holds the mutex.
  [[nodiscard]] bool AnotherInstanceRuns() const { return another_; }

 private:
  HANDLE mutex_ = nullptr;
  bool another_ = false;
};

// The listening end of the show signal. Thread contract: Start and the destructor run on the
// owner's thread; the callback runs on the listener's own thread.
class ShowSignalListener {
 public:
  // Creates (or opens) the named auto-reset event, not signalled, and starts the thread that
  // calls `onSignal` each time it is set; signals that arrive while the callback runs count as
  // one. Fails with the system's reason when the event cannot be made.
  static Result<std::unique_ptr<ShowSignalListener>> Start(std::function<void()> onSignal,
                                                           std::wstring_view name = kShowPanelName);
  // Stops the thread, waiting for a callback under way, and closes the event.
  ~ShowSignalListener();
  ShowSignalListener(const ShowSignalListener&) = delete;
  ShowSignalListener& operator=(const ShowSignalListener&) = delete;

 private:
  ShowSignalListener(HANDLE event, HANDLE stop, std::function<void()> onSignal);
  void run();

  HANDLE event_;
  HANDLE stop_;  // ends the thread
  std::function<void()> onSignal_;
  std::thread thread_;
};

// Sets the named event, asking the running copy to show its panel. False when no copy listens
// (the event does not exist yet); the signal is then lost.
bool SignalShowPanel(std::wstring_view name = kShowPanelName);

}  // namespace velmora::windows_platform
