#pragma once
// The web view in the panel window: the environment and the controller made through the
// runtime's loader, the page (WebViewPage) set up on them, the view sized with the window and
// hidden with it. The core's events go through here from the start; they wait until the page
// exists and then until it has loaded.

#include <functional>
#include <memory>
#include <string>

#include "core/app/bridge.h"
#include "host/common/event_backlog.h"
#include "host/win32/panel_frame.h"
#include "host/win32/webview_loader.h"
#include "host/win32/webview_page.h"

namespace velmora::host::win32 {

// Thread contract: built, used and destroyed on the GUI thread (the frame's); Emit from any
// thread. Destroyed before the frame, after the pool has stopped.
class WebViewPanel final : public EventSink {
 public:
  // Starts creating the web view in `frame` (it comes up on the GUI thread's message loop).
  // A failure on the way is logged, and the panel then stays empty.
  WebViewPanel(PanelFrame& frame, const WebView2Loader& loader, std::wstring userDataFolder, WebViewPageDeps deps);
  ~WebViewPanel() override;
  WebViewPanel(const WebViewPanel&) = delete;
  WebViewPanel& operator=(const WebViewPanel&) = delete;

  void Emit(std::string_view name, const Json& payload) override;

 private:
  void environmentReady(ICoreWebView2Environment* environment);
  void controllerReady(ICoreWebView2Controller* controller);

  PanelFrame& frame_;
  WebViewPageDeps deps_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  std::unique_ptr<WebViewPage> page_;
  // Events sent before the page existed (GUI thread), handed to it once it does.
  EventBacklog<std::pair<std::string, Json>> early_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::host::win32
