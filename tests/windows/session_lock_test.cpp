// The session-lock watcher's window, sent the session changes Windows would send.

#include "platform/windows/session_lock.h"

#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, which it needs)
#include <wtsapi32.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;

TEST(WindowsSessionLock, ALockOfTheSessionLocksAndOtherChangesDoNot) {
  std::atomic<int> locks{0};
  SessionLockWatcher watcher([&] { ++locks; });
  ASSERT_TRUE(watcher.Start());
  HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, kSessionLockWindowClass, nullptr);
  ASSERT_NE(window, nullptr);

  // Sent, not posted: each is handled before the call returns.
  ::SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
  ::SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0);
  EXPECT_EQ(locks.load(), 0);
  ::SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
  EXPECT_EQ(locks.load(), 1);
}

}  // namespace
}  // namespace velmora::windows_platform
