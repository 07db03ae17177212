#pragma once
// What every window of the desktop shell does alike: its class registered once per process,
// and the object its window procedure works for.

#include <windows.h>

#include "core/base/result.h"

namespace velmora::windows_platform {

// Registers the class `name` with `proc` (and `cursor`, none by default) in this program's
// module; a class registered already counts as done. The system's reason on failure.
Status RegisterWindowClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor = nullptr);

// The object a window works for: handed over as CreateWindowExW's last argument, kept in the
// window's GWLP_USERDATA from WM_NCCREATE on; nullptr for the messages before that one.
template <typename T>
T* WindowData(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace velmora::windows_platform
