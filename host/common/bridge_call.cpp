#include "host/common/bridge_call.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/logging/logging.h"

namespace velmora::host {

BridgeCall BridgeCallOf(const Json& message) {
  BridgeCall call;
  const Json* op = message.is_object() ? FindKey(message, "op") : nullptr;
  if (!op || !op->is_string() || op->get_ref<const std::string&>().empty()) {
    call.error = "некорректный вызов: нет имени операции";
    return call;
  }
  call.op = op->get<std::string>();
  if (const Json* args = FindKey(message, "args"); args && !args->is_null()) {
    if (!args->is_array()) {
      call.error = "некорректные аргументы вызова " + call.op;
      return call;
    }
    call.args = *args;
  }
  return call;
}

BridgeCall ParseBridgeCall(std::string_view message) {
  auto parsed = ParseJson(message);
  if (!parsed) {
    BridgeCall call;
    call.error = "некорректный вызов: " + parsed.error().message;
    return call;
  }
  return BridgeCallOf(*parsed);
}

std::string AnswerText(std::string_view resultJson) {
  std::string text;
  text.reserve(resultJson.size() + 7);
  return text.append("[true,").append(resultJson).append("]");
}

std::string ErrorAnswerText(std::string_view message) {
  return "[false," + CompactJson(Json(std::string(message))) + "]";
}

void RunBridgeCall(OperationTable& ops, WorkerPool& pool, BridgeCall call, std::function<void(std::string)> settle) {
  if (!call.error.empty()) {
    settle(ErrorAnswerText(call.error));
    return;
  }
  // Shared, so that a task the pool refuses leaves `settle` here to answer with.
  auto answer = std::make_shared<std::function<void(std::string)>>(std::move(settle));
  const bool queued = pool.Post([&ops, answer, call = std::move(call)] {
    Result<std::string> result = Fail("внутренняя ошибка");
    try {
      result = ops.Call(call.op, call.args);
    } catch (const std::exception& e) {
      // The table promises not to throw; if it does anyway, the page still gets its answer.
      logging::Errorf("вызов {}: {}", call.op, e.what());
    }
    (*answer)(result ? AnswerText(*result) : ErrorAnswerText(result.error().message));
  });
  // Refused only while the program is ending; the page is going away with it.
  if (!queued) (*answer)(ErrorAnswerText("программа завершается"));
}

}  // namespace velmora::host
