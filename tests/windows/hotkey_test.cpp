// The global hotkey under Wine: registered, pressed, replaced, and refused when another
// program holds the combination (this test program started again as that program: the
// HotkeyHolder test below, which runs only when asked to).

#include "platform/windows/hotkey.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "core/base/windows_text.h"
#include "core/paths/program_file.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;

using windows_test::PressKeys;

// Drives the registrar with simulated key presses. Register stores the callback, a press should
// raise the count to 1, and after Unregister the same press must leave it there.
TEST(WindowsHotkeyTest, ARegisteredCombinationTogglesOncePerPressUntilUnregistered) {
  std::atomic<int> presses{0};
  WindowsHotkeyRegistrar hotkey;
  ASSERT_TRUE(hotkey.Register("Ctrl+Alt+F9", [&] { ++presses; }));
  PressKeys({VK_CONTROL, VK_MENU, VK_F9});
  EXPECT_TRUE(windows_test::PumpUntil([&] { return presses.load() == 1; }, 3000ms));
  // The wait above ends at the first counted press, so these 200 ms give an unwanted second call
  // time to show up before the count is checked again.
  windows_test::PumpFor(200ms);
  EXPECT_EQ(presses.load(), 1);
  hotkey.Unregister();
  PressKeys({VK_CONTROL, VK_MENU, VK_F9});
  windows_test::PumpFor(300ms);
  EXPECT_EQ(presses.load(), 1);
  // Unregistered, the combination is free again for anyone.
  EXPECT_TRUE(::RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, VK_F9));
  ::UnregisterHotKey(nullptr, 7);
}

TEST(WindowsHotkeyTest, ACombinationThatCannotBeParsedIsRefusedWithTheParsersText) {
  WindowsHotkeyRegistrar hotkey;
  auto refused = hotkey.Register("Ctrl+Alt", [] {});
  ASSERT_FALSE(refused);
  // "Ctrl+Alt" holds modifiers only, so the refusal names the missing main key and quotes the text
  // as it was given.
  EXPECT_EQ(refused.error().message, "в сочетании \"Ctrl+Alt\" нет основной клавиши");
  EXPECT_FALSE(hotkey.Register("P", [] {}));
}

TEST(WindowsHotkeyTest, ACombinationAnotherProgramHoldsIsRefusedAndAFreeOneStillRegisters) {
  // The process id keeps two runs of this test at the same time from sharing events.
  const std::wstring ready = L"VelmoraTest_HotkeyReady_" + std::to_wstring(::GetCurrentProcessId());
  const std::wstring release = L"VelmoraTest_HotkeyRelease_" + std::to_wstring(::GetCurrentProcessId());
  // Both events exist before the holder starts, because it opens them by name and does not create
  // them. They are manual-reset and begin unsignaled.
  HANDLE readyEvent = ::CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  HANDLE releaseEvent = ::CreateEventW(nullptr, TRUE, FALSE, release.c_str());
  ::SetEnvironmentVariableW(L"VELMORA_TEST_HOLD_HOTKEY", (ready + L"|" + release).c_str());
  // CreateProcessW may write into its command line, so the text lives in a mutable string. The
  // filter picks the holder test alone, which keeps the child from running this test again.
  std::wstring line = L"\"" + windows::Widen(paths::RunningProgramFile().value()) +
                      L"\" --gtest_filter=HotkeyHolder.HoldsCtrlAltF10 --gtest_brief=1";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder));
  ::SetEnvironmentVariableW(L"VELMORA_TEST_HOLD_HOTKEY", nullptr);
  ASSERT_EQ(::WaitForSingleObject(readyEvent, 60000), WAIT_OBJECT_0) << "the holder did not register";

  WindowsHotkeyRegistrar hotkey;
  // Lower case and blanks still mean the combination being held. The "RegisterHotKey: " prefix
  // shows that the text was parsed and that the system call refused it.
  auto refused = hotkey.Register("ctrl + alt + f10", [] {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("RegisterHotKey: ", 0), 0U) << refused.error().message;
  EXPECT_TRUE(hotkey.Register("Ctrl+Alt+F11", [] {}));
  hotkey.Unregister();

  ::SetEvent(releaseEvent);
  EXPECT_EQ(::WaitForSingleObject(holder.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(holder.hProcess, &code);
  EXPECT_EQ(code, 0U);
  // Once the holder has let go, the combination registers here.
  EXPECT_TRUE(hotkey.Register("Ctrl+Alt+F10", [] {}));
  ::CloseHandle(holder.hProcess);
  ::CloseHandle(holder.hThread);
  ::CloseHandle(readyEvent);
  ::CloseHandle(releaseEvent);
}

// The other program: holds Ctrl+Alt+F10 until told to let go.
TEST(HotkeyHolder, HoldsCtrlAltF10) {
  wchar_t names[256]{};
  // Zero comes back when the variable is not set, as in an ordinary run, and the test then skips
  // itself.
  if (!::GetEnvironmentVariableW(L"VELMORA_TEST_HOLD_HOTKEY", names, 256)) GTEST_SKIP() << "runs as a helper only";
  const std::wstring both(names);
  const auto bar = both.find(L'|');
  HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, both.substr(0, bar).c_str());
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, both.substr(bar + 1).c_str());
  ASSERT_TRUE(ready && release);
  // Registration comes before the ready signal, so the waiting test tries the combination only
  // once it is really taken.
  ASSERT_TRUE(::RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F10));
  ::SetEvent(ready);
  EXPECT_EQ(::WaitForSingleObject(release, 60000), WAIT_OBJECT_0);
  ::UnregisterHotKey(nullptr, 1);
}

}  // namespace
}  // namespace velmora::windows_platform
