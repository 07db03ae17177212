/*
 * Connects an embedded WebView2 page with the program: it answers resource requests, turns posted
 * messages into operation calls, sends events and keeps navigation on the page's own address.
 * Create runs wire, which installs the handlers and then loads the page. Slow work goes to the
 * pool, and its answers return through postToGui before they touch the web view. Such late tasks
 * hold the shared State, not the page object; a null view in it tells them that the page is gone.
 * Events emitted before a load completes wait in its backlog.
 */
#include "host/win32/webview_page.h"

#include <shlwapi.h>

#include <utility>
#include <vector>

#include "core/base/json.h"
#include "core/base/windows_text.h"
#include "core/logging/logging.h"
#include "host/common/bridge_call.h"
#include "host/common/event_backlog.h"
#include "host/win32/com_handler.h"
#include "host/win32/page_address.h"

namespace velmora::host::win32 {

// Touched on the GUI thread only.
struct WebViewPage::State {
  ICoreWebView2* view = nullptr;  // null once the page is gone
  EventBacklog<std::string> events;  // the JSON texts of events the page has not had yet
};

namespace {

std::string failed(std::string_view what, HRESULT hr) {
  return std::string(what) + ": " + windows::ErrorText(static_cast<DWORD>(hr));
}

void post(ICoreWebView2* view, const std::string& json) {
  const std::wstring wide = windows::Widen(json);
  if (const HRESULT hr = view->PostWebMessageAsJson(wide.c_str()); FAILED(hr))
    logging::Errorf("мост страницы: {}", failed("PostWebMessageAsJson", hr));
}

// The reason phrase of a status the router answers.
const wchar_t* reasonOf(int status) {
  // A status without a case here keeps its own number but goes out with the 500 phrase, so a new
  // one needs a line.
  switch (status) {
    case 200: return L"OK";
    case 400: return L"Bad Request";
    case 403: return L"Forbidden";
    case 404: return L"Not Found";
    default: return L"Internal Server Error";
  }
}

// The paths of the File objects posted with a message (a drop of files onto the page).
std::vector<std::string> droppedPaths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  std::vector<std::string> paths;
  auto withObjects = QueryAs<ICoreWebView2WebMessageReceivedEventArgs2>(args, IID_ICoreWebView2WebMessageReceivedEventArgs2);
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  if (!withObjects || FAILED(withObjects->get_AdditionalObjects(&objects)) || !objects) return paths;
  UINT32 count = 0;
  if (FAILED(objects->get_Count(&count))) return paths;
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<IUnknown> object;
    // An object that cannot be read, is no file or has no path is skipped: three objects, one of
    // them not a file, give two paths.
    if (FAILED(objects->GetValueAtIndex(i, &object))) continue;
    auto file = QueryAs<ICoreWebView2File>(object.Get(), IID_ICoreWebView2File);
    LPWSTR path = nullptr;
    if (file && SUCCEEDED(file->get_Path(&path)))
      if (std::string text = TakeCoTaskText(path); !text.empty()) paths.push_back(std::move(text));
  }
  return paths;
}

// Registers the page's member `on` for one event of the web view (`add` is its add_… method).
template <class Handler, class Args>
HRESULT listen(ICoreWebView2* view, HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
               const IID& iid, EventRegistrationToken* token, WebViewPage* page, HRESULT (WebViewPage::*on)(Args*)) {
  // The handler holds a bare pointer to the page, which does not keep it alive, so the destructor
  // must remove each registration by the token filled in here.
  auto handler = MakeHandler<Handler>(iid, [page, on](ICoreWebView2*, Args* args) { return (page->*on)(args); });
  return (view->*add)(handler.Get(), token);
}

}  // namespace

// The lines are joined by CRLF, with none after the last. nosniff holds the engine to the given
// type, and no-store keeps it from reusing an old copy of a file that has changed.
std::string ResponseHeaders(const ServedFile& file) {
  std::string headers = "Content-Type: " + file.contentType + "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
  if (!file.attachmentName.empty()) headers += "\r\nContent-Disposition: " + ContentDisposition(file.attachmentName);
  return headers;
}

