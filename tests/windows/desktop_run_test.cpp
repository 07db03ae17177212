// velmora.exe on a private desktop under Wine, watched from outside as a user would see it:
// it comes up collapsed to its edge tab with its tray icon; a second copy wakes it and ends;
// the panel is docked, topmost, and placed again when the work area changes; the hotkey
// collapses it; the tray's "Выход" ends it. Wine has no WebView2 runtime: the program runs
// from a folder of its own beside the tests' loader (fake_webview2_loader.cpp), so its page
// is set up in the fake control.

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/panel_geometry.h"
#include "core/base/windows_text.h"
#include "core/shell/edge_tab_layout.h"
#include "platform/windows/monitors.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;
using windows_test::PumpFor;
using windows_test::PumpUntil;
using windows_test::WindowRect;

// A Unix path of the build as Wine names it, on drive Z:.
std::wstring onDriveZ(const char* unixPath) {
  std::wstring path = L"Z:" + windows::Widen(unixPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// The program copied beside the fake runtime's loader, once per run of the tests.
std::wstring programPath() {
  static const std::wstring copy = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"velmora-fake-runtime";
    std::filesystem::create_directories(folder);
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(onDriveZ(VELMORA_PROGRAM), folder / L"velmora.exe", overwrite);
    std::filesystem::copy_file(onDriveZ(VELMORA_FAKE_LOADER), folder / L"WebView2Loader.dll", overwrite);
    return (folder / L"velmora.exe").wstring();
  }();
  return copy;
}

class Copy {
 public:
  explicit Copy(const std::string& dataDir) {
    std::wstring line = L"\"" + programPath() + L"\" --data-dir \"" + windows::Widen(dataDir) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
  }
  ~Copy() {
    if (!started_) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 9);
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  // The exit code once it has ended within `limit`, else nothing.
  std::optional<DWORD> exitWithin(std::chrono::milliseconds limit) {
    if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

HWND findWindow(const wchar_t* windowClass, const wchar_t* title, std::chrono::milliseconds limit) {
  HWND found = nullptr;
  PumpUntil([&] { return (found = ::FindWindowW(windowClass, title)) != nullptr; }, limit);
  return found;
}

bool visible(HWND w) { return ::IsWindowVisible(w) != FALSE; }

bool same(const RECT& r, const Bounds& b) {
  return r.left == b.x && r.top == b.y && r.right - r.left == b.w && r.bottom - r.top == b.h;
}

bool trayIconShown(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 100;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"Velmora");
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(VelmoraDesktopRun, ComesUpCollapsedWakesOnASecondCopyFollowsTheWorkAreaAndQuitsFromTheTray) {
  testing::TempDir tmp;
  const std::string data = tmp.file("data");
  std::filesystem::create_directories(tmp.path() / "data");
  std::ofstream(tmp.path() / "data" / "config.json") << R"({"settings": {"hotkey": "Ctrl+Alt+P", "panelSide": "right"}})";
  ::SetCursorPos(960, 540);  // away from every edge

  Copy first(data);
  ASSERT_TRUE(first.started());
  HWND panel = findWindow(L"VelmoraPanel", L"Velmora", 90s);
  ASSERT_NE(panel, nullptr) << "no panel window";
  HWND tab = findWindow(L"VelmoraEdgeTab", nullptr, 30s);
  ASSERT_NE(tab, nullptr) << "no edge tab";
  HWND tray = findWindow(L"VelmoraTray", nullptr, 30s);
  ASSERT_NE(tray, nullptr) << "no tray window";

  // Collapsed: the panel hidden, the tab at the middle of the right edge of the work area.
  ASSERT_TRUE(PumpUntil([&] { return visible(tab); }, 30s)) << "the tab never showed";
  EXPECT_FALSE(visible(panel));
  EXPECT_TRUE(::GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  WindowsMonitors monitors;
  const platform::Rect work = *WorkAreaOf(monitors.EnumMonitors(), "");
  const double scale = ScaleForDpi(::GetDpiForWindow(panel));
  const auto layout = shell::LayOutTab(work, "right", "center", kTabWidth, kTabHeight, scale);
  EXPECT_TRUE(same(WindowRect(tab), Bounds{layout.x, layout.y, layout.w, layout.h}));
  EXPECT_TRUE(PumpUntil([&] { return trayIconShown(tray); }, 10s)) << "no tray icon";

  // A second copy wakes the first, says so in a message box, and ends with 0.
  {
    Copy second(data);
    ASSERT_TRUE(second.started());
    HWND box = findWindow(L"#32770", L"Velmora", 60s);
    ASSERT_NE(box, nullptr) << "the second copy showed no message box";
    wchar_t text[128]{};
    ::GetDlgItemTextW(box, 0xFFFF, text, 128);  // the box's static text
    EXPECT_EQ(std::wstring(text), L"Velmora уже запущена.");
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(second.exitWithin(30s), std::optional<DWORD>(0));
  }
  ASSERT_TRUE(PumpUntil([&] { return visible(panel); }, 10s)) << "the second copy did not wake the panel";
  const Bounds docked = PanelBoundsIn(work, "right", scale, kPanelWidth);
  EXPECT_TRUE(PumpUntil([&] { return same(WindowRect(panel), docked); }, 5s));
  EXPECT_TRUE(::GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(PumpUntil([&] { return !visible(tab); }, 5s));

  // The work area changed: the panel is placed again.
  ::SetWindowPos(panel, nullptr, 200, 100, 380, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(same(WindowRect(panel), docked));
  ::SendMessageW(panel, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_TRUE(PumpUntil([&] { return same(WindowRect(panel), docked); }, 5s)) << "not placed again";

  // The hotkey toggles the panel back to its tab.
  ::SetCursorPos(1700, 540);  // over the panel, so nothing else hides it
  windows_test::PressKeys({VK_CONTROL, VK_MENU, 'P'});
  EXPECT_TRUE(PumpUntil([&] { return !visible(panel) && visible(tab); }, 5s)) << "the hotkey did not collapse the panel";

  // "Выход" (the sixth entry of the tray's menu) ends the program and takes the icon away.
  ::PostMessageW(tray, WM_COMMAND, 6, 0);
  EXPECT_EQ(first.exitWithin(30s), std::optional<DWORD>(0));
  EXPECT_FALSE(trayIconShown(tray));
  EXPECT_FALSE(::IsWindow(panel));
}

}  // namespace
}  // namespace velmora::windows_platform
