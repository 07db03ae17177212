/*
 * Converts the text before freeing it, and gives an empty string for null.
 */
#include "host/win32/webview2_sdk.h"

#include "core/base/windows_text.h"

namespace velmora::host::win32 {

std::string TakeCoTaskText(LPWSTR text) {
  if (!text) return {};
  std::string narrow = windows::Narrow(text);
  ::CoTaskMemFree(text);
  return narrow;
}

}  // namespace velmora::host::win32
