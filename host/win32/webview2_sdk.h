#pragma once
// The WebView2 SDK's interfaces, as every file of the Windows host that talks to the web view
// includes them. With mingw-w64 the interfaces are asked for by the header's IID_ICoreWebView2…
// constants (mingw has no __uuidof for them), COM objects are held by ComPtr from
// <wrl/client.h> (the only part of WRL mingw has), and the handlers are the host's own
// (com_handler.h).

#include <windows.h>
// After windows.h, which the SDK's header expects to come first.
#include <WebView2.h>
#include <wrl/client.h>

#include <string>

namespace velmora::host::win32 {

using Microsoft::WRL::ComPtr;

// `object` asked for the interface `iid` (a null pointer when it has none).
template <class Interface>
ComPtr<Interface> QueryAs(IUnknown* object, const IID& iid) {
  ComPtr<Interface> result;
  if (object) (void)object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf()));
  return result;
}

// A text the web view allocated (CoTaskMemAlloc) as UTF-8, freed here.
std::string TakeCoTaskText(LPWSTR text);

}  // namespace velmora::host::win32
