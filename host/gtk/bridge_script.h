#pragma once
// The text exchanged with the page over the native bridge: the calls the page posts, the
// answers it gets back, and the scripts the host evaluates to deliver events (the page side
// is frontend/js/bridge.js). Every value put into a script is JSON-encoded by EncodeForScript,
// never pasted in as text.

#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velmora::gtk {

// One call posted by the page as {op, args}.
struct BridgeCall {
  std::string op;
  Json args = Json::array();
  // Not empty when the message is malformed: the call is answered with this text instead of
  // being run.
  std::string error;
};

// Reads a posted message (its JSON text). Arguments that are absent or null count as none;
// any fault comes back as a call whose `error` is set.
BridgeCall ParseBridgeCall(std::string_view message);

// The answers to a call, as the JSON text the page reads: [true, result] from the result's
// JSON text (as an operation answers), or [false, error text] (text that is not valid UTF-8
// is replaced, not refused).
std::string AnswerText(std::string_view resultJson);
std::string ErrorAnswerText(std::string_view message);

// JSON text of a value that is safe to place anywhere in a script, or in an HTML document:
// ASCII only (so U+2028 and U+2029 are escaped), with "<", ">" and "&" escaped as \u003c,
// \u003e and \u0026; text that is not valid UTF-8 is replaced, not refused.
std::string EncodeForScript(const Json& value);

// The script that delivers an event: Velmora.__dispatch(name, payload). A payload that is not
// an array goes as a one-element array, null as an empty one.
std::string DispatchScript(std::string_view name, const Json& payload);

}  // namespace velmora::gtk
