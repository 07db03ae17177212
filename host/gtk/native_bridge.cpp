#include "host/gtk/native_bridge.h"

#include <unordered_map>
#include <string>
#include <utility>

#include "core/logging/logging.h"
#include "host/gtk/app_uri.h"
#include "host/gtk/bridge_script.h"
#include "host/gtk/main_thread.h"

namespace velmora::gtk {

// Touched on the main thread only.
struct NativeBridge::State {
  WebKitWebView* view = nullptr;  // null once the bridge is gone
  // The scripts of events sent while no page could take them.
  host::EventBacklog<std::string> events;
  // The calls being run, by a number of the bridge's own: the reply objects stay on this
  // thread, and only the number travels to the worker.
  std::unordered_map<std::uint64_t, PendingReply> replies;
  std::uint64_t lastCall = 0;
  std::function<void()> firstAnswered;  // run once, then cleared
};

namespace {

// The finish of an event's evaluation.
void evaluated(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    logging::Errorf("мост страницы: {}", error->message);
    g_error_free(error);
  }
}

void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, evaluated, nullptr);
}

// Answers call `call`, if the bridge still holds it. The page's promise resolves with the
// answer's text, which the page parses itself: one string crosses to the page, rather than a
// script it would have to compile.
void answer(const std::shared_ptr<NativeBridge::State>& state, std::uint64_t call, const std::string& text) {
  auto it = state->replies.find(call);
  if (it == state->replies.end()) return;
  JSCValue* reply = jsc_value_new_string(it->second.context, text.c_str());
  webkit_script_message_reply_return_value(it->second.reply, reply);
  g_object_unref(reply);
  state->replies.erase(it);
  if (state->firstAnswered) std::exchange(state->firstAnswered, nullptr)();
}

}  // namespace

NativeBridge::PendingReply::PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
    : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}

NativeBridge::PendingReply::~PendingReply() {
  // A call never answered (the bridge went first) gets WebKit's empty answer, which the page
  // turns into an error.
  if (reply) webkit_script_message_reply_unref(reply);
  if (context) g_object_unref(context);
}

NativeBridge::PendingReply::PendingReply(PendingReply&& other) noexcept
    : reply(std::exchange(other.reply, nullptr)), context(std::exchange(other.context, nullptr)) {}

NativeBridge::NativeBridge(WebKitWebView* view, OperationTable& ops, host::WorkerPool& pool)
    : view_(view), ops_(ops), pool_(pool), state_(std::make_shared<State>()) {
  state_->view = view;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
  messageHandler_ = g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName, nullptr);
  loadHandler_ = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

NativeBridge::~NativeBridge() {
  state_->view = nullptr;
  state_->replies.clear();
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  webkit_user_content_manager_unregister_script_message_handler(manager, kBridgeHandlerName);
  g_signal_handler_disconnect(manager, messageHandler_);
  g_signal_handler_disconnect(view_, loadHandler_);
}

void NativeBridge::OnFirstAnswered(std::function<void()> hook) { state_->firstAnswered = std::move(hook); }

void NativeBridge::Emit(std::string_view name, const Json& payload) {
  PostToMain([state = state_, script = DispatchScript(name, payload)]() mutable {
    if (!state->view) return;
    if (state->events.ready())
      evaluate(state->view, script);
    else
      state->events.Keep(std::move(script));
  });
}

void NativeBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& state = *static_cast<NativeBridge*>(self)->state_;
  if (event == WEBKIT_LOAD_COMMITTED) {
    state.events.Loading();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    for (const std::string& script : state.events.Loaded()) evaluate(state.view, script);
  }
}

gboolean NativeBridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* bridge = static_cast<NativeBridge*>(self);
  // Only the program's own page may call the core; the view never navigates elsewhere, but
  // a message that somehow comes from another page is answered with nothing.
  const char* uri = webkit_web_view_get_uri(bridge->view_);
  if (!uri || !IsAppUri(uri)) {
    logging::Errorf("мост страницы: вызов со страницы {} отклонён", uri ? uri : "(нет адреса)");
    return TRUE;
  }
  const std::uint64_t call = ++bridge->state_->lastCall;
  bridge->state_->replies.emplace(call, PendingReply(reply, jsc_value_get_context(value)));
  gchar* text = jsc_value_to_json(value, 0);
  bridge->handle(call, text ? text : "");
  g_free(text);
  return TRUE;
}

void NativeBridge::handle(std::uint64_t callNumber, const std::string& text) {
  // Answers go back through the main thread, where the reply objects live.
  host::RunBridgeCall(ops_, pool_, ParseBridgeCall(text), [state = state_, callNumber](std::string answerText) {
    PostToMain([state, callNumber, answerText = std::move(answerText)] { answer(state, callNumber, answerText); });
  });
}

}  // namespace velmora::gtk
