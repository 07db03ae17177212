#pragma once
// A fake WebView2 control for the host's glue: test doubles of the SDK interfaces the host
// uses (the web view, its controller and settings, the environment, web-resource requests
// and responses, message, navigation and new-window event arguments, a deferral, dropped
// files). They record what the host calls and fire the handlers the host registered.
//
// The doubles are built in a file of their own with the SDK's C form of the interfaces
// (CINTERFACE), whose tables of methods can be filled slot by slot: every method the host
// does not use answers E_NOTIMPL. To the host they are the same COM objects as the real
// runtime's. This header hands them over as IUnknown, asked for their interfaces by id.

#include <windows.h>
// After windows.h.
#include <unknwn.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora::webview_fake {

// What the host did to the control.
struct Record {
  std::vector<std::wstring> posted;     // PostWebMessageAsJson, in order
  std::vector<std::wstring> navigated;  // Navigate
  std::vector<std::wstring> filters;    // AddWebResourceRequestedFilter
  int memoryLevel = -1;                 // the last MemoryUsageTargetLevel set (0 normal, 1 low)
  int visible = -1;                     // the last IsVisible set
  int contextMenus = -1, devTools = -1, statusBar = -1, zoom = -1, pinchZoom = -1;  // settings set
  RECT bounds{};
  HWND parent = nullptr;  // the window the controller was made in
  bool closed = false;    // the controller was closed
};

// What the host answered to one request; filled when the host puts a response (at once, or
// later through a deferral).
struct Answer {
  bool answered = false;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
  std::string body;
  bool deferred = false;   // the host took a deferral
  bool completed = false;  // and completed it
};

class FakeControl {
 public:
  FakeControl();
  ~FakeControl();
  FakeControl(const FakeControl&) = delete;
  FakeControl& operator=(const FakeControl&) = delete;

  // ICoreWebView2Environment and ICoreWebView2Controller (the control keeps a reference).
  [[nodiscard]] IUnknown* environment() const;
  [[nodiscard]] IUnknown* controller() const;
  [[nodiscard]] const Record& record() const;
  // How many handlers of each kind the host has registered and not removed.
  [[nodiscard]] int handlers() const;

  // Fires WebMessageReceived with a message posted by a page at `source`, with the paths of
  // the File objects posted with it.
  void PostFromPage(const std::wstring& source, const std::wstring& json, const std::vector<std::wstring>& files = {});
  // Fires WebResourceRequested for `uri`.
  std::shared_ptr<Answer> Request(const std::wstring& uri);
  // Fires NavigationStarting; whether the host cancelled it.
  bool StartNavigation(const std::wstring& uri, bool userInitiated);
  // Fires NavigationCompleted.
  void CompleteNavigation(bool success);
  // Fires NewWindowRequested; whether the host handled it (no window of the engine's own).
  bool RequestNewWindow(const std::wstring& uri, bool userInitiated);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::webview_fake