WebViewPage::WebViewPage(ICoreWebView2Environment* environment, ICoreWebView2Controller* controller,
                         WebViewPageDeps deps)
    : environment_(environment), controller_(controller), deps_(std::move(deps)), state_(std::make_shared<State>()) {}

// The constructor only stores its arguments, and the steps that can fail are in wire. When one
// fails, the half-built page is destroyed on return and its destructor cleans up.
Result<std::unique_ptr<WebViewPage>> WebViewPage::Create(ICoreWebView2Environment* environment,
                                                         ICoreWebView2Controller* controller, WebViewPageDeps deps) {
  std::unique_ptr<WebViewPage> page(new WebViewPage(environment, controller, std::move(deps)));
  VELMORA_TRY(page->wire());
  return page;
}

// The order matters: the filter and the handlers must be in place before Navigate, because the
// request for the start page itself is answered by onWebResourceRequested.
Status WebViewPage::wire() {
  if (HRESULT hr = controller_->get_CoreWebView2(&view_); FAILED(hr) || !view_)
    return Fail(failed("веб-представление", hr));
  state_->view = view_.Get();

  ComPtr<ICoreWebView2Settings> settings;
  if (HRESULT hr = view_->get_Settings(&settings); FAILED(hr) || !settings) return Fail(failed("настройки страницы", hr));
  // The page draws its own menus; the engine's (reload, inspect) only with the developer switch.
  settings->put_AreDefaultContextMenusEnabled(deps_.devTools ? TRUE : FALSE);
  settings->put_AreDevToolsEnabled(deps_.devTools ? TRUE : FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  // Pinch zoom sits on a later settings interface; a runtime without it keeps its default, and the
  // set-up goes on.
  if (auto pinch = QueryAs<ICoreWebView2Settings5>(settings.Get(), IID_ICoreWebView2Settings5))
    pinch->put_IsPinchZoomEnabled(FALSE);

  // WebResourceRequested is raised only for addresses that match a filter, so without this call
  // its handler would never run.
  if (HRESULT hr = view_->AddWebResourceRequestedFilter(kPageFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL); FAILED(hr))
    return Fail(failed("AddWebResourceRequestedFilter", hr));
  HRESULT hr = listen(view_.Get(), &ICoreWebView2::add_WebResourceRequested,
                      IID_ICoreWebView2WebResourceRequestedEventHandler, &resourceToken_, this,
                      &WebViewPage::onWebResourceRequested);
  if (SUCCEEDED(hr))
    hr = listen(view_.Get(), &ICoreWebView2::add_WebMessageReceived, IID_ICoreWebView2WebMessageReceivedEventHandler,
                &messageToken_, this, &WebViewPage::onWebMessage);
  if (SUCCEEDED(hr))
    hr = listen(view_.Get(), &ICoreWebView2::add_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
                &startingToken_, this, &WebViewPage::onNavigationStarting);
  if (SUCCEEDED(hr))
    hr = listen(view_.Get(), &ICoreWebView2::add_NavigationCompleted, IID_ICoreWebView2NavigationCompletedEventHandler,
                &completedToken_, this, &WebViewPage::onNavigationCompleted);
  if (SUCCEEDED(hr))
    hr = listen(view_.Get(), &ICoreWebView2::add_NewWindowRequested, IID_ICoreWebView2NewWindowRequestedEventHandler,
                &newWindowToken_, this, &WebViewPage::onNewWindowRequested);
  if (FAILED(hr)) return Fail(failed("обработчики страницы", hr));

  const std::wstring start = windows::Widen(kPageStart);
  if (hr = view_->Navigate(start.c_str()); FAILED(hr)) return Fail(failed("загрузка страницы", hr));
  return {};
}

WebViewPage::~WebViewPage() {
  // Tasks still queued on the GUI thread share the State and test this pointer, so clearing it
  // stops them from posting to the web view.
  state_->view = nullptr;
  state_->events.Clear();
  if (!view_) return;
  view_->remove_WebResourceRequested(resourceToken_);
  view_->remove_WebMessageReceived(messageToken_);
  view_->remove_NavigationStarting(startingToken_);
  view_->remove_NavigationCompleted(completedToken_);
  view_->remove_NewWindowRequested(newWindowToken_);
}

void WebViewPage::Emit(std::string_view name, const Json& payload) {
  // The page gets a list in each case: null becomes [], an array stays as it is, and a single
  // value 5 becomes [5].
  Json values = payload.is_null() ? Json::array() : payload.is_array() ? payload : Json::array({payload});
  std::string message = CompactJson(Json{{"event", std::string(name)}, {"payload", std::move(values)}});
  // The text is built on the caller's thread, but whether to send or keep it is decided on the GUI
  // thread, so the State needs no lock.
  deps_.postToGui([state = state_, message = std::move(message)]() mutable {
    if (!state->view) return;
    if (state->events.ready())
      post(state->view, message);
    else
      state->events.Keep(std::move(message));
  });
}

void WebViewPage::SetCollapsed(bool collapsed) {
  controller_->put_IsVisible(collapsed ? FALSE : TRUE);
  if (auto view = QueryAs<ICoreWebView2_19>(view_.Get(), IID_ICoreWebView2_19))
    view->put_MemoryUsageTargetLevel(collapsed ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW
                                               : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
}

void WebViewPage::Resize(const RECT& bounds) { controller_->put_Bounds(bounds); }

HRESULT WebViewPage::onWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(&uri))) return S_OK;
  const std::optional<std::string> path = PagePathOf(TakeCoTaskText(uri));

  auto respond = [environment = environment_](ICoreWebView2WebResourceRequestedEventArgs* to, const ServedFile& file) {
    ComPtr<IStream> body;
    // SHCreateMemStream copies the bytes, so the file may be freed afterwards; Attach takes over
    // the returned reference without adding a second one.
    body.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(file.body.data()), static_cast<UINT>(file.body.size())));
    const std::wstring headers = windows::Widen(ResponseHeaders(file));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment->CreateWebResourceResponse(body.Get(), file.status, reasonOf(file.status), headers.c_str(),
                                                         &response)))
      to->put_Response(response.Get());
  };
  // Nothing outside the page's own origin is answered from here.
  if (!path) {
    respond(args, ServedFile{403, "text/plain; charset=utf-8", "адрес вне страницы панели"});
    return S_OK;
  }
  if (!AssetRouter::IsTemplatePath(*path)) {
    respond(args, deps_.assets.Serve(*path));
    return S_OK;
  }
  // A template file is read from the disk: on a worker, the request held open until then.
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) {
    respond(args, ServedFile{500, "text/plain; charset=utf-8", "внутренняя ошибка"});
    return S_OK;
  }
  // Keeps the event arguments alive after the handler returns, since the response is set on them
  // later, just before the deferral is completed.
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> held(args);
  const bool queued = deps_.pool.Post([&assets = deps_.assets, toGui = deps_.postToGui, state = state_, held, deferral,
                                       respond, path = *path]() {
    auto file = std::make_shared<ServedFile>(assets.Serve(path));
    toGui([state, held, deferral, respond, file] {
      // Once the page is gone no response is set, but the deferral is still completed so that the
      // request is not left waiting.
      if (state->view) respond(held.Get(), *file);
      deferral->Complete();
    });
  });
  // No task was queued that could complete the deferral, so it is completed here.
  if (!queued) deferral->Complete();
  return S_OK;
}

