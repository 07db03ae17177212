#pragma once
// The page's calls and the core's events inside the desktop window. The page posts each call
// to the script message handler "velmora" and gets a promise; the call runs on a worker
// thread; its answer goes back to the main thread and resolves that promise with the answer's
// JSON text. Events from any thread reach the page as Velmora.__dispatch(name, payload).

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/app/bridge.h"
#include "host/common/event_backlog.h"
#include "host/common/worker_pool.h"

namespace velmora::gtk {

// The name of the page's message handler (window.webkit.messageHandlers.velmora).
inline constexpr const char* kBridgeHandlerName = "velmora";

using host::kMaxWaitingEvents;

// Thread contract: built, wired and destroyed on the main thread; Emit may be called from any
// thread while the bridge exists. The owner detaches the core (App::Attach(nullptr)) before
// destroying the bridge, and stops the pool before it, so that no call is still running.
class NativeBridge final : public EventSink {
 public:
  // Registers the message handler on the view's content manager. `ops` and `pool` outlive
  // the bridge.
  NativeBridge(WebKitWebView* view, OperationTable& ops, host::WorkerPool& pool);
  ~NativeBridge() override;
  NativeBridge(const NativeBridge&) = delete;
  NativeBridge& operator=(const NativeBridge&) = delete;

  // Delivers the event to the page once the page has loaded: an event sent before that (at
  // start, or while a new page loads) waits and is delivered, in order, when it has; at most
  // kMaxWaitingEvents wait, the oldest dropped beyond. Dropped after the bridge is gone.
  // Never waits for the page.
  void Emit(std::string_view name, const Json& payload) override;

  // Called once on the main thread when the page's first call has been answered (the
  // moment the page has started and talks to the core).
  void OnFirstAnswered(std::function<void()> hook);

  // A call's reply object, with the script context its answer is made in; held on the main
  // thread until the call is answered.
  struct PendingReply {
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
    PendingReply(PendingReply&& other) noexcept;
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    PendingReply& operator=(PendingReply&&) = delete;
    ~PendingReply();
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };
  struct State;  // shared with the callbacks queued on the main thread

 private:
  static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void handle(std::uint64_t callNumber, const std::string& text);

  WebKitWebView* view_;
  OperationTable& ops_;
  host::WorkerPool& pool_;
  std::shared_ptr<State> state_;
  gulong messageHandler_ = 0;
  gulong loadHandler_ = 0;
};

}  // namespace velmora::gtk
