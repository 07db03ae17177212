// The named mutex and the show event, between two processes: this test program starts itself
// again as the "second copy" (the SecondCopy test below, which runs only when asked to).

#include "platform/windows/single_instance.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/base/windows_text.h"
#include "core/paths/program_file.h"
#include "platform/windows/known_folders.h"

namespace velmora::windows_platform {
namespace {

// Names of this run's own, so that parallel runs and a real copy never meet.
std::wstring uniqueName(const wchar_t* what) {
  return std::wstring(L"VelmoraTest_") + what + L"_" + std::to_wstring(::GetCurrentProcessId());
}

// Runs this program as the second copy with the names; its exit code (0: it saw another copy
// and signalled it).
DWORD runSecondCopy(const std::wstring& mutexName, const std::wstring& eventName) {
  ::SetEnvironmentVariableW(L"VELMORA_TEST_SECOND_MUTEX", mutexName.c_str());
  ::SetEnvironmentVariableW(L"VELMORA_TEST_SECOND_EVENT", eventName.c_str());
  std::wstring line = L"\"" + windows::Widen(paths::RunningProgramFile().value()) +
                      L"\" --gtest_filter=SingleInstanceChild.SecondCopy --gtest_brief=1";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  ::SetEnvironmentVariableW(L"VELMORA_TEST_SECOND_MUTEX", nullptr);
  ::SetEnvironmentVariableW(L"VELMORA_TEST_SECOND_EVENT", nullptr);
  if (!process.hProcess) return 99;
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return code;
}

// Counts the callbacks of the listener.
struct Signals {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  void Add() {
    std::lock_guard lock(mu);
    ++count;
    cv.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
  }
};

TEST(SingleInstanceChild, SecondCopy) {
  const std::string mutexName = EnvironmentVariable(L"VELMORA_TEST_SECOND_MUTEX");
  const std::string eventName = EnvironmentVariable(L"VELMORA_TEST_SECOND_EVENT");
  if (mutexName.empty()) GTEST_SKIP() << "only as the second copy started by the tests below";
  const SingleInstanceLock lock(windows::Widen(mutexName));
  EXPECT_TRUE(lock.AnotherInstanceRuns());
  EXPECT_TRUE(SignalShowPanel(windows::Widen(eventName)));
}

TEST(SingleInstance, SecondProcessIsRefusedAndWakesTheFirst) {
  const std::wstring mutexName = uniqueName(L"Mutex");
  const std::wstring eventName = uniqueName(L"Event");
  const SingleInstanceLock first(mutexName);
  ASSERT_FALSE(first.AnotherInstanceRuns());
  Signals signals;
  auto listener = ShowSignalListener::Start([&] { signals.Add(); }, eventName);
  ASSERT_TRUE(listener) << listener.error().message;

  EXPECT_EQ(runSecondCopy(mutexName, eventName), 0u);
  EXPECT_TRUE(signals.WaitFor(1)) << "the first copy was not woken";
  // Woken again by a later copy: the event resets itself after each wake-up.
  EXPECT_EQ(runSecondCopy(mutexName, eventName), 0u);
  EXPECT_TRUE(signals.WaitFor(2));
}

TEST(SingleInstance, NameIsFreeAgainOnceTheFirstCopyEnds) {
  const std::wstring name = uniqueName(L"Released");
  {
    const SingleInstanceLock first(name);
    EXPECT_FALSE(first.AnotherInstanceRuns());
    const SingleInstanceLock second(name);
    EXPECT_TRUE(second.AnotherInstanceRuns());
  }
  const SingleInstanceLock later(name);
  EXPECT_FALSE(later.AnotherInstanceRuns());
}

TEST(SingleInstance, SignalWithoutListenerIsLost) {
  EXPECT_FALSE(SignalShowPanel(uniqueName(L"Nobody")));
}

TEST(SingleInstance, StoppedListenerCallsNoMore) {
  const std::wstring name = uniqueName(L"Stopped");
  Signals signals;
  {
    auto listener = ShowSignalListener::Start([&] { signals.Add(); }, name);
    ASSERT_TRUE(listener);
    ASSERT_TRUE(SignalShowPanel(name));
    ASSERT_TRUE(signals.WaitFor(1));
  }
  // The event is gone with the listener: a later copy finds nobody.
  EXPECT_FALSE(SignalShowPanel(name));
  EXPECT_EQ(signals.count, 1);
}

}  // namespace
}  // namespace velmora::windows_platform
