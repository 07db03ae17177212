/*
 * Turns starting at logon on and off through one registry value of the current user, which holds
 * the quoted path of the program. Set writes or deletes the value, and IsOn looks it up afresh, so
 * no state is cached between them.
 */
#include "platform/windows/autostart.h"

#include <windows.h>

#include "core/base/windows_text.h"
#include "core/paths/program_file.h"

namespace velmora::windows_platform {

namespace {

std::string registryError(const char* what, LSTATUS code) {
  return std::string(what) + " HKCU\\" + windows::Narrow(kRunKey) + ": " + windows::ErrorText(static_cast<DWORD>(code));
}

}  // namespace

RegistryAutostart::RegistryAutostart(std::wstring valueName, Result<std::string> programPath)
    : value_(std::move(valueName)), program_(std::move(programPath)) {}

RegistryAutostart RegistryAutostart::ForCurrentUser() {
  return RegistryAutostart(std::wstring(kAutostartValue), paths::RunningProgramFile());
}

Status RegistryAutostart::Set(bool on) {
  // Only switching on needs the path; switching off works even when it could not be found.
  if (on && !program_) return Fail(program_.error());
  HKEY key = nullptr;
  // Created when missing: a fresh profile may not have the key yet.
  const std::wstring subkey(kRunKey);
  LSTATUS rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                 nullptr);
  if (rc != ERROR_SUCCESS) return Fail(registryError("RegCreateKeyEx", rc));
  if (on) {
    // The quotes keep a path with spaces in one piece.
    const std::wstring text = L"\"" + windows::Widen(*program_) + L"\"";
    rc = ::RegSetValueExW(key, value_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  } else {
    rc = ::RegDeleteValueW(key, value_.c_str());
    // A value that is already absent counts as switched off.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return Fail(registryError(on ? "RegSetValueEx" : "RegDeleteValue", rc));
  return Ok();
}

bool RegistryAutostart::IsOn() {
  const std::wstring subkey(kRunKey);
  DWORD size = 0;
  // Without a data buffer this tests only that a string value exists; its path is not compared.
  return ::RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value_.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
         ERROR_SUCCESS;
}

}  // namespace velmora::windows_platform
