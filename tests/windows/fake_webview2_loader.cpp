// A WebView2Loader.dll of the tests' own, for velmora.exe under Wine (which has no WebView2
// runtime): it reports a runtime and makes the fake control (fake_webview.h), so the program
// runs its whole web-view path, the page set up in its panel window, without Chromium.
// The environment is handed over on the caller's message loop, as the runtime's loader does.

#include <windows.h>
// After windows.h.
#include <WebView2.h>

#include <cstring>

#include "tests/windows/fake_webview.h"

namespace {

velmora::webview_fake::FakeControl* control() {
  // Lives as long as the process: the program holds its objects until it ends.
  static auto* fake = new velmora::webview_fake::FakeControl();
  return fake;
}

ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pending = nullptr;

void CALLBACK handOver(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done = pending;
  pending = nullptr;
  if (!done) return;
  ICoreWebView2Environment* environment = nullptr;
  control()->environment()->QueryInterface(IID_ICoreWebView2Environment, reinterpret_cast<void**>(&environment));
  done->Invoke(S_OK, environment);
  environment->Release();
  done->Release();
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                                                     LPWSTR* version) {
  static const wchar_t kVersion[] = L"0.0.0.0 (fake)";
  *version = static_cast<LPWSTR>(::CoTaskMemAlloc(sizeof kVersion));
  std::memcpy(*version, kVersion, sizeof kVersion);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  if (!done || pending) return E_INVALIDARG;
  done->AddRef();
  pending = done;
  ::SetTimer(nullptr, 0, 0, handOver);
  return S_OK;
}
