/*
 * Brings up the web view in asynchronous steps: the constructor asks for an environment,
 * environmentReady asks for a controller, and controllerReady builds the page on it. Until the
 * last step page_ is null, so frame callbacks do nothing and events are kept in early_. Completion
 * handlers and posted tasks carry a copy of alive_, which the destructor sets to false, and must
 * test it before they use this object.
 */
#include "host/win32/webview_panel.h"

#include <utility>

#include "core/base/windows_text.h"
#include "core/logging/logging.h"
#include "host/win32/com_handler.h"

namespace velmora::host::win32 {

namespace {

// Opaque #12141C, the page's own background, so that nothing flashes while it loads.
constexpr COREWEBVIEW2_COLOR kBackground{255, 18, 20, 28};

}  // namespace

WebViewPanel::WebViewPanel(PanelFrame& frame, const WebView2Loader& loader, std::wstring userDataFolder,
                           WebViewPageDeps deps)
    : frame_(frame), deps_(std::move(deps)) {
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this, alive = alive_](HRESULT result, ICoreWebView2Environment* environment) {
        // The panel may have been destroyed while the runtime was still working; the shared flag
        // outlives it, so it is tested before any member is touched.
        if (!*alive) return S_OK;
        if (FAILED(result) || !environment) {
          logging::Errorf("WebView2: среда не создана: {}", windows::ErrorText(static_cast<DWORD>(result)));
          return S_OK;
        }
        environmentReady(environment);
        return S_OK;
      });
  if (const HRESULT hr = loader.CreateEnvironment(userDataFolder, done.Get()); FAILED(hr))
    logging::Errorf("WebView2: среда не создана: {}", windows::ErrorText(static_cast<DWORD>(hr)));
  frame_.OnResized([this](const RECT& bounds) {
    if (page_) page_->Resize(bounds);
  });
  frame_.OnShown([this](bool shown) {
    if (page_) page_->SetCollapsed(!shown);
  });
}

WebViewPanel::~WebViewPanel() {
  *alive_ = false;
  frame_.OnResized(nullptr);
  frame_.OnShown(nullptr);
  // The page goes before the controller is closed, because its destructor still removes its
  // handlers from the web view.
  page_.reset();
  if (controller_) controller_->Close();
}

void WebViewPanel::environmentReady(ICoreWebView2Environment* environment) {
  environment_ = environment;
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this, alive = alive_](HRESULT result, ICoreWebView2Controller* controller) {
        if (!*alive) return S_OK;
        if (FAILED(result) || !controller) {
          logging::Errorf("WebView2: представление не создано: {}", windows::ErrorText(static_cast<DWORD>(result)));
          return S_OK;
        }
        controllerReady(controller);
        return S_OK;
      });
  if (const HRESULT hr = environment_->CreateCoreWebView2Controller(frame_.window(), done.Get()); FAILED(hr))
    logging::Errorf("WebView2: представление не создано: {}", windows::ErrorText(static_cast<DWORD>(hr)));
}

void WebViewPanel::controllerReady(ICoreWebView2Controller* controller) {
  controller_ = controller;
  if (auto colored = QueryAs<ICoreWebView2Controller2>(controller, IID_ICoreWebView2Controller2))
    colored->put_DefaultBackgroundColor(kBackground);
  auto page = WebViewPage::Create(environment_.Get(), controller, deps_);
  // page_ stays null after a failure, so later events only gather in early_; the controller is
  // kept and closed by the destructor.
  if (!page) {
    logging::Errorf("WebView2: {}", page.error().message);
    return;
  }
  page_ = std::move(*page);
  RECT client{};
  ::GetClientRect(frame_.window(), &client);
  // Resizes and show or hide notices that came before the page existed were ignored, so the
  // window's present size and visibility are applied here.
  page_->Resize(client);
  page_->SetCollapsed(!::IsWindowVisible(frame_.window()));
  for (auto& [name, payload] : early_.Loaded()) page_->Emit(name, payload);
}

void WebViewPanel::Emit(std::string_view name, const Json& payload) {
  // The choice between the page and early_ is made inside the posted task, so both are touched on
  // the GUI thread only. The name is copied because the view may not outlive this call.
  frame_.PostTask([this, alive = alive_, name = std::string(name), payload] {
    if (!*alive) return;
    if (page_)
      page_->Emit(name, payload);
    else
      early_.Keep({name, payload});
  });
}

}  // namespace velmora::host::win32
