/*
 * Runs a callback when the Windows session locks. Start launches a thread that creates a
 * message-only window, registers it for session changes and reports the outcome through a promise.
 * The thread then pumps messages, and windowProc picks the lock out of them. The destructor posts
 * WM_QUIT, on which the thread unregisters and destroys its window and ends.
 */
#include "platform/windows/session_lock.h"

#include <windows.h>
// (after windows.h, which it needs)
#include <wtsapi32.h>

#include <future>
#include <thread>

#include "core/base/reporting_thread.h"

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

struct SessionLockWatcher::Impl {
  std::function<void()> onLock;
  std::thread thread;
  DWORD threadId = 0;

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WTSSESSION_CHANGE) {
      if (wParam == WTS_SESSION_LOCK) {
        auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) self->onLock();
      }
      return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

  void run(std::promise<Status>& started) {
    // Stored before the promise is answered, so the destructor has a thread to post WM_QUIT to.
    threadId = ::GetCurrentThreadId();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Impl::windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kSessionLockWindowClass;
    ::RegisterClassExW(&wc);  // a second watcher finds the class already there
    HWND window = ::CreateWindowExW(0, kSessionLockWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                    nullptr);
    if (!window) {
      started.set_value(Fail("окно уведомлений о сеансе: " + windows::ErrorText(::GetLastError())));
      return;
    }
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION)) {
      // Kept now, because DestroyWindow may replace the last error.
      const DWORD error = ::GetLastError();
      ::DestroyWindow(window);
      started.set_value(Fail("уведомления о сеансе: " + windows::ErrorText(error)));
      return;
    }
    // The loop's queue exists once a message function has been called; Start returns after.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    started.set_value(Ok());
    // WM_QUIT gives 0 and an error gives -1: both leave the loop for the clean-up below.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::WTSUnRegisterSessionNotification(window);
    ::DestroyWindow(window);
  }
};

SessionLockWatcher::SessionLockWatcher(std::function<void()> onLock) : impl_(std::make_unique<Impl>()) {
  impl_->onLock = std::move(onLock);
}

SessionLockWatcher::~SessionLockWatcher() {
  // Without a successful Start there is no loop to stop and no thread to join.
  if (!impl_->thread.joinable()) return;
  ::PostThreadMessageW(impl_->threadId, WM_QUIT, 0, 0);
  impl_->thread.join();
}

Status SessionLockWatcher::Start() {
  // A watcher already started keeps its one thread and window. After a failed Start no thread is
  // stored, so a further call tries again.
  if (impl_->thread.joinable()) return Ok();
  auto thread = StartReportingThread([this](std::promise<Status>& started) { impl_->run(started); });
  if (!thread) return Fail(thread.error());
  impl_->thread = std::move(*thread);
  return Ok();
}

}  // namespace velmora::windows_platform
