#pragma once
// A stand-in for the core's operation table and a small page, for the browser-mode tests.

#include <atomic>
#include <string>
#include <vector>

#include "core/app/bridge.h"
#include "core/base/embedded.h"

namespace velmora::serve::testing {

// Echo returns its arguments, Fail fails with a core text, Nothing has no result, Sum adds
// its integer arguments; any other name fails as an unknown operation.
class FakeOps final : public OperationTable {
 public:
  static constexpr const char* kIcs = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Сроки//RU\r\nEND:VCALENDAR\r\n";

  Result<std::string> Call(std::string_view op, const Json& args) override {
    auto result = answer(op, args);
    if (!result) return Fail(result.error());
    return CompactJson(*result);
  }

  Result<Json> answer(std::string_view op, const Json& args) {
    ++calls;
    if (op == "Echo") return args;
    if (op == "Fail") return Fail("профиль не найден");
    if (op == "Nothing") return Json(nullptr);
    if (op == "TracksIcs") return Json(std::string(kIcs));
    if (op == "Sum") {
      std::int64_t sum = 0;
      for (const auto& v : args) sum += v.get<std::int64_t>();
      return Json(sum);
    }
    return Fail("неизвестная операция: " + std::string(op));
  }
  [[nodiscard]] std::vector<std::string> OperationNames() const override {
    return {"Echo", "Fail", "Nothing", "Sum"};
  }

  std::atomic<int> calls{0};
};

inline constexpr EmbeddedFile kPage[] = {
    {"index.html", "<!doctype html><title>Velmora</title>"},
    {"css/style.css", "body{}"},
};

}  // namespace velmora::serve::testing
