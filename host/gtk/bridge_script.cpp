#include "host/gtk/bridge_script.h"

namespace velmora::gtk {

BridgeCall ParseBridgeCall(std::string_view message) {
  BridgeCall call;
  auto parsed = ParseJson(message);
  if (!parsed) {
    call.error = "некорректный вызов: " + parsed.error().message;
    return call;
  }
  const Json* op = parsed->is_object() ? FindKey(*parsed, "op") : nullptr;
  if (!op || !op->is_string() || op->get_ref<const std::string&>().empty()) {
    call.error = "некорректный вызов: нет имени операции";
    return call;
  }
  call.op = op->get<std::string>();
  if (const Json* args = FindKey(*parsed, "args"); args && !args->is_null()) {
    if (!args->is_array()) {
      call.error = "некорректные аргументы вызова " + call.op;
      return call;
    }
    call.args = *args;
  }
  return call;
}

std::string AnswerText(std::string_view resultJson) {
  std::string text;
  text.reserve(resultJson.size() + 7);
  return text.append("[true,").append(resultJson).append("]");
}

std::string ErrorAnswerText(std::string_view message) {
  return "[false," + CompactJson(Json(std::string(message))) + "]";
}

std::string EncodeForScript(const Json& value) { return HtmlSafeJson(value, -1, /*asciiOnly=*/true); }

std::string DispatchScript(std::string_view name, const Json& payload) {
  Json values = payload;
  if (values.is_null())
    values = Json::array();
  else if (!values.is_array())
    values = Json::array({payload});
  // Module scripts may still be running when the page reports it has loaded: an event that
  // comes before the bridge is parked in window.__velmoraEarly, which the bridge takes over.
  return "(function(n,a){var V=window.Velmora;if(V&&V.__dispatch)V.__dispatch(n,a);"
         "else(window.__velmoraEarly=window.__velmoraEarly||[]).push([n,a]);})(" +
         EncodeForScript(Json(std::string(name))) + "," + EncodeForScript(values) + ");";
}

}  // namespace velmora::gtk
