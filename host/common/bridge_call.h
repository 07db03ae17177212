#pragma once
// The page's calls as both desktop hosts receive them, {op, args} posted by frontend/js/bridge.js,
// their answers as the page reads them, and how a call is run off the GUI thread.

#include <functional>
#include <string>
#include <string_view>

#include "core/app/bridge.h"
#include "core/base/json.h"
#include "host/common/worker_pool.h"

namespace velmora::host {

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
// The same for a message already parsed.
BridgeCall BridgeCallOf(const Json& message);

// The answers to a call, as the JSON text the page reads: [true, result] from the result's
// JSON text (as an operation answers), or [false, error text] (text that is not valid UTF-8
// is replaced, not refused).
std::string AnswerText(std::string_view resultJson);
std::string ErrorAnswerText(std::string_view message);

// Runs `call` on one of `pool`'s workers and hands its answer text to `settle` there (the
// host moves it to its GUI thread). A malformed call is settled at once with its error, and
// a call the pool refuses (the program is ending) with «программа завершается». Either way
// `settle` runs exactly once. `ops` outlives the pool's tasks.
void RunBridgeCall(OperationTable& ops, WorkerPool& pool, BridgeCall call, std::function<void(std::string)> settle);

}  // namespace velmora::host