HRESULT WebViewPage::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  if (FAILED(args->get_Source(&source)) || !IsPageAddress(TakeCoTaskText(source))) {
    // Only the program's own page may call the core.
    logging::Errorf("мост страницы: вызов не со страницы панели отклонён");
    return S_OK;
  }
  LPWSTR text = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&text))) return S_OK;
  auto message = ParseJson(TakeCoTaskText(text));
  const Json* id = message && message->is_object() ? FindKey(*message, "id") : nullptr;
  if (!id || !id->is_number_integer()) {
    // Without its number the call cannot be answered; the page never sends one so.
    logging::Errorf("мост страницы: вызов без номера");
    return S_OK;
  }
  const std::int64_t number = id->get<std::int64_t>();
  BridgeCall call = BridgeCallOf(*message);
  // The paths are read here, during the event, and added as one last argument: args ["a"] and one
  // dropped file p give ["a", ["p"]]. If no path can be read, an empty list is still added. Only a
  // boolean true counts, and a call already in error is left alone.
  if (const Json* files = FindKey(*message, "files"); call.error.empty() && files && files->is_boolean() && files->get<bool>())
    call.args.push_back(Json(droppedPaths(args)));
  RunBridgeCall(deps_.ops, deps_.pool, std::move(call), [toGui = deps_.postToGui, state = state_, number](std::string answer) {
    // The answer is inserted as raw text, so it must already be JSON: number 7 and answer
    // {"ok":true} give {"id":7,"answer":{"ok":true}}. Unlike an event, an answer is not kept for a
    // page that is still loading.
    std::string reply = "{\"id\":" + std::to_string(number) + ",\"answer\":" + answer + "}";
    toGui([state, reply = std::move(reply)] {
      if (state->view) post(state->view, reply);
    });
  });
  return S_OK;
}

