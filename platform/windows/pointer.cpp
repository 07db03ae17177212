/*
 * Reads the cursor's position on demand and lets a thread sleep until the mouse moves. Raw input
 * reaches a message-only window on a message thread, sinkProc turns it into a flag under a mutex,
 * and WaitForMotion consumes the flag. Wake takes the same path with a flag of its own, so it ends
 * a wait without being counted as a movement.
 */
#include "platform/windows/pointer.h"

#include <windows.h>

#include <chrono>

#include "core/base/windows_text.h"
#include "core/logging/logging.h"
#include "platform/windows/window_class.h"

namespace velmora::windows_platform {

namespace {

constexpr wchar_t kSinkClass[] = L"VelmoraPointerSink";
constexpr auto kMotionSafetyWait = std::chrono::seconds(1);

}  // namespace

struct WindowsPointer::Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool moved = false;  // guarded by mu
  bool woken = false;  // guarded by mu
  unsigned long long motions = 0;  // guarded by mu
  HWND sink = nullptr;  // the listening thread's own

  void note(bool motion) {
    {
      // Setting the flag under the mutex keeps a waiter from missing the notification between
      // testing its condition and falling asleep.
      std::lock_guard lock(mu);
      (motion ? moved : woken) = true;
      if (motion) ++motions;
    }
    cv.notify_one();
  }
};

namespace {

LRESULT CALLBACK sinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = WindowData<WindowsPointer::Shared>(window, message, lParam);
  if (message == WM_INPUT && s) {
    s->note(true);
    // The default procedure frees the input's record.
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowsPointer::WindowsPointer(bool watchMotion) : shared_(std::make_shared<Shared>()) {
  if (!watchMotion) return;
  Shared* s = shared_.get();
  auto started = MessageThread::Start(
      [s]() -> Status {
        VELMORA_TRY(RegisterWindowClass(kSinkClass, sinkProc));
        s->sink = ::CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), s);
        if (!s->sink) return Fail(windows::ErrorText(::GetLastError()));
        // Generic desktop controls, the mouse.
        const RAWINPUTDEVICE mouse{0x01, 0x02, RIDEV_INPUTSINK, s->sink};
        if (!::RegisterRawInputDevices(&mouse, 1, sizeof mouse)) {
          // Read before DestroyWindow, which may overwrite the last error. The window has to go
          // here, because MessageThread runs the tear-down only after a successful set-up.
          const DWORD error = ::GetLastError();
          ::DestroyWindow(s->sink);
          return Fail("RegisterRawInputDevices: " + windows::ErrorText(error));
        }
        return Ok();
      },
      [s] {
        // RIDEV_REMOVE is accepted only with a null target window.
        const RAWINPUTDEVICE mouse{0x01, 0x02, RIDEV_REMOVE, nullptr};
        ::RegisterRawInputDevices(&mouse, 1, sizeof mouse);
        ::DestroyWindow(s->sink);
      });
  if (started)
    thread_ = std::move(*started);
  else
    logging::Errorf("указатель: движение не отслеживается, опрос каждые 50 мс: {}", started.error().message);
}

// Joins the message thread while Shared still exists, since its window and lambdas hold only a raw
// pointer to it.
WindowsPointer::~WindowsPointer() { thread_.reset(); }

std::optional<platform::Point> WindowsPointer::Position() {
  POINT p{};
  if (!::GetCursorPos(&p)) return std::nullopt;
  return platform::Point{p.x, p.y};
}

bool WindowsPointer::WaitForMotion() {
  if (!thread_) return false;
  std::unique_lock lock(shared_->mu);
  // A flag set before the call ends the wait at once. Twenty movements between two waits give one
  // return, while `motions` rises by twenty.
  shared_->cv.wait_for(lock, kMotionSafetyWait, [this] { return shared_->moved || shared_->woken; });
  shared_->moved = false;
  shared_->woken = false;
  return true;
}

void WindowsPointer::Wake() { shared_->note(false); }

unsigned long long WindowsPointer::motions() const {
  std::lock_guard lock(shared_->mu);
  return shared_->motions;
}

}  // namespace velmora::windows_platform
