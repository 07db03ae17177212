#include "host/gtk/bridge_script.h"

namespace velmora::gtk {

namespace {

// Ids the page counts up from 1; anything outside what a double holds exactly is not one.
constexpr std::int64_t kMaxId = (std::int64_t{1} << 53);

std::optional<std::int64_t> callId(const Json& message) {
  const Json* id = message.is_object() ? FindKey(message, "id") : nullptr;
  if (!id) return std::nullopt;
  if (id->is_number_integer()) {
    const auto v = id->get<std::int64_t>();
    if (v >= 0 && v <= kMaxId) return v;
  } else if (id->is_number_float()) {
    // JSON.stringify writes integral doubles without a fraction, but a value from another
    // encoder may arrive as 12.0.
    const double v = id->get<double>();
    if (v >= 0 && v <= static_cast<double>(kMaxId) && v == static_cast<double>(static_cast<std::int64_t>(v)))
      return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BridgeCall> ParseBridgeCall(std::string_view message) {
  auto parsed = ParseJson(message);
  if (!parsed && JsonNestsTooDeep(message)) {
    // Refused for its nesting, the call is still answered when its id can be read.
    const auto outline = ParseJsonOutline(message);
    const auto id = outline ? callId(*outline) : std::nullopt;
    if (!id) return std::nullopt;
    BridgeCall refused;
    refused.id = *id;
    refused.error = "некорректный вызов: " + parsed.error().message;
    return refused;
  }
  if (!parsed) return std::nullopt;
  const auto id = callId(*parsed);
  if (!id) return std::nullopt;

  BridgeCall call;
  call.id = *id;
  const Json* op = FindKey(*parsed, "op");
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

std::string EncodeForScript(const Json& value) { return HtmlSafeJson(value, -1, /*asciiOnly=*/true); }

std::string SettleScript(std::int64_t id, bool ok, std::string_view valueJson) {
  return "(function(V){if(V&&V.__settle)V.__settle(" + std::to_string(id) + "," + (ok ? "true" : "false") + "," +
         HtmlSafeJsonText(valueJson, /*asciiOnly=*/true) + ");})(window.Velmora);";
}

std::string SettleScript(std::int64_t id, bool ok, const Json& value) {
  return SettleScript(id, ok, std::string_view(CompactJson(value)));
}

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
