#pragma once
// WebView2Loader.dll, loaded at run time from the program's own folder (the SDK's static
// loader does not link with mingw-w64): whether the WebView2 runtime is installed, and the
// creation of the web view's environment.

#include <string>

#include "core/base/result.h"
#include "host/win32/webview2_sdk.h"

namespace velmora::host::win32 {

// The loader's file name, installed beside velmora.exe.
inline constexpr wchar_t kWebView2LoaderFile[] = L"WebView2Loader.dll";

// Thread contract: loaded and used on the GUI thread; the module stays loaded until the
// object is destroyed, which is after every web view it made is gone.
class WebView2Loader {
 public:
  // Loads the DLL from the program's folder (never from the search path, where another
  // program could have put one). Fails with a Russian text naming the file.
  static Result<WebView2Loader> Load();
  ~WebView2Loader();
  WebView2Loader(WebView2Loader&& other) noexcept;
  WebView2Loader& operator=(WebView2Loader&&) = delete;
  WebView2Loader(const WebView2Loader&) = delete;
  WebView2Loader& operator=(const WebView2Loader&) = delete;

  // The installed runtime's version ("130.0.2849.80"); fails when no runtime is installed
  // (the call fails or gives no version).
  [[nodiscard]] Result<std::string> RuntimeVersion() const;

  // Starts creating the environment over the user-data folder; `done` is called on this
  // thread's message loop.
  HRESULT CreateEnvironment(const std::wstring& userDataFolder,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using VersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  using CreateFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  WebView2Loader(HMODULE module, VersionFunction version, CreateFunction create)
      : module_(module), version_(version), create_(create) {}

  HMODULE module_ = nullptr;
  VersionFunction version_ = nullptr;
  CreateFunction create_ = nullptr;
};

// Where the web view keeps its profile: %LOCALAPPDATA%\Velmora\WebView2 (never beside the
// program, which may be installed read-only). Fails when the folder is unknown.
Result<std::wstring> WebViewUserDataFolder();

}  // namespace velmora::host::win32
