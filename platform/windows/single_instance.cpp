/*
 * Coordinates copies of the program through two named kernel objects: a mutex whose earlier
 * existence tells a copy that it is not the first, and an event that a later copy sets to rouse
 * the first. The listener's thread waits without limit on that event and on a private stop event,
 * which is how its destructor can end it.
 */
#include "platform/windows/single_instance.h"

#include <string>

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

SingleInstanceLock::SingleInstanceLock(std::wstring_view name) {
  const std::wstring text(name);
  mutex_ = ::CreateMutexW(nullptr, TRUE, text.c_str());
  // An existing mutex also yields a valid handle. Only the last error tells the cases apart, so it
  // is read before any other system call.
  another_ = mutex_ && ::GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (!mutex_) return;
  // Asking for initial ownership has no effect on a mutex that already existed, so only the copy
  // that created it has something to release.
  if (!another_) ::ReleaseMutex(mutex_);
  ::CloseHandle(mutex_);
}

Result<std::unique_ptr<ShowSignalListener>> ShowSignalListener::Start(std::function<void()> onSignal,
                                                                      std::wstring_view name) {
  const std::wstring text(name);
  HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, text.c_str());
  if (!event) return Fail("событие " + windows::Narrow(text) + ": " + windows::ErrorText(::GetLastError()));
  HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(event);
    return Fail("событие остановки: " + windows::ErrorText(error));
  }
  return std::unique_ptr<ShowSignalListener>(new ShowSignalListener(event, stop, std::move(onSignal)));
}

// Members are initialised in declaration order and `thread_` is declared last, so run finds the
// handles and the callback ready.
ShowSignalListener::ShowSignalListener(HANDLE event, HANDLE stop, std::function<void()> onSignal)
    : event_(event), stop_(stop), onSignal_(std::move(onSignal)), thread_([this] { run(); }) {}

ShowSignalListener::~ShowSignalListener() {
  ::SetEvent(stop_);
  // The handles are closed only after the join, as the thread waits on them until then.
  thread_.join();
  ::CloseHandle(stop_);
  ::CloseHandle(event_);
}

void ShowSignalListener::run() {
  const HANDLE handles[] = {stop_, event_};
  // The stop event comes first, so that it wins when both are set.
  while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) onSignal_();
}

bool SignalShowPanel(std::wstring_view name) {
  const std::wstring text(name);
  HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, text.c_str());
  if (!event) return false;
  const bool set = ::SetEvent(event);
  ::CloseHandle(event);
  return set;
}

}  // namespace velmora::windows_platform
