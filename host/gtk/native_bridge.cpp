#include "host/gtk/native_bridge.h"

#include <deque>
#include <exception>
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
  // Counts the pages loaded into the view: an answer for a call of an earlier page must not
  // settle a call of the present page that happens to have the same id.
  std::uint64_t generation = 0;
  bool pageReady = false;
  // Events sent while no page could take them (before the first page has loaded, while a
  // new one loads), oldest first, delivered once it has. A note the scheduler raises at
  // start is marked announced at once and not raised again that day: dropping its event
  // would lose it.
  std::deque<std::string> waiting;
  std::function<void()> firstSettled;  // run once, then cleared
};

namespace {

// The finish of every evaluation; `hook` (may be null) is run after a successful one.
void evaluated(GObject* source, GAsyncResult* result, gpointer hook) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) g_object_unref(value);
  auto* fn = static_cast<std::function<void()>*>(hook);
  if (error) {
    logging::Errorf("мост страницы: {}", error->message);
    g_error_free(error);
  } else if (fn) {
    (*fn)();
  }
  delete fn;
}

void evaluate(WebKitWebView* view, const std::string& script, std::function<void()> after = nullptr) {
  auto* hook = after ? new std::function<void()>(std::move(after)) : nullptr;
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, evaluated, hook);
}

// Answers call `id` of page `generation`, if that page is still the one shown; `value` is the
// JSON text of the result, or of the error text.
void settle(const std::shared_ptr<NativeBridge::State>& state, std::uint64_t generation, std::int64_t id, bool ok,
            const std::string& value) {
  PostToMain([state, generation, id, script = SettleScript(id, ok, std::string_view(value))]() mutable {
    if (!state->view || state->generation != generation) return;
    std::function<void()> after;
    if (state->firstSettled) after = std::exchange(state->firstSettled, nullptr);
    evaluate(state->view, script, std::move(after));
  });
}

void settleError(const std::shared_ptr<NativeBridge::State>& state, std::uint64_t generation, std::int64_t id,
                 const std::string& message) {
  settle(state, generation, id, false, CompactJson(Json(message)));
}

}  // namespace

NativeBridge::NativeBridge(WebKitWebView* view, OperationTable& ops, WorkerPool& pool)
    : view_(view), ops_(ops), pool_(pool), state_(std::make_shared<State>()) {
  state_->view = view;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-received::") + kBridgeHandlerName;
  messageHandler_ = g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), this);
  webkit_user_content_manager_register_script_message_handler(manager, kBridgeHandlerName);
  loadHandler_ = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

NativeBridge::~NativeBridge() {
  state_->view = nullptr;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  webkit_user_content_manager_unregister_script_message_handler(manager, kBridgeHandlerName);
  g_signal_handler_disconnect(manager, messageHandler_);
  g_signal_handler_disconnect(view_, loadHandler_);
}

void NativeBridge::OnFirstSettled(std::function<void()> hook) { state_->firstSettled = std::move(hook); }

void NativeBridge::Emit(std::string_view name, const Json& payload) {
  PostToMain([state = state_, script = DispatchScript(name, payload)]() mutable {
    if (!state->view) return;
    if (state->pageReady) {
      evaluate(state->view, script);
      return;
    }
    // A page that never loads must not make the queue grow without end; the newest events
    // (the latest state of what they carry) are the ones kept.
    if (state->waiting.size() >= kMaxWaitingEvents) state->waiting.pop_front();
    state->waiting.push_back(std::move(script));
  });
}

void NativeBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& state = *static_cast<NativeBridge*>(self)->state_;
  if (event == WEBKIT_LOAD_COMMITTED) {
    ++state.generation;
    state.pageReady = false;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    state.pageReady = true;
    // In the order they were sent, ahead of any event sent from now on.
    for (const std::string& script : std::exchange(state.waiting, {})) evaluate(state.view, script);
  }
}

void NativeBridge::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  auto* bridge = static_cast<NativeBridge*>(self);
  // Only the program's own page may call the core; the view never navigates elsewhere, but
  // a message that somehow comes from another page is dropped unanswered.
  const char* uri = webkit_web_view_get_uri(bridge->view_);
  if (!uri || !IsAppUri(uri)) {
    logging::Errorf("мост страницы: вызов со страницы {} отклонён", uri ? uri : "(нет адреса)");
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  gchar* text = value ? jsc_value_to_json(value, 0) : nullptr;
  bridge->handle(text ? text : "");
  g_free(text);
}

void NativeBridge::handle(const std::string& text) {
  auto call = ParseBridgeCall(text);
  if (!call) {
    logging::Errorf("мост страницы: вызов без номера отброшен");
    return;
  }
  const std::uint64_t generation = state_->generation;
  if (!call->error.empty()) {
    settleError(state_, generation, call->id, call->error);
    return;
  }
  const std::int64_t id = call->id;
  const bool queued = pool_.Post([this, state = state_, generation, call = std::move(*call)] {
    Result<std::string> result = Fail("внутренняя ошибка");
    try {
      result = ops_.Call(call.op, call.args);
    } catch (const std::exception& e) {
      // The table promises not to throw; if it does anyway, the page still gets its answer.
      logging::Errorf("вызов {}: {}", call.op, e.what());
    }
    if (result)
      settle(state, generation, call.id, true, *result);
    else
      settleError(state, generation, call.id, result.error().message);
  });
  // Refused only while the program is ending; the page is going away with it.
  if (!queued) settleError(state_, generation, id, "программа завершается");
}

}  // namespace velmora::gtk
