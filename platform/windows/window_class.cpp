/*
 * Registers a window class for the running program's module; when the name is already registered,
 * the class keeps the procedure and cursor it was first given.
 */
#include "platform/windows/window_class.h"

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

Status RegisterWindowClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return Fail(windows::ErrorText(::GetLastError()));
  return Ok();
}

}  // namespace velmora::windows_platform
