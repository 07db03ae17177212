// The Win32 clipboard, where Wine offers one without a display.

#include "platform/windows/clipboard.h"

#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, which they need)
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <thread>

namespace velmora::windows_platform {
namespace {

// Each test starts with a probe written and read back; a skip in SetUp also keeps the test body
// from running.
class WindowsClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wine without an X display may have no clipboard at all: then there is nothing to test.
    if (!clipboard_.SetText("проба")) GTEST_SKIP() << "no clipboard here (Wine without a display)";
    auto back = clipboard_.GetText();
    if (!back || *back != "проба") GTEST_SKIP() << "the clipboard does not keep text here (Wine without a display)";
  }
  WindowsClipboard clipboard_;
};

TEST_F(WindowsClipboardTest, TextRoundTrips) {
  const std::string text = "ИНН 7707083893\r\nстрока «два» & 100%";
  ASSERT_TRUE(clipboard_.SetText(text));
  EXPECT_EQ(clipboard_.GetText().value(), text);
  // Empty text must read back as a successful empty result, since value() needs one.
  ASSERT_TRUE(clipboard_.SetText(""));
  EXPECT_EQ(clipboard_.GetText().value(), "");
}

// Covers both ends of the time limit: the secret is gone once it has passed, but text set in the
// meantime survives it. The 300 ms limit against a 1500 ms sleep leaves 1200 ms for a slow
// machine.
TEST_F(WindowsClipboardTest, SecretTextLeavesUnlessReplaced) {
  ASSERT_TRUE(clipboard_.SetSecretText("секрет", std::chrono::milliseconds(300)));
  EXPECT_EQ(clipboard_.GetText().value(), "секрет");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(clipboard_.GetText().value(), "");

  ASSERT_TRUE(clipboard_.SetSecretText("секрет", std::chrono::milliseconds(300)));
  ASSERT_TRUE(clipboard_.SetText("своё"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(clipboard_.GetText().value(), "своё") << "what the user copied since must stay";
}

TEST_F(WindowsClipboardTest, FileCopyIsADropListOfOneFile) {
  ASSERT_TRUE(clipboard_.SetFileCopy("C:\\Шаблоны\\договор & акт.docx"));
  // Reads the formats straight from Win32, as a pasting program would. The handles stay the
  // clipboard's property, so they are not freed here. A missing format leaves count, name or value
  // at zero or empty, and the expectations below then fail without a null handle being used.
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE drop = ::GetClipboardData(CF_HDROP);
  wchar_t name[MAX_PATH] = {};
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = drop ? ::DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0) : 0;
  if (drop) ::DragQueryFileW(static_cast<HDROP>(drop), 0, name, MAX_PATH);
  // Registering a name that is already registered returns the same id, so this finds the format by
  // its name.
  const UINT effectFormat = ::RegisterClipboardFormatW(L"Preferred DropEffect");
  HANDLE effect = ::GetClipboardData(effectFormat);
  DWORD value = 0;
  if (const void* bytes = effect ? ::GlobalLock(effect) : nullptr) {
    value = *static_cast<const DWORD*>(bytes);
    ::GlobalUnlock(effect);
  }
  ::CloseClipboard();
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(name, L"C:\\Шаблоны\\договор & акт.docx");
  EXPECT_EQ(value, static_cast<DWORD>(DROPEFFECT_COPY));
}

}  // namespace
}  // namespace velmora::windows_platform
