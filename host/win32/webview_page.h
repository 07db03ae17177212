#pragma once
// The panel's page inside the WebView2 control, written against the SDK's interfaces only (so
// the same code runs with the real runtime and with the tests' fake control):
//   - the page's settings (no engine context menu, status bar or zoom; devtools only when
//     asked for);
//   - the embedded files served from memory on the page's own origin (WebResourceRequested,
//     through the shared AssetRouter); template files read on a worker;
//   - the bridge: the page posts {id, op, args} with chrome.webview.postMessage, the call runs
//     on a worker, and its answer {id, answer} comes back with PostWebMessageAsJson; events
//     go as {event, payload}, kept until the page has loaded;
//   - files dropped onto the templates grid: the page posts the call with the dropped File
//     objects (postMessageWithAdditionalObjects, "files": true), and their paths are added to
//     the call's arguments as one list;
//   - navigation away from the origin cancelled, a link the user followed handed to the
//     system's browser;
//   - the memory the engine keeps lowered while the panel is collapsed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/bridge.h"
#include "core/base/result.h"
#include "host/common/asset_router.h"
#include "host/common/worker_pool.h"
#include "host/win32/webview2_sdk.h"

namespace velmora::host::win32 {

struct WebViewPageDeps {
  const AssetRouter& assets;
  OperationTable& ops;
  WorkerPool& pool;
  // Runs a task on the GUI thread (the thread the web view belongs to); from any thread.
  std::function<void(std::function<void()>)> postToGui;
  // Opens an http, https or mailto address in the system's browser; called on a worker.
  std::function<void(const std::string&)> openExternal;
  bool devTools = false;
};

// Thread contract: built, used and destroyed on the GUI thread; Emit may be called from any
// thread while the page exists. The owner stops the pool before destroying the page, so that
// no call is still running; answers and events that arrive after it are dropped.
class WebViewPage final : public EventSink {
 public:
  // Sets the page up on the controller's web view (settings, handlers, the request filter)
  // and loads the page. Fails with the failing call's text when the web view refuses a step.
  static Result<std::unique_ptr<WebViewPage>> Create(ICoreWebView2Environment* environment,
                                                     ICoreWebView2Controller* controller, WebViewPageDeps deps);
  ~WebViewPage() override;
  WebViewPage(const WebViewPage&) = delete;
  WebViewPage& operator=(const WebViewPage&) = delete;

  // Delivers the event to the page once it has loaded (host/common/event_backlog.h). Never
  // waits for the page.
  void Emit(std::string_view name, const Json& payload) override;

  // The panel collapsed to its tab (true) or shown: the view is hidden with it, and the
  // engine asked to keep little memory while nobody sees it.
  void SetCollapsed(bool collapsed);

  // The view fills this rectangle of the panel window's client area.
  void Resize(const RECT& bounds);

  struct State;  // shared with the tasks queued on the GUI thread

 private:
  WebViewPage(ICoreWebView2Environment* environment, ICoreWebView2Controller* controller, WebViewPageDeps deps);
  Status wire();

  HRESULT onWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT onNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
  void openOutside(const std::string& uri);

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  WebViewPageDeps deps_;
  std::shared_ptr<State> state_;
  EventRegistrationToken resourceToken_{};
  EventRegistrationToken messageToken_{};
  EventRegistrationToken startingToken_{};
  EventRegistrationToken completedToken_{};
  EventRegistrationToken newWindowToken_{};
};

// The response headers of a served file, as CreateWebResourceResponse takes them.
std::string ResponseHeaders(const ServedFile& file);

}  // namespace velmora::host::win32
