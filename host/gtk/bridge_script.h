#pragma once
// The text exchanged with the page over the native bridge: the calls the page posts, the
// answers it gets back, and the scripts the host evaluates to deliver events (the page side
// is frontend/js/bridge.js). Every value put into a script is JSON-encoded by EncodeForScript,
// never pasted in as text.

#include <string>
#include <string_view>

#include "core/base/json.h"
#include "host/common/bridge_call.h"

namespace velmora::gtk {

// The call envelope and its answers are the same in every desktop host.
using host::AnswerText;
using host::BridgeCall;
using host::ErrorAnswerText;
using host::ParseBridgeCall;

// JSON text of a value that is safe to place anywhere in a script, or in an HTML document:
// ASCII only (so U+2028 and U+2029 are escaped), with "<", ">" and "&" escaped as \u003c,
// \u003e and \u0026; text that is not valid UTF-8 is replaced, not refused.
std::string EncodeForScript(const Json& value);

// The script that delivers an event: Velmora.__dispatch(name, payload). A payload that is not
// an array goes as a one-element array, null as an empty one.
std::string DispatchScript(std::string_view name, const Json& payload);

}  // namespace velmora::gtk
