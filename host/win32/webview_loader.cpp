/*
 * Load finds the DLL beside the program and resolves two functions from it; the object then owns
 * the module and calls through those pointers. They are valid only while the module is loaded, so
 * module and pointers move together and the destructor frees the module last.
 */
#include "host/win32/webview_loader.h"

#include <shlobj.h>

#include <filesystem>
#include <utility>

#include "core/base/windows_text.h"
#include "core/paths/program_file.h"
#include "platform/windows/known_folders.h"

namespace velmora::host::win32 {

namespace {

template <class Function>
Function procedure(HMODULE module, const char* name) {
  // GetProcAddress answers a generic pointer that the named function's type is cast from.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

Result<WebView2Loader> WebView2Loader::Load() {
  auto program = paths::RunningProgramFile();
  if (!program) return Fail("WebView2Loader.dll: " + program.error().message);
  const std::filesystem::path file =
      std::filesystem::path(windows::Widen(*program)).parent_path() / kWebView2LoaderFile;
  // The full path makes this flag look for the DLL's own dependencies in its folder, not the
  // program's start directory list.
  HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return Fail("нет файла WebView2Loader.dll рядом с программой: " + windows::ErrorText(::GetLastError()));
  auto version = procedure<VersionFunction>(module, "GetAvailableCoreWebView2BrowserVersionString");
  auto create = procedure<CreateFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
  // No object owns the module yet, so this path has to free it itself.
  if (!version || !create) {
    ::FreeLibrary(module);
    return Fail("WebView2Loader.dll не той версии: в нём нет нужных функций");
  }
  return WebView2Loader(module, version, create);
}

WebView2Loader::~WebView2Loader() {
  if (module_) ::FreeLibrary(module_);
}

// The source is left with a null module, so its destructor does not unload the DLL under the new
// owner.
WebView2Loader::WebView2Loader(WebView2Loader&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      version_(std::exchange(other.version_, nullptr)),
      create_(std::exchange(other.create_, nullptr)) {}

Result<std::string> WebView2Loader::RuntimeVersion() const {
  LPWSTR version = nullptr;
  const HRESULT hr = version_(nullptr, &version);
  // Taken before the result is checked, so the text is freed on failure too.
  const std::string text = TakeCoTaskText(version);
  if (FAILED(hr)) return Fail("среда WebView2 не найдена: " + windows::ErrorText(static_cast<DWORD>(hr)));
  if (text.empty()) return Fail("среда WebView2 не установлена");
  return text;
}

HRESULT WebView2Loader::CreateEnvironment(const std::wstring& userDataFolder,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const {
  // The null arguments ask for the installed runtime and the default options.
  return create_(nullptr, userDataFolder.c_str(), nullptr, done);
}

Result<std::wstring> WebViewUserDataFolder() {
  // The environment variable wins; the system's known folder is asked only when it is empty.
  std::string local = windows_platform::EnvironmentVariable(L"LOCALAPPDATA");
  if (local.empty()) {
    auto known = windows_platform::KnownFolder(FOLDERID_LocalAppData);
    if (!known) return Fail("папка LOCALAPPDATA неизвестна: " + known.error().message);
    local = *known;
  }
  return (std::filesystem::path(windows::Widen(local)) / L"Velmora" / L"WebView2").wstring();
}

}  // namespace velmora::host::win32
