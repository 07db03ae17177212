#include "platform/windows/clipboard.h"

#include <windows.h>
// (after windows.h, which they need)
#include <shlobj.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/base/windows_text.h"

namespace velmora::windows_platform {

namespace {

constexpr const char* kBusy = "буфер обмена занят другим приложением";

// The clipboard, opened for one operation: for an owner window of this thread's own, a
// message-only window that lives as long as the operation.
class ClipboardSession {
 public:
  ClipboardSession() {
    window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = ::OpenClipboard(window_);
      if (!open_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ClipboardSession() {
    if (open_) ::CloseClipboard();
    if (window_) ::DestroyWindow(window_);
  }
  ClipboardSession(const ClipboardSession&) = delete;
  ClipboardSession& operator=(const ClipboardSession&) = delete;
  [[nodiscard]] bool open() const { return open_; }

 private:
  HWND window_ = nullptr;
  bool open_ = false;
};

// Global memory holding the bytes, for SetClipboardData (which then owns it).
HGLOBAL globalCopy(const void* bytes, std::size_t size) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* target = ::GlobalLock(memory);
  if (!target) {
    ::GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  ::GlobalUnlock(memory);
  return memory;
}

bool put(UINT format, const void* bytes, std::size_t size) {
  HGLOBAL memory = globalCopy(bytes, size);
  if (!memory) return false;
  if (!::SetClipboardData(format, memory)) {
    ::GlobalFree(memory);
    return false;
  }
  return true;
}

bool putText(const std::string& text) {
  const std::wstring wide = windows::Widen(text);
  return put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

bool putDword(const wchar_t* formatName, DWORD value) {
  const UINT format = ::RegisterClipboardFormatW(formatName);
  return format != 0 && put(format, &value, sizeof value);
}

Status failed(const char* what) { return Fail(std::string("буфер обмена: ") + what + ": " + windows::ErrorText(::GetLastError())); }

}  // namespace

Status WindowsClipboard::SetText(const std::string& text) {
  ClipboardSession clipboard;
  if (!clipboard.open()) return Fail(kBusy);
  if (!::EmptyClipboard()) return failed("EmptyClipboard");
  if (!putText(text)) return failed("SetClipboardData");
  return Ok();
}

Status WindowsClipboard::SetSecretText(const std::string& text, std::chrono::milliseconds keepFor) {
  DWORD placed = 0;
  {
    ClipboardSession clipboard;
    if (!clipboard.open()) return Fail(kBusy);
    if (!::EmptyClipboard()) return failed("EmptyClipboard");
    // The markers first: a monitor told of the change reads them with the text.
    const UINT exclude = ::RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    if (exclude == 0 || !put(exclude, "", 1)) return failed("SetClipboardData");
    (void)putDword(L"CanIncludeInClipboardHistory", 0);
    (void)putDword(L"CanUploadToCloudClipboard", 0);
    if (!putText(text)) return failed("SetClipboardData");
  }
  // Read once the clipboard is closed, which is when the system counts the change.
  placed = ::GetClipboardSequenceNumber();
  // Taken off later unless the clipboard changed since: the sequence number tells.
  std::thread([placed, keepFor] {
    std::this_thread::sleep_for(keepFor);
    ClipboardSession clipboard;
    if (clipboard.open() && ::GetClipboardSequenceNumber() == placed) ::EmptyClipboard();
  }).detach();
  return Ok();
}

Result<std::string> WindowsClipboard::GetText() {
  ClipboardSession clipboard;
  if (!clipboard.open()) return Fail(kBusy);
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (!data) return std::string();
  const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
  if (!text) return std::string();
  // Bounded by the block's size: a text without its final zero must not be read past.
  const std::size_t limit = ::GlobalSize(data) / sizeof(wchar_t);
  const std::wstring value(text, wcsnlen(text, limit));
  ::GlobalUnlock(data);
  return windows::Narrow(value);
}

Status WindowsClipboard::SetFileCopy(const std::string& path) {
  // DROPFILES, then the file's path and a doubled zero that ends the list.
  const std::wstring wide = windows::Widen(path);
  std::vector<char> drop(sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t), 0);
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(drop.data(), &header, sizeof header);
  std::memcpy(drop.data() + sizeof header, wide.c_str(), wide.size() * sizeof(wchar_t));
  ClipboardSession clipboard;
  if (!clipboard.open()) return Fail(kBusy);
  if (!::EmptyClipboard()) return failed("EmptyClipboard");
  if (!put(CF_HDROP, drop.data(), drop.size())) return failed("SetClipboardData");
  if (!putDword(CFSTR_PREFERREDDROPEFFECT, DROPEFFECT_COPY)) return failed("SetClipboardData");
  return Ok();
}

}  // namespace velmora::windows_platform
