#include "host/gtk/bridge_script.h"

namespace velmora::gtk {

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
