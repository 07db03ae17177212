#pragma once
// The text exchanged with the page over the native bridge: the calls the page posts, and the
// scripts the host evaluates to settle them and to deliver events (the page side is
// frontend/js/bridge.js). Every value put into a script is JSON-encoded by EncodeForScript,
// never pasted in as text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velmora::gtk {

// One call posted by the page as {id, op, args}.
struct BridgeCall {
  std::int64_t id = 0;
  std::string op;
  Json args = Json::array();
  // Not empty when the message is malformed: the call is answered with this text instead of
  // being run.
  std::string error;
};

// Reads a posted message (its JSON text). nullopt when it carries no usable id (a whole
// number the page chose), since such a call cannot be answered; any other fault comes back
// as a call whose `error` is set. Arguments that are absent or null count as none.
std::optional<BridgeCall> ParseBridgeCall(std::string_view message);

// JSON text of a value that is safe to place anywhere in a script, or in an HTML document:
// ASCII only (so U+2028 and U+2029 are escaped), with "<", ">" and "&" escaped as \u003c,
// \u003e and \u0026; text that is not valid UTF-8 is replaced, not refused.
std::string EncodeForScript(const Json& value);

// The script that settles call `id`: Velmora.__settle(id, ok, value), where value is the
// result when ok and the error text otherwise. Does nothing on a page without the bridge.
// `valueJson` is the value's compact JSON text (as an operation answers); the Json form
// writes it first.
std::string SettleScript(std::int64_t id, bool ok, std::string_view valueJson);
std::string SettleScript(std::int64_t id, bool ok, const Json& value);

// The script that delivers an event: Velmora.__dispatch(name, payload). A payload that is not
// an array goes as a one-element array, null as an empty one.
std::string DispatchScript(std::string_view name, const Json& payload);

}  // namespace velmora::gtk
