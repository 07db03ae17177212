// The tray icon under Wine: added, answering its clicks and menu, added again when the shell
// announces "TaskbarCreated", removed.

#include "platform/windows/tray.h"

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <atomic>

namespace velmora::windows_platform {
namespace {

// Whether the shell shows the tray's icon: only an icon it knows can be modified.
bool iconShown(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = kTrayIconId;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"Velmora");
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void dropIcon(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = kTrayIconId;
  ::Shell_NotifyIconW(NIM_DELETE, &data);
}

class TrayTest : public ::testing::Test {
 protected:
  std::atomic<int> clicks{0};
  std::atomic<int> first{0};
  std::atomic<int> last{0};
  WindowsTray tray{"", "Velmora",
                   {{"Показать панель", [this] { ++first; }}, {"", {}}, {"Выход", [this] { ++last; }}},
                   [this] { ++clicks; }};
};

TEST_F(TrayTest, TheIconIsAddedAndComesBackWhenTheShellRestarts) {
  ASSERT_NE(tray.window(), nullptr);
  ASSERT_TRUE(iconShown(tray.window()));
  // A restarted shell knows none of the icons it showed.
  dropIcon(tray.window());
  ASSERT_FALSE(iconShown(tray.window()));
  ::SendMessageW(tray.window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(iconShown(tray.window()));
}

TEST_F(TrayTest, RemovingTakesTheIconAwayOnce) {
  ASSERT_TRUE(iconShown(tray.window()));
  tray.RemoveIcon();
  EXPECT_FALSE(iconShown(tray.window()));
  tray.RemoveIcon();
  EXPECT_FALSE(iconShown(tray.window()));
}

TEST_F(TrayTest, ALeftClickAndTheMenuEntriesRunTheirActions) {
  ::SendMessageW(tray.window(), kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  EXPECT_EQ(clicks.load(), 1);
  ::SendMessageW(tray.window(), kTrayMessage, kTrayIconId, WM_MOUSEMOVE);
  EXPECT_EQ(clicks.load(), 1);
  ::SendMessageW(tray.window(), WM_COMMAND, 1, 0);
  ::SendMessageW(tray.window(), WM_COMMAND, 3, 0);
  ::SendMessageW(tray.window(), WM_COMMAND, 2, 0);   // the separator does nothing
  ::SendMessageW(tray.window(), WM_COMMAND, 40, 0);  // nor does an unknown id
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(last.load(), 1);
}

TEST(TrayShutdownTest, DestroyingTheTrayRemovesItsIcon) {
  HWND owner = nullptr;
  {
    WindowsTray tray("", "Velmora", {}, {});
    owner = tray.window();
    ASSERT_TRUE(iconShown(owner));
  }
  EXPECT_FALSE(::IsWindow(owner));
  EXPECT_FALSE(iconShown(owner));
}

}  // namespace
}  // namespace velmora::windows_platform
