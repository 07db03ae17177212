// The autostart value in the current user's Run key (the test's own Wine prefix).

#include "platform/windows/autostart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "core/base/windows_text.h"
#include "core/paths/program_file.h"

namespace velmora::windows_platform {
namespace {

// The raw value as the system keeps it; nothing when it is missing.
std::optional<std::wstring> rawValue(const std::wstring& name) {
  const std::wstring key(kRunKey);
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

std::wstring testValueName(const wchar_t* what) {
  return std::wstring(L"VelmoraTest_") + what + L"_" + std::to_wstring(::GetCurrentProcessId());
}

TEST(RegistryAutostart, WrittenReadBackAndRemoved) {
  const std::wstring name = testValueName(L"Cycle");
  const std::string program = "C:\\Program Files\\Velmora Панель\\velmora.exe";
  RegistryAutostart autostart(name, program);

  EXPECT_FALSE(autostart.IsOn());
  ASSERT_TRUE(autostart.Set(false)) << "removing a missing value succeeds";

  ASSERT_TRUE(autostart.Set(true));
  EXPECT_TRUE(autostart.IsOn());
  // The full path in double quotes and nothing else, so that the blanks cannot split it.
  EXPECT_EQ(rawValue(name), L"\"" + windows::Widen(program) + L"\"");

  ASSERT_TRUE(autostart.Set(false));
  EXPECT_FALSE(autostart.IsOn());
  EXPECT_FALSE(rawValue(name).has_value());
}

TEST(RegistryAutostart, ValueOfAnotherCopyCountsAsOn) {
  const std::wstring name = testValueName(L"Other");
  RegistryAutostart elsewhere(name, std::string("D:\\Portable\\velmora.exe"));
  ASSERT_TRUE(elsewhere.Set(true));
  RegistryAutostart here(name, std::string("C:\\Velmora\\velmora.exe"));
  EXPECT_TRUE(here.IsOn());
  ASSERT_TRUE(here.Set(false));
  EXPECT_FALSE(elsewhere.IsOn());
}

TEST(RegistryAutostart, ForCurrentUserNamesVelmoraAndTheRunningProgram) {
  // The real value name: saved and put back, so that the prefix is left as it was.
  const auto before = rawValue(std::wstring(kAutostartValue));
  RegistryAutostart autostart = RegistryAutostart::ForCurrentUser();
  ASSERT_TRUE(autostart.Set(true));
  EXPECT_EQ(rawValue(std::wstring(kAutostartValue)), L"\"" + windows::Widen(paths::RunningProgramFile().value()) + L"\"");
  ASSERT_TRUE(autostart.Set(false));
  EXPECT_FALSE(rawValue(std::wstring(kAutostartValue)).has_value());
  if (before) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, std::wstring(kRunKey).c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    ::RegSetValueExW(key, std::wstring(kAutostartValue).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(before->c_str()),
                     static_cast<DWORD>((before->size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
}

TEST(RegistryAutostart, UnknownProgramPathIsAnErrorWhenSwitchingOn) {
  RegistryAutostart autostart(testValueName(L"NoPath"), Result<std::string>(Fail("путь программы: нет")));
  const Status on = autostart.Set(true);
  ASSERT_FALSE(on);
  EXPECT_EQ(on.error().message, "путь программы: нет");
  EXPECT_FALSE(autostart.IsOn());
  EXPECT_TRUE(autostart.Set(false));
}

}  // namespace
}  // namespace velmora::windows_platform
