/*
 * Fetches per-user data from Windows as UTF-8: a shell folder's path, whose failure carries a
 * reason, and an environment variable, whose failure is an empty string.
 */
#include "platform/windows/known_folders.h"

#include <shlobj.h>

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

Result<std::string> KnownFolder(const GUID& id) {
  wchar_t* path = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::string out = SUCCEEDED(hr) && path ? windows::Narrow(path) : "";
  ::CoTaskMemFree(path);
  if (FAILED(hr)) return Fail("папка пользователя: " + windows::ErrorText(static_cast<DWORD>(hr)));
  return out;
}

std::string EnvironmentVariable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
  // The first call's size counts the terminating null, n does not: a value of 3 characters gives
  // size 4 and n 3. If n is not below size, the variable grew in between and the answer is empty.
  value.resize(n < size ? n : 0);
  return windows::Narrow(value);
}

}  // namespace velmora::windows_platform