HRESULT WebViewPage::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return S_OK;
  const std::string target = TakeCoTaskText(uri);
  if (IsPageAddress(target)) {
    // A new page of ours loads: events wait for it.
    state_->events.Loading();
    return S_OK;
  }
  // The panel never leaves its page: a link the user followed opens in the browser, anything
  // else (a dropped file, a script) goes nowhere.
  args->put_Cancel(TRUE);
  // If the query fails, user stays FALSE and the navigation is cancelled without opening anything.
  BOOL user = FALSE;
  if (SUCCEEDED(args->get_IsUserInitiated(&user)) && user) openOutside(target);
  return S_OK;
}

HRESULT WebViewPage::onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  // A failed load returns before Loaded is called, so the kept events are not posted to it. The
  // status starts as UNKNOWN, so a failed query is logged and not mistaken for a cancelled
  // navigation.
  if (FAILED(args->get_IsSuccess(&success)) || !success) {
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_WebErrorStatus(&status);
    // A refused navigation is no failure of the page.
    if (status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED)
      logging::Errorf("страница не загрузилась: код {}", static_cast<int>(status));
    return S_OK;
  }
  for (const std::string& message : state_->events.Loaded()) post(view_.Get(), message);
  return S_OK;
}

HRESULT WebViewPage::onNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // No window of the engine's own: a link meant for one opens in the browser.
  args->put_Handled(TRUE);
  LPWSTR uri = nullptr;
  BOOL user = FALSE;
  // The address is fetched first, so when the second query fails or the user did not start this,
  // the string is still held here and must be freed.
  if (SUCCEEDED(args->get_Uri(&uri)) && SUCCEEDED(args->get_IsUserInitiated(&user)) && user)
    openOutside(TakeCoTaskText(uri));
  else if (uri)
    ::CoTaskMemFree(uri);
  return S_OK;
}

void WebViewPage::openOutside(const std::string& uri) {
  // An empty openExternal is caught here because calling an empty std::function throws. The task
  // takes copies, as it runs on a worker after this call has returned.
  if (!IsExternalAddress(uri) || !deps_.openExternal) return;
  deps_.pool.Post([open = deps_.openExternal, uri] { open(uri); });
}

}  // namespace velmora::host::win32
