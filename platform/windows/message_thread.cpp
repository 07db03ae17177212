#include "platform/windows/message_thread.h"

#include <future>

namespace velmora::windows_platform {

Result<std::unique_ptr<MessageThread>> MessageThread::Start(std::function<Status()> setUp,
                                                           std::function<void()> tearDown,
                                                           std::function<void(const MSG&)> onThreadMessage) {
  std::unique_ptr<MessageThread> self(new MessageThread());
  std::promise<Status> answered;
  auto answer = answered.get_future();
  MessageThread* thread = self.get();
  self->thread_ = std::thread([thread, &answered, setUp = std::move(setUp), tearDown = std::move(tearDown),
                                 onThreadMessage = std::move(onThreadMessage)] {
    thread->id_ = ::GetCurrentThreadId();
    // The queue exists once the thread has asked for a message: from then on a WM_QUIT
    // posted by Stop is kept even when it comes before the loop has started.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    Status ready = setUp();
    const bool ok = ready.has_value();
    answered.set_value(std::move(ready));
    if (!ok) return;
    // A result of -1 (an invalid window handle, which this loop never passes) ends the loop
    // rather than spinning on it.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd == nullptr && onThreadMessage) {
        onThreadMessage(msg);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (tearDown) tearDown();
  });
  Status ready = answer.get();
  if (!ready) {
    self->thread_.join();
    return Fail(ready.error());
  }
  return self;
}

MessageThread::~MessageThread() { Stop(); }

void MessageThread::Stop() {
  if (!thread_.joinable()) return;
  ::PostThreadMessageW(id_, WM_QUIT, 0, 0);
  thread_.join();
}

}  // namespace velmora::windows_platform
